// Where a turned, C0-rotated or tilted luminaire sends its light, against the inverse-square cosine law on the work
// plane: a Zone with nothing around it (no reflected light) and one small flat luminaire whose distribution is a
// closed formula, so each drawn value has a value worked out without the add-on's photometric code.

#include "AddOn/CommandFunctions.hpp"
#include "Commands/CommandsTestSupport.hpp"
#include "Photometry/ContractWriter.hpp"
#include "Scene/SceneProject.hpp"

#include "Support/DecimalComma.hpp"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <numbers>

namespace K = Kandelor;

namespace {

using SceneTest::Rect;

constexpr double kDegree = std::numbers::pi / 180.0;
constexpr double kMaintenance = 0.8; // the luminaire's default maintenance factor
constexpr double kLevel = 2.6;
constexpr double kWorkPlane = 0.75;
// A flat opening is lowered 0.5 mm below its photometric centre, clear of a ceiling it is mounted in.
constexpr double kClearance = 0.0005;

// Stronger towards C0 than towards C180: 400 (1 + 0.6 cos C) cos gamma below the horizontal.
double Lopsided(double gamma, double c) {
    return gamma >= 90 ? 0.0 : 400 * (1 + 0.6 * std::cos(c * kDegree)) * std::cos(gamma * kDegree);
}

// A beam about the luminaire's own nadir: 1500 cos^3 gamma.
double Beam(double gamma, double) {
    return gamma >= 90 ? 0.0 : 1500 * std::pow(std::cos(gamma * kDegree), 3);
}

struct Aiming {
    const char* what;
    double (*intensity)(double, double);
    double angle;         // the object's rotation in plan, degrees counter-clockwise
    double c0Rotation;    // degrees
    double tilt;          // degrees from the nadir
    double tiltDirection; // degrees, in the object's own axes
    double flange = 0.0;  // metres the body hangs below the object's level
};

class LuminaireAimingLightTest : public CommandsTest::HostTest {
protected:
    static void Place(const Aiming& a) {
        K::Photometry::IesPhotometry ies;
        ies.unitsType = 2;
        ies.lumensPerLamp = -1;
        ies.width = ies.length = 0.05;
        ies.height = 0.0;
        for (double g = 0; g <= 90 + 1e-9; g += 2.5)
            ies.verticalAngles.push_back(g);
        for (double c = 0; c <= 360 + 1e-9; c += 5)
            ies.horizontalAngles.push_back(c);
        for (double c : ies.horizontalAngles) {
            std::vector<double> row;
            for (double g : ies.verticalAngles)
                row.push_back(a.intensity(g, c));
            ies.candela.push_back(row);
        }
        K::Photometry::LuminaireSettings settings;
        settings.iesFileName = "assimetrica.ies";
        settings.c0Rotation = a.c0Rotation;
        settings.tiltAngle = a.tilt;
        settings.tiltDirection = a.tiltDirection;
        settings.flangeDepth = a.flange;
        SceneTest::PlaceWithParameters(K::Photometry::WriteContractParameters(ies, settings), 2.0, 2.0, kLevel, 0,
                                       API_ObjectID, a.angle * kDegree);
    }
    static void Calculate() {
        UseQuickEngine(0);
        Answer(R"({"dialogs": [{"dialog": 32620, "actions": [{"item": 12, "check": false}, {"item": 14, "check": false},
            {"item": 16, "check": false}, {"item": 17, "check": false}, {"item": 21, "check": true},
            {"item": 23, "value": 0.5}, {"press": 34}]}]})");
        K::Commands::CalculateLighting();
    }
};

// The luminaire's nadir after a tilt t towards the direction d (in plan, counter-clockwise from x) is
// (sin t cos d, sin t sin d, -cos t); untilted, C is the plan angle of a direction counted from the C0 axis, which
// the object's rotation and the C0 rotation both turn counter-clockwise.
TEST_F(LuminaireAimingLightTest, TurnedRotatedAndTiltedLuminairesLightWhereTheirAxesPoint) {
    const Aiming cases[] = {
        {"as drawn", Lopsided, 0, 0, 0, 0},
        {"object turned 90 degrees", Lopsided, 90, 0, 0, 0},
        {"C0 rotated 135 degrees", Lopsided, 0, 135, 0, 0},
        {"object turned 30 and C0 rotated 45 degrees", Lopsided, 30, 45, 0, 0},
        {"tilted 30 degrees towards x", Beam, 0, 0, 30, 0},
        {"tilted 30 degrees towards y", Beam, 0, 0, 30, 90},
        {"tilted 25 degrees towards x of an object turned 90 degrees", Beam, 90, 0, 25, 0},
        {"hanging 20 cm below its flange", Beam, 0, 0, 0, 0, 0.2},
    };
    for (const Aiming& a : cases) {
        SCOPED_TRACE(a.what);
        StartCalculationProject();
        Host::Fixture::ClearReport();
        SceneTest::AddZone("Sala", {Rect(0, 0, 4, 4)}, 2.8);
        Place(a);
        Calculate();
        ASSERT_TRUE(Alerts().empty()) << Alerts().front();

        const double azimuth = (a.tiltDirection + a.angle) * kDegree, t = a.tilt * kDegree;
        const double axis[3] = {std::sin(t) * std::cos(azimuth), std::sin(t) * std::sin(azimuth), -std::cos(t)};
        const double zero = (a.angle + a.c0Rotation) * kDegree;
        const std::vector<CommandsTest::DrawnText> values =
            CommandsTest::TextsOnLayerInCurrentDatabase("Solvane - Valores");
        ASSERT_GE(values.size(), 40u);
        double brightest = 0.0, brightestX = 0.0, brightestY = 0.0;
        for (const CommandsTest::DrawnText& value : values) {
            const double dx = value.x - 2.0, dy = value.y - 2.0, dz = kWorkPlane - (kLevel - a.flange - kClearance);
            const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
            const double gamma = std::acos(std::clamp((dx * axis[0] + dy * axis[1] + dz * axis[2]) / d, -1.0, 1.0));
            const double c = std::atan2(dy, dx) - zero;
            const double expected = kMaintenance * a.intensity(gamma / kDegree, c / kDegree) * (-dz / d) / (d * d);
            const double lux = std::atof(TestSupport::WithDecimalPoints(value.text).c_str());
            EXPECT_NEAR(lux, expected, 0.03 * expected + 1.0) << "at (" << value.x << ", " << value.y << ")";
            if (lux > brightest) {
                brightest = lux;
                brightestX = value.x;
                brightestY = value.y;
            }
        }
        // The brightest value lies on the side a tilted luminaire is aimed at.
        if (a.tilt > 0) {
            EXPECT_GT((brightestX - 2.0) * axis[0] + (brightestY - 2.0) * axis[1], 0.0);
        }
    }
}

} // namespace
