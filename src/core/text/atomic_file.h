// Every file the program writes goes through here: a temporary file in the same folder,
// flushed, then renamed over the target, so a failure never leaves a truncated file.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kestrane::text {

// Throws kestrane::Error naming the file when it cannot be written; the target is then
// unchanged and no temporary file is left. An existing target keeps its permission bits and
// owner; a new one gets the usual 0666 less the umask. A symbolic link is written through:
// its target is replaced and the link stays. A target nobody may write (no write bit, even
// for root) is refused. A file with several hard links, or one whose owner cannot be kept,
// is written into its own inode after its old content is kept synced beside it.
// Character devices and pipes (/dev/null, /dev/stdout) are written in place, never
// replaced; other non-regular targets are refused. Temporaries of this naming left by a
// killed write, older than a few minutes and not held by a live writer, are removed.
void WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// Reads a whole file; throws kestrane::Error when it cannot be opened or read.
std::string ReadWholeFile(const std::filesystem::path& path);

} // namespace kestrane::text
