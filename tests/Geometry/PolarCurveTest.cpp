#include "Photometry/PolarCurve.hpp"
#include "LibraryParts/ImageFiles.hpp"

#include "Geometry/ImageOutput.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

using namespace Kandelor;
using Photometry::ImageColour;

namespace {

Photometry::IesPhotometry ReadTestFile(const std::string& name) {
    std::ifstream in(std::string(SOLVANE_TESTDATA_DIR) + "/ies-external/" + name, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    Photometry::IesPhotometry p;
    EXPECT_TRUE(Photometry::ReadIesText(text, p).ok) << name;
    return p;
}

// Rotationally symmetric, intensity cos(gamma) below the horizon, nothing above.
Photometry::IesPhotometry Downlight() {
    Photometry::IesPhotometry p;
    p.horizontalAngles = {0};
    std::vector<double> row;
    for (int g = 0; g <= 180; g += 5) {
        p.verticalAngles.push_back(g);
        row.push_back(g <= 90 ? 1000.0 * std::cos(g * 3.141592653589793 / 180) : 0.0);
    }
    p.candela = {row};
    return p;
}

std::array<int, 4> Pixel(const Archicad::RgbaImage& img, int x, int y) {
    const uint8_t* p = &img.pixels[(static_cast<size_t>(y) * img.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

Archicad::RgbaImage White(int n) {
    return {n, n, std::vector<uint8_t>(static_cast<size_t>(n) * n * 4, 255)};
}

} // namespace

TEST(PolarCurve, SizeLimitsAndEmptyPhotometry) {
    EXPECT_EQ(Photometry::RenderPolarCurve(Downlight(), 15).width, 0);
    const Archicad::RgbaImage small = Photometry::RenderPolarCurve(Downlight(), 16);
    ASSERT_EQ(small.width, 16);
    // Grid lines of 1/32 pixel still tint the pixels they cross.
    bool tinted = false;
    for (size_t i = 0; i < small.pixels.size(); i += 4)
        tinted = tinted || small.pixels[i] < 255;
    EXPECT_TRUE(tinted);
    Photometry::IesPhotometry dark = Downlight();
    for (double& v : dark.candela[0])
        v = 0;
    EXPECT_TRUE(Photometry::RenderPolarCurve(dark, 512).pixels.empty());
}

TEST(PolarCurve, LineDrawerCoverage) {
    Archicad::RgbaImage img = White(32);
    const ImageColour black{0, 0, 0};
    Photometry::DrawImageLine(img, {2.5, 10.5}, {20.5, 10.5}, 1.0, black);
    EXPECT_EQ(Pixel(img, 10, 10), (std::array<int, 4>{0, 0, 0, 255}));
    EXPECT_EQ(Pixel(img, 10, 9)[0], 255);
    EXPECT_EQ(Pixel(img, 10, 11)[0], 255);
    Archicad::RgbaImage edge = White(32);
    Photometry::DrawImageLine(edge, {2.5, 10.0}, {20.5, 10.0}, 1.0, black);
    EXPECT_EQ(Pixel(edge, 10, 9)[0], 128);
    EXPECT_EQ(Pixel(edge, 10, 10)[0], 128);
    Photometry::BlendPixel(edge, -1, 0, black, 1.0); // outside: nothing
    Photometry::DrawImagePolyline(edge, {{1, 1}}, 1.0, black);
    EXPECT_EQ(Pixel(edge, 1, 1)[0], 255);
}

// A segment whose ends lie far outside the image still paints the pixels it crosses; one with an end that is not a
// number paints nothing; a diagram beyond the largest image is not drawn.
TEST(PolarCurve, LinesFarOutsideTheImage) {
    Archicad::RgbaImage img = White(16);
    const ImageColour black{0, 0, 0};
    Photometry::DrawImageLine(img, {-1e12, 5.5}, {1e12, 5.5}, 1.0, black);
    for (int x = 0; x < 16; ++x)
        EXPECT_EQ(Pixel(img, x, 5)[0], 0) << x;
    EXPECT_EQ(Pixel(img, 8, 4)[0], 255);
    Archicad::RgbaImage untouched = White(16);
    Photometry::DrawImageLine(untouched, {NAN, 5.5}, {10, 5.5}, 1.0, black);
    EXPECT_EQ(untouched.pixels, White(16).pixels);
    Archicad::RgbaImage torn{16, 16, std::vector<uint8_t>(10, 255)}; // too few bytes for its size
    Photometry::DrawImageLine(torn, {0, 0}, {15, 15}, 3.0, black);
    EXPECT_EQ(torn.pixels, std::vector<uint8_t>(10, 255));
    EXPECT_EQ(Photometry::RenderPolarCurve(Downlight(), INT32_MAX).width, 0);
}

TEST(PolarCurve, SymmetricPhotometryAxesAndPeak) {
    const int n = 512;
    const Archicad::RgbaImage img = Photometry::RenderPolarCurve(Downlight(), n);
    ASSERT_EQ(img.width, n);
    EXPECT_EQ(Pixel(img, 20, 20), (std::array<int, 4>{255, 255, 255, 255}));
    // The vertical axis lies on the boundary between columns 255 and 256: both at half strength.
    EXPECT_EQ(Pixel(img, 255, 40)[0], 205);
    EXPECT_EQ(Pixel(img, 256, 40)[0], 205);
    // Mirror symmetry about the vertical axis, and the peak on the outer circle at nadir.
    int worst = 0;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n / 2; ++x)
            for (int k = 0; k < 3; ++k)
                worst = std::max(worst, std::abs(Pixel(img, x, y)[k] - Pixel(img, n - 1 - x, y)[k]));
    EXPECT_LE(worst, 3); // rounding and the order of overlapping segment ends
    const auto nadir = Pixel(img, 255, 486);
    EXPECT_LT(nadir[0], nadir[2]); // blue curve there
    for (size_t i = 3; i < img.pixels.size(); i += 4)
        ASSERT_EQ(img.pixels[i], 255);
}

TEST(PolarCurve, RealFilesAreWrittenAsPng) {
    for (const char* name : {"cu-3.ies", "cu-1.ies"}) {
        const Archicad::RgbaImage img = Photometry::RenderPolarCurve(ReadTestFile(name), 512);
        ASSERT_EQ(img.width, 512) << name;
        const auto file = TestImages::OutputFolder() / (std::string("polar_") + name + ".png");
        ASSERT_EQ(Archicad::WritePngFile(img, file), NoError);
        Archicad::RgbaImage back;
        ASSERT_EQ(Archicad::LoadImageFile(file, 1024, back), NoError);
        EXPECT_EQ(back.pixels, img.pixels) << name;
        // Both curves are drawn.
        size_t blue = 0, red = 0;
        for (size_t i = 0; i < img.pixels.size(); i += 4) {
            blue += img.pixels[i] == 31 && img.pixels[i + 2] == 209;
            red += img.pixels[i] == 209 && img.pixels[i + 2] == 59;
        }
        EXPECT_GT(blue, 100u) << name;
        EXPECT_GT(red, 10u) << name;
    }
}
