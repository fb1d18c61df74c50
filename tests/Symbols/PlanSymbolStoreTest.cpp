#include "Photometry/PlanSymbolStore.hpp"
#include "AddOn/PreferenceStore.hpp"
#include "Photometry/PlanSymbolText.hpp"
#include "Support/TempEnv.hpp"
#include "testing/HostFixture.hpp"

#include <gtest/gtest.h>

namespace Kandelor::Archicad {
namespace {

std::vector<std::uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

class PlanSymbolStoreTest : public testing::Test {
protected:
    void SetUp() override { Host::Fixture::ResetHost(); }
    TestSupport::TempEnv temp;
};

TEST_F(PlanSymbolStoreTest, EmptyStoreGivesANewLibrary) {
    const PlanSymbolLibrary library = LoadPlanSymbolLibrary();
    EXPECT_TRUE(library.customSymbols.empty());
    EXPECT_TRUE(library.hiddenIds.empty());
    EXPECT_EQ(library.nextCustomId, 1000);
}

TEST_F(PlanSymbolStoreTest, StoredLibraryComesBack) {
    PlanSymbolLibrary library;
    AddCustomSymbol(library, "Mesa", {MakeSymbolCircle(1, 0, 0), MakeSymbolLine(-1, 0, 1, 0)});
    DeletePlanSymbol(library, 5);
    ASSERT_TRUE(StorePlanSymbolLibrary(library));
    // The record holds the text itself, without a terminating NUL.
    EXPECT_EQ(ReadPreferenceRecord("KDSYMB01"), Bytes(WritePlanSymbolLibrary(library)));

    const PlanSymbolLibrary loaded = LoadPlanSymbolLibrary();
    EXPECT_EQ(WritePlanSymbolLibrary(loaded), WritePlanSymbolLibrary(library));
    EXPECT_EQ(loaded.nextCustomId, 1001);
}

TEST_F(PlanSymbolStoreTest, UnreadableTextGivesANewLibrary) {
    ASSERT_TRUE(WritePreferenceRecord("KDSYMB01", Bytes("KDSYMBOLS 1\nsymbol 5 roubado\n")));
    const PlanSymbolLibrary library = LoadPlanSymbolLibrary();
    EXPECT_TRUE(library.customSymbols.empty());
    EXPECT_EQ(library.nextCustomId, 1000);
}

} // namespace
} // namespace Kandelor::Archicad
