/*
 * Checks that the version text the build provides is not empty.
 */
#include "version.h"

#include <gtest/gtest.h>

TEST(Version, IsSet) {
    EXPECT_STRNE(kestrane::VersionText(), "");
}
