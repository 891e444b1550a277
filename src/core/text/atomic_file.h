// Every file the program writes goes through here: a temporary file in the same folder,
// flushed, then renamed over the target, so a failure never leaves a truncated file.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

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

// Writes into a file with several hard links that a kill interrupted leave the file's old
// content in ".<name>.<hex>.orig" beside it. Puts that content back into the file (in place,
// so its links stay) where the file holds anything else, and removes the copy; returns one
// message per file restored. A copy whose write is still running, or whose file is gone, is
// left alone.
std::vector<std::string> RestoreInterruptedWrites(const std::filesystem::path& folder);

// Reads a whole file; throws kestrane::Error when it cannot be opened or read.
std::string ReadWholeFile(const std::filesystem::path& path);

// What stands at `path` when it is no regular file, in the words of the messages ("no such
// file", "это папка, а не файл", "это устройство, а не файл", "это канал (FIFO), а не
// файл"); empty for a regular file or a link to one.
std::string NotARegularFile(const std::filesystem::path& path);
// Throws kestrane::Error "<path>: <what stands there>" unless `path` is a regular file: a
// device or a pipe given as a file would be read without end or wait for a writer.
void RequireRegularFile(const std::filesystem::path& path);

} // namespace kestrane::text
