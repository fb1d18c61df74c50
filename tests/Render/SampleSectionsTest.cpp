// The sample's section and interior elevation before any calculation: the host draws the model's elements there,
// what the cut plane cuts filled as walls are in plan and what lies behind it as seen faces, where the model puts
// them.

#include "Support/TempEnv.hpp"

#include "api/Image.hpp"
#include "project/ProjectFile.hpp"
#include "render/Render.hpp"
#include "testing/HostFixture.hpp"
#include "testing/LibraryFixture.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace Fixture = Host::Fixture;

namespace {

constexpr double PixelsPerMm = 10.0;
constexpr int Cut = 115;  // 0.45 grey: walls and slabs the plane cuts
constexpr int Seen = 238; // 0.93 grey: faces behind the cut

class SampleSections : public testing::Test {
protected:
    void SetUp() override {
        Fixture::ResetHost();
        Fixture::ResetLibrary();
        std::string error;
        ASSERT_TRUE(Host::ProjectFile::Open(SOLVANE_SOURCE_DIR "/samples/projeto-luminotecnico.json", error)) << error;
    }
    void TearDown() override {
        GX::DeletePixMap(pixels);
        Fixture::ResetHost();
    }
    // The database at 1:50 (20 mm of paper per metre, a 10 mm margin) whose drawing's top left corner is (left, top).
    void Draw(const char* name, double left, double top) {
        Host::Render::Request request;
        request.database = Host::Render::FindDatabaseByName(name);
        ASSERT_NE(request.database, 0) << name;
        request.scale = 50;
        request.pixelsPerMillimetre = PixelsPerMm;
        const auto file = temp.root / "vista.png";
        std::string error;
        ASSERT_TRUE(Host::Render::RenderToFile(request, file, Host::Render::Format::Png, error)) << error;
        GX::Image* image = nullptr;
        ASSERT_EQ(GX::ImageFromFile(file, image), NoError);
        pixels = GX::ImageToPixMap(image);
        GX::DeleteImage(image);
        this->left = left, this->top = top;
    }
    int Grey(double x, double z) const {
        GX::Pixel p;
        EXPECT_TRUE(GX::GetPixel(pixels, int(std::lround(((x - left) * 20 + 10) * PixelsPerMm)),
                                 int(std::lround(((top - z) * 20 + 10) * PixelsPerMm)), p))
            << x << " " << z;
        return p.red;
    }
    int Width() const { return GX::PixMapWidth(pixels); }
    int Height() const { return GX::PixMapHeight(pixels); }

    TestSupport::TempEnv temp;
    GX::PixMap* pixels = nullptr;
    double left = 0.0, top = 0.0;
};

// "Corte A" runs along y = 2.2 from x -1 to 17 and looks north: it cuts the rooms' east and west walls (0.2 m, 3 m
// high), their floor slabs (-0.15 .. 0) and ceiling slabs (2.8 .. 2.95), and sees their north walls behind.
TEST_F(SampleSections, CorteAShowsItsCutWallsAndSlabsAndTheWallsBehind) {
    Draw("Corte A", -0.2, 3.0);
    // Sized to its elements: x -0.2 .. 16.2, z -0.15 .. 3.0.
    EXPECT_NEAR(Width(), (16.4 * 20 + 20) * PixelsPerMm, 1.0);
    EXPECT_NEAR(Height(), (3.15 * 20 + 20) * PixelsPerMm, 1.0);
    struct Probe {
        double x, z;
        int grey;
    };
    for (const Probe& p : std::vector<Probe>{
             {-0.1, 1.5, Cut},  // the office's west wall
             {6.1, 1.5, Cut},   // its east wall
             {3.0, -0.07, Cut}, // its floor slab
             {3.0, 2.87, Cut},  // its ceiling slab
             {3.0, 1.5, Seen},  // its north wall behind
             {3.0, 2.97, Seen}, // the north wall above the ceiling slab
             {9.0, 1.5, 255},   // nothing between the rooms
             {11.9, 2.5, Cut},  // the meeting room's west wall above its door
             {16.1, 1.5, Cut},  // its east wall
             {14.0, -0.07, Cut},
             {14.0, 2.87, Cut},
             {14.0, 1.5, Seen},
         })
        EXPECT_NEAR(Grey(p.x, p.z), p.grey, 2) << p.x << " " << p.z;
    // The cuts end where the walls and slabs end.
    EXPECT_NEAR(Grey(0.05, 1.5), Seen, 2);
    EXPECT_NEAR(Grey(3.0, 0.05), Seen, 2);
    EXPECT_NEAR(Grey(3.0, 2.75), Seen, 2);
}

// The interior elevation stands on x = 15.5 inside the meeting room and looks west at the wall with the door: it
// cuts the room's north and south walls and its slabs. Its drawing runs along the line's direction (-y).
TEST_F(SampleSections, InteriorElevationCutsTheSideWallsAndSeesTheDoorWall) {
    Draw("Sala de reunião - parede da porta", -4.2, 3.0);
    struct Probe {
        double x, z;
        int grey;
    };
    for (const Probe& p : std::vector<Probe>{
             {-4.1, 1.5, Cut},   // north wall, y 4.0 .. 4.2
             {0.1, 1.5, Cut},    // south wall, y -0.2 .. 0
             {-2.0, -0.07, Cut}, // floor slab
             {-2.0, 2.87, Cut},  // ceiling slab
             {-3.5, 1.5, Seen},  // the west wall behind
         })
        EXPECT_NEAR(Grey(p.x, p.z), p.grey, 2) << p.x << " " << p.z;
}

} // namespace
