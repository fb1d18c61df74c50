#include "Simulation/SelfTest.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include "Simulation/SimulationRun.hpp"
#include "api/PlatformFiles.hpp"

namespace Kandelor::Simulation {

namespace {

// 1000 lm spread evenly over the sphere: 1000 / (4 pi) cd.
constexpr double kIntensity = 79.57747154594767;
// Height of the converted source's centre above the floor: 3 m less half its 5 cm height and the 0.5 mm mounting
// clearance of the placement. 8.84765025 is its square.
constexpr double kSourceHeight = 2.9745;
constexpr double kSourceHeightSquared = 8.84765025;
constexpr double kPassDeviation = 0.02;

// "60 s", or "0,5 s" for a limit below a second.
std::string LimitText(std::chrono::milliseconds limit) {
    const auto ms = limit.count();
    std::string text = std::to_string(ms / 1000);
    if (ms % 1000 != 0) {
        std::string fraction = std::to_string(1000 + ms % 1000).substr(1);
        while (fraction.back() == '0')
            fraction.pop_back();
        text += "," + fraction;
    }
    return text + " s";
}

} // namespace

Scene SelfTestScene() {
    Scene scene;
    Luminaire lum;
    lum.name = "teste";
    lum.settings.maintenanceFactor = 1.0;
    lum.z = 3.0;
    lum.photometry.verticalAngles = {0.0, 90.0, 180.0};
    lum.photometry.horizontalAngles = {0.0};
    lum.photometry.candela = {{kIntensity, kIntensity, kIntensity}};
    lum.photometry.width = -0.05;
    lum.photometry.length = -0.05;
    lum.photometry.height = -0.05;
    scene.luminaires.push_back(lum);

    CalculationPlane plane;
    plane.name = "piso";
    const Polygon2D strip{{{0, 0}, {2, 0}, {2, 0.0001}, {0, 0.0001}}, {}};
    plane.grid = CalculationGridFor(
        strip, 0.0, GridOptions{.workPlaneHeight = 0.0, .statisticsBorder = 0.0, .wallOffset = 0.05, .spacing = 1.0});
    scene.planes.push_back(plane);
    return scene;
}

bool SelfTestWorkFolder(std::filesystem::path& folder, std::string& error) {
    return Platform::PrivateTemporarySubfolder("Solvane/teste_radiance", folder, error);
}

SelfTestResult RadianceSelfTest(const std::filesystem::path& binFolder, const std::filesystem::path& libFolder,
                                const std::filesystem::path& workFolder, std::chrono::milliseconds timeLimit) {
    SelfTestResult test;
    const Scene scene = SelfTestScene();
    SimulationOptions options;
    options.quality = 0;
    options.workFolder = workFolder;
    options.binFolder = binFolder;
    options.libFolder = libFolder;
    options.processCount = 1;
    options.useEngineSettings = false;

    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + timeLimit;
    bool timedOut = false;
    const SimulationResult run = RunSimulation(
        scene, options, [&] { return timedOut = timedOut || std::chrono::steady_clock::now() >= deadline; }, {}, {});
    const auto elapsed = std::chrono::steady_clock::now() - start;
    test.seconds = static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count()) / 1e9;

    if (timedOut && run.cancelled) {
        test.errorText =
            "o Radiance não terminou o cálculo em " + LimitText(timeLimit) + "; os programas foram encerrados";
        return test;
    }
    if (!run.ok || run.zones.empty() || run.zones.front().illuminance.empty()) {
        test.errorText = !run.error.empty() ? run.error : "o Radiance não devolveu resultados";
        return test;
    }
    test.calculated = true;
    const std::vector<double>& values = run.zones.front().illuminance;
    const std::vector<Point2D> points = GridPoints(scene.planes.front().grid);
    const std::size_t n = std::min(points.size(), values.size());
    for (std::size_t i = 0; i < n; ++i) {
        // E = I h / (x^2 + h^2)^(3/2) for a point source at height h and horizontal distance x.
        const double d2 = points[i].x * points[i].x + kSourceHeightSquared;
        const double exact = (kSourceHeight / std::sqrt(d2)) * kIntensity / d2;
        test.maxDeviation = std::max(test.maxDeviation, std::abs(values[i] - exact) / exact);
        if (i == 0) {
            test.computedLux = values[i];
            test.exactLux = exact;
        }
    }
    test.passed = n > 0 && test.maxDeviation <= kPassDeviation;
    return test;
}

} // namespace Kandelor::Simulation
