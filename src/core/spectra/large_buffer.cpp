// Huge-page advice for large buffers.
#include "spectra/large_buffer.h"

#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace kestrane {

void AdviseHugePages(const void* data, std::size_t bytes) noexcept {
#ifdef MADV_HUGEPAGE
    if (data == nullptr || bytes < kHugePagesFrom) {
        return;
    }
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    // Rounds the start up and the end down to page boundaries, so only whole pages inside the
    // buffer are advised; with 4096-byte pages, data at 0x1010 begins at 0x2000.
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + page - 1) / page * page;
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) / page * page;
    // madvise's result is ignored.
    if (end > begin) {
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    }
#else
    (void)data;
    (void)bytes;
#endif
}

} // namespace kestrane
