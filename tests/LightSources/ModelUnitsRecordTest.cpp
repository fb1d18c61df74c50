// The model-unit choices as the preference store keeps them: a tagged record with its header line, read back only
// when the header is ours, with lines that name no unit left out.

#include "AddOn/PreferenceStore.hpp"
#include "LightSources/ModelUnits.hpp"

#include "Support/TempEnv.hpp"
#include "testing/HostFixture.hpp"

#include <gtest/gtest.h>

namespace Archicad = Kandelor::Archicad;

namespace {

using Archicad::ModelUnit;

class ModelUnitsRecordTest : public testing::Test {
protected:
    void SetUp() override { Host::Fixture::ResetHost(); }
    static std::string Record() {
        const std::vector<std::uint8_t> bytes = Archicad::ReadPreferenceRecord("KDMUNI01");
        return std::string(bytes.begin(), bytes.end());
    }
    static void Store(const std::string& text) {
        ASSERT_TRUE(Archicad::WritePreferenceRecord("KDMUNI01", std::vector<std::uint8_t>(text.begin(), text.end())));
    }
    TestSupport::TempEnv temp;
};

TEST_F(ModelUnitsRecordTest, ChoicesAreStoredUnderTheirTagWithTheHeaderAndReadBack) {
    const Archicad::ModelFormatRules obj = Archicad::RulesForModelFile("a.obj");
    const Archicad::ModelFormatRules stl = Archicad::RulesForModelFile("a.stl");
    Archicad::RememberModelUnits("stl", {ModelUnit::Millimetres, true});
    Archicad::RememberModelUnits("obj", {ModelUnit::Centimetres, false});
    EXPECT_EQ(Record(), "KandelorModelUnits 1\nobj 1 0\nstl 2 1\n");
    const Archicad::ModelUnitChoice readObj = Archicad::RememberedModelUnits("obj", obj);
    EXPECT_EQ(readObj.unit, ModelUnit::Centimetres);
    EXPECT_FALSE(readObj.yUp);
    const Archicad::ModelUnitChoice readStl = Archicad::RememberedModelUnits("stl", stl);
    EXPECT_EQ(readStl.unit, ModelUnit::Millimetres);
    EXPECT_TRUE(readStl.yUp);
    // A format never chosen keeps its usual choice.
    const Archicad::ModelFormatRules tds = Archicad::RulesForModelFile("a.3ds");
    EXPECT_EQ(Archicad::RememberedModelUnits("3ds", tds).unit, tds.usual.unit);
}

TEST_F(ModelUnitsRecordTest, ATextThatIsNotOursOrALineThatNamesNoUnitIsNotRead) {
    const Archicad::ModelFormatRules obj = Archicad::RulesForModelFile("a.obj");
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"no header", "obj 2 0\n"},
        {"another record's header", "KandelorEngine 1\nobj 2 0\n"},
        {"a later version", "KandelorModelUnits 2\nobj 2 0\n"},
        {"unit code past the last unit", "KandelorModelUnits 1\nobj 4 0\n"},
        {"negative unit code", "KandelorModelUnits 1\nobj -1 0\n"},
        {"not a number", "KandelorModelUnits 1\nobj mm 0\n"},
        {"extension with a separator", "KandelorModelUnits 1\n../obj 2 0\n"},
    };
    for (const auto& c : cases) {
        Store(c.text);
        const Archicad::ModelUnitChoice read = Archicad::RememberedModelUnits("obj", obj);
        EXPECT_EQ(read.unit, obj.usual.unit) << c.what;
        EXPECT_EQ(read.yUp, obj.usual.yUp) << c.what;
    }
    // Other lines of the record still count, and a stored axis flag other than 0 reads as y up.
    Store("KandelorModelUnits 1\nobj 9 0\nstl 3 7\n");
    const auto choices = Archicad::ParseModelUnitChoices(Record());
    ASSERT_EQ(choices.size(), 1u);
    EXPECT_EQ(choices.at("stl").unit, ModelUnit::Inches);
    EXPECT_TRUE(choices.at("stl").yUp);
}

} // namespace
