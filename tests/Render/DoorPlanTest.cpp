// A door in the plan: the opening it cuts in its wall, its leaf standing open and the arc of its swing.

#include "Support/Picture.hpp"
#include "Support/TempEnv.hpp"

#include "render/Render.hpp"
#include "testing/HostFixture.hpp"
#include "testing/ProjectFixture.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace Fixture = Host::Fixture;

namespace {

constexpr double PixelsPerMm = 20.0;

TEST(DoorPlan, CutsItsOpeningAndShowsItsSwing) {
    Fixture::ResetHost();
    Fixture::AddStorey(0, 0.0, "Térreo");
    Fixture::ElementSpec wall{.type = API_WallID, .memo = {}};
    wall.fields["begX"] = 0.0, wall.fields["begY"] = 0.0, wall.fields["endX"] = 4.0, wall.fields["endY"] = 0.0;
    wall.fields["thickness"] = 0.2, wall.fields["height"] = 2.8;
    const API_Guid wallGuid = Fixture::AddElement(wall);
    Fixture::ElementSpec door{.type = API_DoorID, .memo = {}};
    door.fields["wall"] = wallGuid.ToString();
    door.fields["position"] = 2.0, door.fields["width"] = 0.9, door.fields["height"] = 2.1;
    Fixture::AddElement(door);

    TestSupport::TempEnv temp;
    const auto file = temp.root / "planta.png";
    Host::Render::Request request;
    request.pixelsPerMillimetre = PixelsPerMm;
    std::string error;
    ASSERT_TRUE(Host::Render::RenderToFile(request, file, Host::Render::Format::Png, error)) << error;
    const TestSupport::Picture plan(file);
    ASSERT_NE(plan.pixels, nullptr);
    // The drawing spans x 0..4 m and y -0.1..1.0 m (the leaf), 10 mm of paper per metre, a 10 mm margin.
    auto at = [&](double x, double y) {
        return plan.At(int(std::lround((x * 10 + 10) * PixelsPerMm)),
                       int(std::lround(((1.0 - y) * 10 + 10) * PixelsPerMm)));
    };
    EXPECT_EQ(at(0.8, 0.0), (std::array<int, 3>{115, 115, 115})); // the wall beside the door
    EXPECT_EQ(at(2.0, 0.0), (std::array<int, 3>{255, 255, 255})); // the opening
    EXPECT_LT(at(1.55, 0.6)[0], 100);                             // the leaf, open from the hinge at x 1.55
    const double a = 3.141592653589793 / 4;                       // the swing, halfway
    EXPECT_LT(at(1.55 + 0.9 * std::cos(a), 0.1 + 0.9 * std::sin(a))[0], 100);
    EXPECT_EQ(at(2.2, 0.5), (std::array<int, 3>{255, 255, 255})); // inside the swing
}

} // namespace
