#include <gtest/gtest.h>

namespace Kandelor {
const char* BuildVersion();
}

TEST(Smoke, LibraryLinks) { EXPECT_STREQ(Kandelor::BuildVersion(), "0.1.0"); }
