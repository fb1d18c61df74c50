/*
 * Tests how engine settings and the last-run record are written as text, parsed back and kept in
 * the preference store under the tags KDENGN01 and KDLRUN01. It also tests how they become the
 * time estimate and warning texts, and how the engine dialog edits them. Each test starts from a
 * reset host, so no record exists until a test saves one. Until then, loading falls back to the
 * Design preset and to an invalid last run.
 */
#include "Commands/CommandsTestSupport.hpp"
#include "Commands/EngineDialog.hpp"
#include "Commands/EngineSettingsStore.hpp"

#include "AddOn/PreferenceStore.hpp"

namespace K = Kandelor;
namespace S = Kandelor::Simulation;

namespace {

using EngineSettingsTest = CommandsTest::HostTest;

// Plants raw text as a record, used to store one that the parser must refuse.
void StoreRecord(const char* tag, const std::string& text) {
    ASSERT_TRUE(K::Archicad::WritePreferenceRecord(tag, std::vector<std::uint8_t>(text.begin(), text.end())));
}

// Gives an empty string for a tag that nothing was written to, which the cancel case below relies
// on.
std::string StoredRecord(const char* tag) {
    auto bytes = K::Archicad::ReadPreferenceRecord(tag);
    return std::string(bytes.begin(), bytes.end());
}

TEST_F(EngineSettingsTest, LastRunTextReadsBackAndNeedsPointsAndSeconds) {
    // The flag itself is not written: the text is a versioned header line followed by one line of
    // the other four values.
    S::LastRun run{true, 12000, 95.25, 1.0, 1};
    EXPECT_EQ(S::FormatLastRun(run), "KandelorLastRun 1\n12000 95.25 1 1\n");
    S::LastRun read = S::ParseLastRun(S::FormatLastRun(run));
    EXPECT_TRUE(read.valid);
    EXPECT_EQ(read.points, 12000);
    EXPECT_DOUBLE_EQ(read.seconds, 95.25);

    // A record is valid only with the exact header line (no carriage return, version 1), all four
    // values, and points and seconds above zero. A missing final newline, leading spaces, tabs,
    // exponent notation and trailing extra words are all accepted.
    struct Case {
        const char* text;
        bool valid;
    } cases[] = {
        {"KandelorLastRun 1\n0 95 1 1\n", false},          // no points
        {"KandelorLastRun 1\n10 0 1 1\n", false},          // no duration
        {"KandelorLastRun 1\n10 2.5 2.8125\n", false},     // a value missing
        {"KandelorLastRun 1\r\n10 2.5 2.8125 1\n", false}, // header with a carriage return
        {"KandelorLastRun 2\n10 2.5 2.8125 1\n", false},
        {"KandelorLastRun 1\n10 2.5 2.8125 1", true},
        {"KandelorLastRun 1\n  10\t2.5e1 0.0797 1 extra\n", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(S::ParseLastRun(c.text).valid, c.valid) << c.text;
    EXPECT_EQ(S::ParseLastRun("KandelorLastRun 1\n0 95 1 1\n").seconds, 95.0); // values read are kept
    // Six significant digits, as the stream's default notation writes them.
    EXPECT_EQ(S::FormatLastRun({true, 5, 1234567.0, 0.0797112, 1}), "KandelorLastRun 1\n5 1.23457e+06 0.0797112 1\n");
}

TEST_F(EngineSettingsTest, StoredSettingsAndLastRunGoThroughThePreferenceStore) {
    EXPECT_EQ(K::Commands::LoadEngineSettings().ambientDivisions, 1024); // nothing stored: Design
    EXPECT_FALSE(K::Commands::LoadLastRun().valid);

    S::EngineSettings quick = S::ProfilePreset(S::QuickStudy);
    quick.processes = 6;
    K::Commands::SaveEngineSettings(quick);
    // The processes value 6 is the last number of the record.
    EXPECT_EQ(StoredRecord("KDENGN01"), "KandelorEngine 1\n0 2 256 64 128 0.25 0.005 6\n");
    S::EngineSettings loaded = K::Commands::LoadEngineSettings();
    EXPECT_EQ(loaded.profile, S::QuickStudy);
    EXPECT_EQ(loaded.processes, 6);

    // A carriage return after the header is enough to make the whole record unreadable, as with
    // the last-run text.
    StoreRecord("KDENGN01", "KandelorEngine 1\r\n0 2 256 64 128 0.25 0.005 6\n");
    EXPECT_EQ(K::Commands::LoadEngineSettings().profile, S::Design); // unreadable: Design

    K::Commands::SaveLastRun({true, 12000, 95.25, 1.0, 1});
    EXPECT_EQ(StoredRecord("KDLRUN01"), "KandelorLastRun 1\n12000 95.25 1 1\n");
    EXPECT_TRUE(K::Commands::LoadLastRun().valid);
}

TEST_F(EngineSettingsTest, TimeEstimateUsesTheLastRunWhenItIsUsable) {
    S::EngineSettings presentation = S::ProfilePreset(S::Presentation);
    // A valid last run adds its points, its seconds and the scaled time; a run whose flag is false
    // adds nothing, even with seconds set.
    EXPECT_EQ(K::Commands::TimeEstimateText(presentation, {}), "Tempo: ~2.8x o perfil Projeto.");
    EXPECT_EQ(K::Commands::TimeEstimateText(presentation, {true, 12000, 95.0, 1.0, 1}),
              "Tempo: ~2.8x o perfil Projeto. O último cálculo (12000 pontos) levou 95 s; com esta configuração "
              "levaria ~267 s.");
    EXPECT_EQ(K::Commands::TimeEstimateText(presentation, {false, 0, 95.0, 1.0, 1}), "Tempo: ~2.8x o perfil Projeto.");
    // Design itself gives no warning; six bounces raise both warnings, one for more than four
    // bounces and one for a run over six times Design.
    EXPECT_EQ(K::Commands::WarningsText(S::ProfilePreset(S::Design)), "");
    S::EngineSettings heavy = S::ProfilePreset(S::Design);
    heavy.ambientBounces = 6;
    EXPECT_EQ(
        K::Commands::WarningsText(heavy),
        "\u26A0 Mais de 4 reflexões raramente muda o resultado e multiplica o tempo.\n\u26A0 Configuração pesada: "
        "o cálculo deve levar mais de 6 vezes o perfil Projeto.");
}

// With nothing stored, the dialog opens on Design (selection 2) with the advanced part folded, a
// client height of 284 and item 30 disabled. A Design variant with four bounces selects 4, unfolds
// the advanced part to a height of 544 and enables item 30.
TEST_F(EngineSettingsTest, DialogOpensOnTheStoredProfileWithTheAdvancedPartFollowingIt) {
    {
        K::Commands::EngineDialog dialog(K::Commands::LoadEngineSettings());
        EXPECT_EQ(ItemOf(dialog, 4).selected, 2); // Projeto
        EXPECT_FALSE(ItemOf(dialog, 7).checked);
        EXPECT_FALSE(ItemOf(dialog, 9).visible);
        EXPECT_EQ(dialog.GetClientHeight(), 284);
        EXPECT_EQ(ItemOf(dialog, 30).rect.top, 250);
        EXPECT_EQ(ItemOf(dialog, 29).rect.top, 196);
        EXPECT_FALSE(ItemOf(dialog, 30).enabled);
        EXPECT_EQ(ItemOf(dialog, 6).text, "Tempo: ~1.0x o perfil Projeto.");
    }
    S::EngineSettings custom = S::ProfilePreset(S::Design);
    custom.ambientBounces = 4;
    K::Commands::EngineDialog dialog(custom);
    EXPECT_EQ(ItemOf(dialog, 4).selected, 4); // Personalizado
    EXPECT_TRUE(ItemOf(dialog, 7).checked);
    EXPECT_TRUE(ItemOf(dialog, 9).visible);
    EXPECT_EQ(dialog.GetClientHeight(), 544);
    EXPECT_EQ(ItemOf(dialog, 31).rect.top, 510);
    EXPECT_TRUE(ItemOf(dialog, 30).enabled);
}

// Each case answers dialog 32650 on a fresh host and reads back what EditEngineSettings stored.
// Choosing a profile keeps the processes typed earlier, 2.5 reflections are stored as 3, values
// typed to match QuickStudy are stored as that profile, item 30 restores Design after a change,
// and cancelling stores nothing.
TEST_F(EngineSettingsTest, CommandStoresWhatTheUserChoseAndCancelChangesNothing) {
    struct Case {
        const char* name;
        const char* actions;
        bool stored;
        S::EngineSettings expected;
    };
    S::EngineSettings quick8 = S::ProfilePreset(S::QuickStudy);
    quick8.processes = 8;
    S::EngineSettings threeBounces = S::ProfilePreset(S::Presentation);
    threeBounces.ambientAccuracy = 0.15;
    threeBounces.limitWeight = 0.002;
    threeBounces.profile = S::Custom;
    S::EngineSettings typedQuick = S::ProfilePreset(S::QuickStudy);
    const Case cases[] = {
        {"profile keeps the processes",
         R"([{"item": 7, "check": true}, {"item": 27, "value": 8}, {"item": 4, "select": 1}, {"press": 31}])", true,
         quick8},
        {"2.5 reflections become 3", R"([{"item": 7, "check": true}, {"item": 9, "value": 2.5}, {"press": 31}])", true,
         threeBounces},
        {"typed values find their profile",
         R"([{"item": 7, "check": true}, {"item": 12, "value": 256}, {"item": 15, "value": 64},
            {"item": 18, "value": 128}, {"item": 21, "value": 0.25}, {"item": 24, "value": 0.005}, {"press": 31}])",
         true, typedQuick},
        {"back to the profile",
         R"([{"item": 7, "check": true}, {"item": 9, "value": 5}, {"press": 30}, {"press": 31}])", true,
         S::ProfilePreset(S::Design)},
        {"cancel", R"([{"item": 4, "select": 3}, {"press": 32}])", false, {}},
    };
    for (const Case& c : cases) {
        Host::Fixture::ResetHost();
        Answer(std::string(R"({"dialogs": [{"dialog": 32650, "actions": )") + c.actions + "}]}");
        K::Commands::EditEngineSettings();
        std::string stored = StoredRecord("KDENGN01");
        if (!c.stored) {
            EXPECT_EQ(stored, "") << c.name;
            continue;
        }
        S::EngineSettings read;
        ASSERT_TRUE(S::ParseEngineSettings(stored, read)) << c.name;
        // The expected profile comes from DetectProfile on the expected values rather than from
        // their profile field, so each case only has to state the values.
        EXPECT_EQ(read.profile, S::DetectProfile(c.expected)) << c.name;
        EXPECT_EQ(read.ambientBounces, c.expected.ambientBounces) << c.name;
        EXPECT_EQ(read.ambientDivisions, c.expected.ambientDivisions) << c.name;
        EXPECT_DOUBLE_EQ(read.ambientAccuracy, c.expected.ambientAccuracy) << c.name;
        EXPECT_EQ(read.processes, c.expected.processes) << c.name;
        EXPECT_TRUE(Host::Fixture::User().faults.empty()) << c.name;
    }
}

} // namespace
