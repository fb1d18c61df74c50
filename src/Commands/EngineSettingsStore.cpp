/*
 * Keeps the engine settings and the record of the last run as text in two preference records. It
 * also builds the dialog's time estimate and warning list from them. Stored bytes are copied
 * straight into and out of strings.
 */
#include "Commands/EngineSettingsStore.hpp"

#include "AddOn/PreferenceStore.hpp"
#include "AddOn/TextFormat.hpp"

namespace Kandelor::Commands {

namespace {

std::string RecordText(const char* tag) {
    std::vector<std::uint8_t> bytes = Archicad::ReadPreferenceRecord(tag);
    return std::string(bytes.begin(), bytes.end());
}

void StoreText(const char* tag, const std::string& text) {
    // A failed write is reported once by the store; the settings in use stay those stored before.
    Archicad::WritePreferenceRecord(tag, std::vector<std::uint8_t>(text.begin(), text.end()));
}

} // namespace

Simulation::EngineSettings LoadEngineSettings() {
    // The Design preset is the base: a missing record gives Design, and parsing overwrites it with
    // what the record holds.
    Simulation::EngineSettings settings = Simulation::ProfilePreset(Simulation::Design);
    std::string text = RecordText("KDENGN01");
    if (!text.empty())
        Simulation::ParseEngineSettings(text, settings);
    return settings;
}

void SaveEngineSettings(const Simulation::EngineSettings& settings) {
    StoreText("KDENGN01", Simulation::FormatEngineSettings(settings));
}

Simulation::LastRun LoadLastRun() {
    std::string text = RecordText("KDLRUN01");
    // An empty record gives a default-constructed LastRun.
    return text.empty() ? Simulation::LastRun{} : Simulation::ParseLastRun(text);
}

void SaveLastRun(const Simulation::LastRun& run) {
    StoreText("KDLRUN01", Simulation::FormatLastRun(run));
}

std::string TimeEstimateText(const Simulation::EngineSettings& settings, const Simulation::LastRun& last) {
    double cost = Simulation::RelativeCost(settings);
    std::string text = "Tempo: ~" + FormatFixed(cost, 1) + "x o perfil Projeto.";
    // With no valid last run, or a non-positive cost, only the relative cost is shown; this also
    // keeps the division below from using zero.
    if (!last.valid || !(last.relativeCost > 0.0))
        return text;
    return text + " O último cálculo (" + std::to_string(last.points) + " pontos) levou " +
           FormatFixed(last.seconds, 0) + " s; com esta configuração levaria ~" +
           FormatFixed(last.seconds * cost / last.relativeCost, 0) + " s.";
}

std::string WarningsText(const Simulation::EngineSettings& settings) {
    std::string text;
    for (const std::string& warning : Simulation::EngineWarnings(settings)) {
        if (!text.empty())
            text += "\n";
        // Each warning gets a warning sign and its own line.
        text += "\u26A0 " + warning;
    }
    return text;
}

} // namespace Kandelor::Commands
