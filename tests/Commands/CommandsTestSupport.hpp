#pragma once
// Shared set-up of the command tests: a fresh host with a private temporary folder, and readers of what the
// host's report window and the dialogs show.

#include "Commands/CalculationSettings.hpp"
#include "Commands/EngineSettingsStore.hpp"
#include "Support/TempEnv.hpp"
#include "api/DrawingFields.hpp"
#include "api/ElementFields.hpp"
#include "api/Elements.hpp"
#include "api/GSUniString.hpp"
#include "dg/PanelState.hpp"
#include "testing/AddOnFixture.hpp"
#include "testing/DrawingFixture.hpp"
#include "testing/HostFixture.hpp"
#include "testing/ProjectFixture.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace CommandsTest {

struct DrawnText {
    std::string text;
    double x = 0.0, y = 0.0;
    API_AttributeIndex layer = 0;
    short storey = 0;
};

// Every text element of the current window's database, in creation order.
inline std::vector<DrawnText> TextsInCurrentDatabase() {
    std::vector<DrawnText> texts;
    std::vector<API_Guid> guids;
    if (HostGetElementList(API_TextID, &guids) != NoError)
        return texts;
    for (const API_Guid& guid : guids) {
        API_Element element;
        element.header.guid = guid;
        if (HostGetElement(&element) != NoError)
            continue;
        API_ElementMemo memo;
        if (HostGetElementMemo(guid, &memo, APIMemoMask_Paragraphs) != NoError)
            continue;
        const API_ParagraphsMemo paragraphs = ElementFields::GetParagraphs(memo.parts);
        const API_TextType text = ElementFields::GetText(element);
        texts.push_back(
            {GS::Utf16ToUtf8(paragraphs.text), text.x, text.y, element.header.layer, element.header.floorInd});
        HostDisposeParagraphs(&memo);
        HostDisposeElementMemo(&memo);
    }
    return texts;
}

// The texts of the current window's database on the named layer; none when the layer does not exist.
inline std::vector<DrawnText> TextsOnLayerInCurrentDatabase(const char* layerName) {
    std::vector<DrawnText> texts;
    API_Attribute layer;
    layer.header.typeID = API_LayerID;
    layer.header.name = layerName;
    if (HostSearchAttribute(&layer.header) != NoError)
        return texts;
    for (const DrawnText& text : TextsInCurrentDatabase())
        if (text.layer == layer.header.index)
            texts.push_back(text);
    return texts;
}

inline bool AnyTextContains(const std::vector<DrawnText>& texts, const std::string& part) {
    for (const DrawnText& text : texts)
        if (text.text.find(part) != std::string::npos)
            return true;
    return false;
}

class HostTest : public testing::Test {
protected:
    void SetUp() override { Host::Fixture::ResetHost(); }
    void TearDown() override { Host::Fixture::ResetHost(); }

    // The project's Radiance: $RADIANCE as scripts/env.sh sets it, else the checkout's own .venv.
    static void UseProjectRadiance() {
        if (const char* r = std::getenv("RADIANCE"); r == nullptr || *r == '\0')
            ::setenv("RADIANCE", SOLVANE_SOURCE_DIR "/.venv/radiance", 1);
    }
    // The quick profile with this many bounces, as the engine settings the next run reads.
    static void UseQuickEngine(int ambientBounces) {
        Kandelor::Simulation::EngineSettings engine =
            Kandelor::Simulation::ProfilePreset(Kandelor::Simulation::QuickStudy);
        engine.ambientBounces = ambientBounces;
        Kandelor::Commands::SaveEngineSettings(engine);
    }
    // A calculation command's start: the project's Radiance, an empty project of one storey with the standard
    // attributes, and the calculation dialog's settings as on a first run.
    static void StartCalculationProject() {
        UseProjectRadiance();
        Host::Fixture::NewProject();
        Host::Fixture::AddStorey(0, 0.0, "Térreo");
        Host::Fixture::AddStandardAttributes();
        Kandelor::RememberedCalculationSettings() = Kandelor::CalculationSettings{};
    }
    static void Answer(const std::string& json) {
        std::string error;
        ASSERT_TRUE(Host::Fixture::SetAnswers(json, error)) << error;
    }
    // Report lines carry the add-on's name first.
    static std::string WithoutPrefix(const std::string& text) {
        return text.rfind("Solvane: ", 0) == 0 ? text.substr(9) : text;
    }
    static std::vector<std::string> Alerts() {
        std::vector<std::string> alerts;
        for (const auto& line : Host::Fixture::ReportLines())
            if (line.alert)
                alerts.push_back(WithoutPrefix(line.text));
        return alerts;
    }
    static std::vector<std::string> Lines() {
        std::vector<std::string> lines;
        for (const auto& line : Host::Fixture::ReportLines())
            lines.push_back(WithoutPrefix(line.text));
        return lines;
    }
    static const Host::ItemState& ItemOf(const DG::Panel& panel, int item) {
        return panel.State().items.at(std::size_t(item - 1));
    }

    TestSupport::TempEnv temp;
};

} // namespace CommandsTest
