// Large buffers (a long spectrum's points, a whole file's text) ask for huge pages before
// anything touches them: page by page, the first touch of 16 MB takes 4,000 faults that cost
// more than filling it; in 2 MB pages it takes 8. No setting of the user's is needed.
#pragma once

#include <cstddef>
#include <vector>

namespace kestrane {

// From this size on a buffer is worth huge pages.
inline constexpr std::size_t kHugePagesFrom = std::size_t{4} << 20;

// Marks the whole pages inside [data, data + bytes) for huge pages when `bytes` reaches
// kHugePagesFrom; best effort, and nothing where the system has none.
void AdviseHugePages(const void* data, std::size_t bytes) noexcept;

// A vector of `n` values (zero for plain structs), its room asked for huge pages before the
// values are written.
template <class T> std::vector<T> LargeVector(std::size_t n) {
    std::vector<T> v;
    v.reserve(n);
    AdviseHugePages(v.data(), n * sizeof(T));
    v.resize(n);
    return v;
}

} // namespace kestrane
