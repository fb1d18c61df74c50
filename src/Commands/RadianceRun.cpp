/*
 * Runs one Radiance simulation inside the host's process window and reports how it ended.
 * RunRadiance loads the engine settings and asks for a working folder. It then opens the window
 * and passes RunSimulation three callbacks: a cancel poll, a log sink and a progress sink that
 * goes through ShowSimulationProgress with a ProgressState owned by this run. The window is closed
 * before any outcome is reported, and only a successful run writes a LastRun record. HasEveryPlane
 * checks a finished result against the scene's plane count.
 */
#include "Commands/RadianceRun.hpp"

#include "AddOn/Log.hpp"
#include "AddOn/TextFormat.hpp"
#include "Commands/EngineSettingsStore.hpp"
#include "Simulation/SimulationRun.hpp"

#include "api/Progress.hpp"

#include <chrono>
#include <cmath>

namespace Kandelor::Commands {

namespace {

GS::UniString Text(const std::string& utf8) {
    return GS::UniString(utf8, GS::CC_UTF8);
}

// Total grid points over every plane, which is zero for a scene with no planes.
std::uint64_t CalculationPointCount(const Simulation::Scene& scene) {
    std::uint64_t count = 0;
    for (const Simulation::CalculationPlane& plane : scene.planes)
        count += Simulation::GridPointCount(plane.grid);
    return count;
}

} // namespace

// Any stage value other than the three named ones falls to the observers text, and only the points
// stage shows the count.
GS::UniString SimulationStageText(std::uint64_t pointCount, Simulation::SimulationStage stage) {
    switch (stage) {
    case Simulation::SimulationStage::Preparation:
        return Text("Preparando a cena (luminárias e geometria)");
    case Simulation::SimulationStage::Seed:
        return Text("Luz refletida entre as superfícies (semente)");
    case Simulation::SimulationStage::Points:
        return Text("Pontos de cálculo (" + std::to_string(pointCount) + ")");
    default:
        return Text("Observadores (UGR)");
    }
}

void ShowSimulationProgress(ProgressState& state, Simulation::SimulationStage stage, double fraction) {
    const std::int32_t s = static_cast<std::int32_t>(stage);
    // currentStage starts at -1, so the first call always opens a phase. lastPercent is reset so
    // that the new phase's first percent is sent even when it equals the previous phase's last.
    if (s != state.currentStage) {
        state.currentStage = s;
        HostSetProcessPhase(SimulationStageText(state.pointCount, stage), 100, true);
        state.lastPercent = -1;
    }
    // Adding 0.5 before truncating rounds to the nearest whole percent: 0.374 gives 37.9, sent as
    // 37, and 0.995 gives 100. Non-positive and NaN values give 0, and the cap keeps the cast
    // inside int32 range.
    double scaled = fraction * 100.0 + 0.5;
    std::int32_t percent = scaled > 0.0 ? (scaled < 1.0e6 ? std::int32_t(scaled) : 1000000) : 0;
    if (percent != state.lastPercent) {
        state.lastPercent = percent;
        HostSetProcessValue(percent);
    }
}

bool RunRadiance(const Simulation::Scene& scene, const Radiance::Installation& installation,
                 Simulation::SimulationResult& result, std::u16string& workFolder) {
    Simulation::SimulationOptions options;
    options.engine = LoadEngineSettings();
    options.useEngineSettings = true;
    std::string folderError;
    // An empty path afterwards means the folder was refused, with folderError holding the reason.
    Simulation::CalculationWorkFolder(options.workFolder, folderError);
    options.binFolder = installation.binFolder;
    options.libFolder = installation.libFolder;
    // The caller gets the folder path even when the run later fails or is cancelled, and an empty
    // path when it was refused.
    workFolder = options.workFolder.u16string();
    const std::string folderText = options.workFolder.string();

    HostOpenProcessWindow(Text("Solvane: cálculo de iluminação"), 4);
    ProgressState state;
    state.pointCount = CalculationPointCount(scene);
    Log::Report("motor: " + Simulation::EngineSummary(options.engine));
    // The clock starts before the run, so the recorded seconds cover the whole simulation.
    const auto start = std::chrono::steady_clock::now();

    // A refused folder skips the simulation and becomes an ordinary failed result, which the !ok
    // branch below reports.
    if (options.workFolder.empty()) {
        result = Simulation::SimulationResult{};
        result.error = "pasta de trabalho recusada: " + folderError;
    } else {
        result = Simulation::RunSimulation(
            scene, options, [] { return HostIsProcessCanceled() == APIERR_CANCEL; },
            [](const std::string& line) { Log::Report(line); },
            [&state](Simulation::SimulationStage stage, double fraction) {
                ShowSimulationProgress(state, stage, fraction);
            });
    }
    HostCloseProcessWindow();

    // Cancel is tested before ok, so a cancelled run is only logged and raises no failure alert.
    if (result.cancelled) {
        Log::Report("calculo cancelado - nada foi desenhado.");
        return false;
    }
    if (!result.ok) {
        // A folder refused before the run holds no file of it to look into.
        Log::ReportAlert("O calculo falhou: " + result.error +
                         (folderText.empty() ? std::string() : "\nArquivos em: " + folderText));
        return false;
    }
    const double seconds =
        double(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count()) /
        1e9;
    Simulation::LastRun last;
    last.valid = true;
    // Point counts above the int32 maximum are stored as that maximum.
    last.points = state.pointCount > 0x7fffffffULL ? 0x7fffffff : std::int32_t(state.pointCount);
    last.seconds = seconds;
    last.relativeCost = Simulation::RelativeCost(options.engine);
    last.count = 1;
    SaveLastRun(last);
    Log::Report("Radiance: " + std::to_string(state.pointCount) + " ponto(s) em " + FormatFixed(seconds, 0) + " s");
    return true;
}

// More zones than planes also passes; only a shortfall is an error.
bool HasEveryPlane(const Simulation::SimulationResult& result, const Simulation::Scene& scene) {
    if (result.zones.size() >= scene.planes.size())
        return true;
    Log::ReportAlert("O calculo falhou: o Radiance devolveu " + std::to_string(result.zones.size()) + " malha(s) de " +
                     std::to_string(scene.planes.size()));
    return false;
}

} // namespace Kandelor::Commands
