// Working-file writes that keep a version changed by someone else as "<name>.bak".
#include "text/working_file.h"

#include "error.h"
#include "text/atomic_file.h"

#include <functional>
#include <system_error>

namespace kestrane::text {

namespace fs = std::filesystem;

// Keeps only the size and a hash of the bytes; ChangedOnDisk compares both against the file as
// read again.
void WorkingFileState::Remember(std::string_view bytes) {
    known_ = true;
    absent_ = false;
    size_ = bytes.size();
    hash_ = std::hash<std::string_view>{}(bytes);
}

// After this, any file found at the path counts as changed.
void WorkingFileState::RememberAbsent() {
    known_ = true;
    absent_ = true;
    size_ = 0;
    hash_ = 0;
}

bool WorkingFileState::ChangedOnDisk(const fs::path& path) const {
    if (!known_) {
        return false;
    }
    std::error_code ec;
    // An error while checking is taken as no file, so nothing is backed up.
    if (!fs::exists(path, ec)) {
        // A removed file has nothing left to keep.
        return false;
    }
    if (absent_) {
        return true;
    }
    const std::string bytes = ReadWholeFile(path);
    return bytes.size() != size_ || std::hash<std::string_view>{}(bytes) != hash_;
}

std::string WriteWorkingFile(const fs::path& path, std::string_view bytes,
                             WorkingFileState& state) {
    std::string message;
    if (state.ChangedOnDisk(path)) {
        fs::path backup = path;
        backup += ".bak";
        // The copy on disk is saved before it is overwritten, so both versions exist until the new
        // write.
        WriteFileAtomically(backup, ReadWholeFile(path));
        message = "Файл " + path.filename().string() +
                  " был изменён другой программой; прежняя версия сохранена как " +
                  backup.filename().string();
    }
    WriteFileAtomically(path, bytes);
    // Updated after the write, so the next call compares against what this one wrote.
    state.Remember(bytes);
    return message;
}

} // namespace kestrane::text
