#include "api/GSTypes.hpp"
#include "testing/HostFixture.hpp"

#include <gtest/gtest.h>

#include <set>

TEST(GuidGenerator, SeededSequenceRepeatsAndGuidsAreVersion4) {
    Host::Fixture::SeedGuids(42);
    std::vector<GS::Guid> first;
    for (int i = 0; i < 50; ++i)
        first.push_back(GS::NewGuid());
    Host::Fixture::SeedGuids(42);
    std::set<GS::Guid> distinct;
    for (int i = 0; i < 50; ++i) {
        GS::Guid g = GS::NewGuid();
        EXPECT_EQ(g, first[i]);
        EXPECT_EQ(g.Data3 >> 12, 4);
        EXPECT_EQ(g.Data4[0] & 0xC0, 0x80);
        EXPECT_FALSE(g.IsNull());
        EXPECT_EQ(GS::ParseGuid(g.ToString()), g);
        distinct.insert(g);
    }
    EXPECT_EQ(distinct.size(), 50u);
}
