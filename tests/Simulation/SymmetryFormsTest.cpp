// A luminaire whose table is written in a lateral symmetry's form, or stops short of 360 degrees, lights a scene as the
// same luminaire's table of the whole turn does, by every road a table takes to Radiance's converter.

#include "Simulation/SimulationRun.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "LightSources/LinearParameters.hpp"
#include "Photometry/IesPhotometry.hpp"
#include "Simulation/LinearPieces.hpp"
#include "Simulation/LuminaireSources.hpp"
#include "Simulation/RadianceSetup.hpp"
#include "Simulation/SceneBuilders.hpp"
#include "Simulation/TestFolder.hpp"
#include "Support/AnalyticPhotometry.hpp"

using namespace Kandelor::Simulation;
using namespace SimulationTest;
using TestSupport::AngleSteps;

namespace {

namespace P = Kandelor::Photometry;

constexpr double kPi = 3.141592653589793;
constexpr double kDegree = kPi / 180.0;

// Light down and up, `around` (of C, in degrees) the share that varies around the axis.
double Intensity(double gamma, double around) {
    const double g = gamma * kDegree;
    const double down = std::max(std::cos(g), 0.0), up = std::max(-std::cos(g), 0.0), side = std::sin(g);
    return 600 * down * (1 + 0.7 * side * around) + 150 * up * (1 + 0.6 * side * around) + 30;
}

// A strip-like opening of 0.5 x 0.05 m, in metres; its rows the distribution at the given planes, as `row` gives each
// plane's light around the axis.
P::IesPhotometry Table(const std::vector<double>& vertical, const std::vector<double>& planes,
                       const std::function<double(double)>& around) {
    P::IesPhotometry p;
    p.lumensPerLamp = -1;
    p.unitsType = 2;
    p.width = 0.05;
    p.length = 0.5;
    p.verticalAngles = vertical;
    p.horizontalAngles = planes;
    for (const double c : planes) {
        std::vector<double>& row = p.candela.emplace_back();
        for (const double gamma : vertical)
            row.push_back(Intensity(gamma, around(c)));
    }
    return p;
}

double Cos(double k, double c) {
    return std::cos(k * c * kDegree);
}

// A table as a file writes it and the luminaire's table of the whole turn, which the first means.
struct Form {
    const char* name;
    P::IesPhotometry written, whole;
};

std::vector<Form> Forms() {
    const std::vector<double> vertical = AngleSteps(0, 180, 5), turn = AngleSteps(0, 360, 15);
    // Each distribution keeps the symmetry of its form and no other: light that differs between C 0 and C 90 (0-90),
    // C 0 and C 180 (0-180), C 90 and C 270 (90-270).
    const auto quadrant = [](double c) { return 0.5 * Cos(2, c) + 0.3 * Cos(4, c); };
    const auto bilateral = [](double c) { return 0.6 * Cos(1, c) + 0.4 * Cos(2, c); };
    const auto across = [](double c) { return 0.6 * std::sin(c * kDegree) + 0.4 * Cos(2, c); };
    const auto none = [](double c) { return 0.6 * Cos(1, c) + 0.4 * Cos(2, c) + 0.3 * std::sin(c * kDegree); };
    std::vector<Form> forms = {
        {"one plane", Table(vertical, {0}, [](double) { return 0.0; }),
         Table(vertical, turn, [](double) { return 0.0; })},
        {"0-90", Table(vertical, AngleSteps(0, 90, 15), quadrant), Table(vertical, turn, quadrant)},
        {"0-180", Table(vertical, AngleSteps(0, 180, 15), bilateral), Table(vertical, turn, bilateral)},
        {"90-270", Table(vertical, AngleSteps(90, 270, 15), across), Table(vertical, turn, across)},
        {"90-270, vertical 5-175", Table(AngleSteps(5, 175, 5), AngleSteps(90, 270, 15), across),
         Table(vertical, turn, across)},
    };
    // Vertical angles a step short of both poles: every plane's light goes in a straight line to one value at each
    // pole, the planes' mean, which is the light of no variation around the axis (each distribution's variation
    // averages to 0 over its planes).
    for (std::vector<double>& row : forms.back().whole.candela) {
        row.front() = Intensity(5, 0);
        row.back() = Intensity(175, 0);
    }
    // Planes from 0 to 300: from 300 to 360 the light of each vertical angle goes in a straight line to that of the
    // plane of 0.
    Form closed{"0-300", Table(vertical, AngleSteps(0, 300, 15), none), Table(vertical, turn, none)};
    for (std::size_t k = 0; k < turn.size(); ++k) {
        if (turn[k] <= 300)
            continue;
        const double u = (turn[k] - 300) / 60;
        for (std::size_t i = 0; i < vertical.size(); ++i)
            closed.whole.candela[k][i] = (1 - u) * closed.written.candela[20][i] + u * closed.written.candela[0][i];
    }
    forms.push_back(closed);
    return forms;
}

Luminaire Placed(const std::string& name, const P::IesPhotometry& p, double x, double y) {
    Luminaire l;
    l.name = name;
    l.guidText = name;
    l.photometry = p;
    l.settings.maintenanceFactor = 1.0;
    l.x = x;
    l.y = y;
    l.z = 2.4;
    return l;
}

// The roads: each gives the scene's luminaires for a table, and how many groups of them reach Radiance summed.
struct Road {
    const char* name;
    std::function<std::vector<Luminaire>(const P::IesPhotometry&)> luminaires;
    std::size_t summed = 0;
};

std::vector<Road> Roads() {
    return {
        {"alone, turned, tilted and mirrored",
         [](const P::IesPhotometry& p) {
             Luminaire l = Placed("a", p, 0.2, -0.3);
             l.rotation = 0.5;
             l.mirrored = true;
             l.settings.tiltAngle = 25;
             l.settings.tiltDirection = 40;
             l.settings.c0Rotation = 15;
             return std::vector<Luminaire>{l};
         }},
        {"the pieces of a linear luminaire",
         [](const P::IesPhotometry& p) {
             P::LinearParameters path;
             path.path = {{-1.0, -1.0}, {0.6, -1.0}, {0.6, 0.9}};
             return P::SplitLinearLuminaire(Placed("fita", p, 0, 0), path.path, path);
         },
         0},
        {"exact copies at one place",
         [](const P::IesPhotometry& p) {
             return std::vector<Luminaire>{Placed("a", p, 0, 0), Placed("b", p, 0, 0), Placed("c", p, 0, 0)};
         },
         1},
        {"summed with a neighbour in shared axes",
         [](const P::IesPhotometry& p) {
             return std::vector<Luminaire>{Placed("a", p, 0, 0), Placed("b", p, 0.1, 0.01)};
         },
         1},
        // Tabled every degree in the scene's axes.
        {"summed with a luminaire turned apart",
         [](const P::IesPhotometry& p) {
             Luminaire turned = Placed("b", p, 0, 0);
             turned.rotation = 10 * kDegree;
             return std::vector<Luminaire>{Placed("a", p, 0, 0), turned};
         },
         1},
    };
}

// A black floor; the work plane every 0.4 m and the ceiling every 0.6 m above the luminaires, facing down.
Scene Room() {
    Scene scene;
    scene.materials.push_back({.name = "preto", .r = 0, .g = 0, .b = 0});
    scene.polygons.push_back(Floor(0, 10.0, 0.0));
    scene.planes.push_back(SquareGrid("piso", -2.0, 0.4, 11, 0.75));
    CalculationPlane ceiling = SquareGrid("teto", -1.8, 0.6, 7, 3.4);
    ceiling.facesDown = true;
    scene.planes.push_back(ceiling);
    return scene;
}

class SymmetryFormsTest : public ::testing::Test {
protected:
    void SetUp() override {
        radiance = ProjectRadiance();
        ASSERT_TRUE(radiance.complete) << "Radiance not found; run scripts/setup.sh";
    }

    // Direct light alone: every run gives the same value at every point.
    std::vector<double> Values(std::vector<Luminaire> luminaires) const {
        Scene scene = Room();
        scene.luminaires = std::move(luminaires);
        return DirectLightValues(radiance, folder.path / "calculo", scene);
    }

    Kandelor::Radiance::Installation radiance;
    TestFolder folder;
};

// Every point of the work plane and the ceiling within 1e-4 of the whole table's light (rtrace's rounding of its
// output; the two scenes differ in nothing else). The 90-270 form, handed to the converter as written, lit the mirror
// of its sides about the 0-180 plane: the work plane's worst point 2.3 times the whole table's light alone, 48 % off
// under the strip; summed tables, read by the system's own intensities, were right. Summed in the scene's axes, a
// table a step short of a pole read dark there (half the light under it) before its members were completed.
TEST_F(SymmetryFormsTest, EachFormLightsEveryPointAsItsWholeTurnTableByEveryRoad) {
    for (const Form& form : Forms()) {
        for (const Road& road : Roads()) {
            SCOPED_TRACE(std::string(form.name) + ", " + road.name);
            Scene scene;
            scene.luminaires = road.luminaires(form.written);
            EXPECT_EQ(PlanLightSources(scene).summed.size(), road.summed);
            const std::vector<double> written = Values(road.luminaires(form.written));
            const std::vector<double> whole = Values(road.luminaires(form.whole));
            ASSERT_EQ(written.size(), 170u);
            ASSERT_EQ(whole.size(), written.size());
            std::size_t beyond = 0;
            for (std::size_t k = 0; k < whole.size(); ++k)
                if (std::abs(written[k] - whole[k]) > 1e-4 * whole[k] + 1e-6 && ++beyond <= 3)
                    ADD_FAILURE() << "point " << k << ": " << written[k] << " lx against " << whole[k];
            EXPECT_EQ(beyond, 0u);
            EXPECT_GT(*std::max_element(whole.begin(), whole.begin() + 121), 20.0) << "the work plane is lit";
            EXPECT_GT(*std::max_element(whole.begin() + 121, whole.end()), 2.0) << "the ceiling is lit";
        }
    }
}

} // namespace
