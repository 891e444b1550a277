// Sizes of randomized and large-fixture tests. Under ASan+UBSan every access is checked, so
// those tests run with the smaller size there; the full size still runs in the release build.
#pragma once

namespace kestrane::testing {

inline constexpr bool kSanitized =
#ifdef KESTRANE_SANITIZED
    true;
#else
    false;
#endif

// `full` in normal builds, `small` under the sanitizers. Use it only where the size does not
// change what the test checks (a threshold the test must cross stays crossed in both).
template <typename T> constexpr T SanitizedScale(T full, T small) {
    return kSanitized ? small : full;
}

} // namespace kestrane::testing
