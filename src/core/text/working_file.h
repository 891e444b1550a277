// The program's working files (line table, coefficients), read at start and written at
// exit: a write keeps the version on disk when someone changed it in between.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kestrane::text {

// What the program last read from or wrote to one working file.
class WorkingFileState {
public:
    void Remember(std::string_view bytes);
    // The file did not exist when it was read.
    void RememberAbsent();
    void Forget() { known_ = false; }
    bool Known() const { return known_; }
    // False while nothing is known: a write then cannot tell a change from an old file.
    bool ChangedOnDisk(const std::filesystem::path& path) const;

private:
    bool known_ = false;
    bool absent_ = false;
    std::size_t size_ = 0;
    std::size_t hash_ = 0;
};

// What a write of a working file did: whether it wrote, and what to tell the user (empty when
// all went as usual).
struct WorkingFileSave {
    bool Written = false;
    std::string Message;
};

// Writes `bytes` to `path` atomically. When the file on disk is no longer what `state`
// remembers (another editor, a second copy of the program), that version is first kept as
// "<name>.bak" and the returned message tells the user so; otherwise it is empty. `state`
// then remembers `bytes`.
std::string WriteWorkingFile(const std::filesystem::path& path, std::string_view bytes,
                             WorkingFileState& state);

} // namespace kestrane::text
