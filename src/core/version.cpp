/*
 * Returns the program's version text, taken from the KESTRANE_VERSION macro.
 */
#include "version.h"

namespace kestrane {

const char* VersionText() {
    return KESTRANE_VERSION;
}

} // namespace kestrane
