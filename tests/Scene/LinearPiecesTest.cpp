// Linear luminaire parameters, path resampling and the pieces a strip becomes in the scene.

#include "Simulation/LinearPieces.hpp"
#include "LightSources/LinearParameters.hpp"
#include "Photometry/ContractReader.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

namespace P = Kandelor::Photometry;
namespace S = Kandelor::Simulation;
using Type = P::ContractParameterType;

// The table has ten parameters. The path goes into a 512-value array, and the stored length equals
// the path's length.
TEST(LinearParametersTest, TableHoldsThePathInAFixedArrayAndReadsBack) {
    P::LinearParameters p;
    p.path = {{0, 0}, {1, 0}};
    p.mounting = 2;
    p.lightLeft = false;
    const auto table = P::LinearParameterTable(p);
    ASSERT_EQ(table.size(), 10u);
    EXPECT_EQ(P::LinearContractDefaults().front(), "kdLinearVersion");
    EXPECT_EQ(P::LinearContractDefaults().back(), "kdLinearPath");
    const auto* path = P::FindContractParameter(table, "kdLinearPath");
    ASSERT_EQ(path->values.size(), 512u);
    // Slot 510 holds 1.0 although the path has two points, so the array's tail is not left at
    // zero.
    EXPECT_DOUBLE_EQ(path->values[510], 1.0);
    EXPECT_DOUBLE_EQ(P::FindContractParameter(table, "kdLinearLength")->value, 1.0);
    P::LinearParameters back;
    std::string error;
    ASSERT_TRUE(P::ReadLinearParameters(table, back, error));
    EXPECT_EQ(back.path.size(), 2u);
    EXPECT_EQ(back.mounting, 2);
    EXPECT_FALSE(back.lightLeft);
}

// Each case swaps one parameter of a valid table. An empty list fails without a message. Version 2
// is refused, while 1.000000001 reads as version 1. A two-point array stands in for the path. A
// count below 2 is refused. Mounting 7 is accepted.
TEST(LinearParametersTest, ReadingRefusesWhatThePartCannotHold) {
    P::LinearParameters p;
    p.path = {{0, 0}, {1, 0}, {2, 0}};
    const auto good = P::LinearParameterTable(p);
    auto with = [&](const P::ContractParameter& changed) {
        auto list = good;
        for (auto& q : list)
            if (q.name == changed.name)
                q = changed;
        return list;
    };
    P::ContractParameter shortPath = *P::MakeRealArrayParameter("kdLinearPath", {0, 0, 1, 0}, 2, 2, "");
    struct Case {
        std::vector<P::ContractParameter> list;
        bool ok;
        std::string error;
    } cases[] = {
        {{}, false, ""},
        {with(P::MakeParameter("kdLinearVersion", Type::Integer, 2, "", true)), false,
         "luminaria linear de versao mais nova (2)"},
        {with(P::MakeParameter("kdLinearVersion", Type::Integer, 1.000000001, "", true)), true, ""},
        {with(shortPath), false, "percurso da luminaria linear ilegivel"},
        {with(P::MakeParameter("kdLinearCount", Type::Integer, 1, "", true)), false,
         "percurso da luminaria linear com menos de 2 pontos"},
        {with(P::MakeParameter("kdLinearMounting", Type::Integer, 7, "", false)), true, ""},
    };
    for (const Case& c : cases) {
        P::LinearParameters out;
        out.mounting = 3;
        // The error starts as "x", so a success must clear it and a failure must set it.
        std::string error = "x";
        EXPECT_EQ(P::ReadLinearParameters(c.list, out, error), c.ok);
        EXPECT_EQ(error, c.error);
        if (c.ok) {
            // Mounting is preset to 3, so every accepted table must overwrite it. The out-of-range
            // 7 reads back as 0.
            EXPECT_EQ(out.mounting, 0);
        }
    }
}

// A 2.35 m segment at 1 m spacing gives pieces of 1, 1 and 0.35 m, the last centred at 2.175. In
// the 2.005 m segment, the 0.005 m remainder is under the 0.01 minimum and joins the last piece,
// which becomes 1.005 m centred at 1.5025. Zero spacing gives nothing, and a zero-length segment
// adds no piece.
TEST(LinearParametersTest, ResamplingCutsEachSegmentAndKeepsShortRemaindersOnTheLastPiece) {
    const auto a = P::ResamplePolyline({{0, 0}, {2.35, 0}}, 1.0, 0.01);
    ASSERT_EQ(a.size(), 3u);
    EXPECT_NEAR(a[2].x, 2.175, 1e-12);
    EXPECT_NEAR(a[2].fraction, 0.35, 1e-12);
    const auto b = P::ResamplePolyline({{0, 0}, {2.005, 0}}, 1.0, 0.01);
    ASSERT_EQ(b.size(), 2u);
    EXPECT_NEAR(b[1].length, 1.005, 1e-12);
    EXPECT_NEAR(b[1].x, 1.5025, 1e-12);
    EXPECT_TRUE(P::ResamplePolyline({{0, 0}, {1, 0}}, 0.0, 0.01).empty());
    EXPECT_EQ(P::ResamplePolyline({{0, 0}, {1, 0}, {1, 0}, {2, 0}}, 1.0, 0.01).size(), 2u);
}

// The measured piece is the longer side of the declared opening. When both sides are zero, nothing
// is declared. Units type 1 is feet, so 1.0 becomes 0.3048 m.
TEST(LinearParametersTest, MeasuredPieceFollowsTheDeclaredOpening) {
    P::IesPhotometry ies;
    ies.unitsType = 2;
    ies.width = 0.02;
    ies.length = 0.5;
    EXPECT_DOUBLE_EQ(P::LinearMeasuredPiece(ies).length, 0.5);
    EXPECT_TRUE(P::LinearMeasuredPiece(ies).lengthSide);
    std::swap(ies.width, ies.length);
    EXPECT_FALSE(P::LinearMeasuredPiece(ies).lengthSide);
    ies.width = ies.length = 0;
    EXPECT_FALSE(P::LinearMeasuredPiece(ies).declared);
    ies.unitsType = 1;
    ies.length = 1.0;
    EXPECT_DOUBLE_EQ(P::LinearMeasuredPiece(ies).length, 0.3048);
}

// A strip with a 0.02 m wide opening of the given length, lit from a single C plane with 100, 50
// and 0 cd at 0°, 90° and 180°.
S::Luminaire Strip(double openingLength) {
    S::Luminaire l;
    l.name = "lum_ABCDEF01";
    l.photometry.unitsType = 2;
    l.photometry.width = 0.02;
    l.photometry.length = openingLength;
    l.photometry.verticalAngles = {0, 90, 180};
    l.photometry.horizontalAngles = {0};
    l.photometry.candela = {{100, 50, 0}};
    return l;
}

// The straight 1.2 m part splits into 0.5, 0.5 and 0.2 m pieces. Each 0.15 m chord is shorter than
// the 0.5 m measured piece, so it becomes one piece, giving 3 + 12. Each lengthFactor is a piece's
// length over 0.5 m.
TEST(LinearPiecesTest, ThreeMetreStripAlongALineAndAnArcKeepsItsFluxAndFollowsThePath) {
    // 1.2 m straight, then a quarter circle of radius 1.146 m (1.8 m long) flattened into 12 chords.
    std::vector<S::Point2D> path = {{0, 0}, {1.2, 0}};
    const double radius = 1.8 / (std::numbers::pi / 2);
    for (int i = 1; i <= 12; ++i) {
        const double a = std::numbers::pi / 2 * i / 12;
        path.push_back({1.2 + radius * std::sin(a), radius * (1 - std::cos(a))});
    }
    const S::Luminaire strip = Strip(0.5);
    P::LinearParameters parameters;
    parameters.path = path;
    const auto pieces = P::SplitLinearLuminaire(strip, path, parameters);
    const double length = P::PolylineLength(path);
    EXPECT_NEAR(length, 3.0, 0.01);
    double share = 0;
    for (const S::Luminaire& piece : pieces)
        share += piece.lengthFactor;
    // Flux scales with lengthFactor: the pieces give the strip's flux per measured piece times its length.
    EXPECT_NEAR(share * 0.5, length, 1e-9);
    ASSERT_EQ(pieces.size(), 3u + 12u);
    for (const S::Luminaire& piece : pieces) {
        // Aimed along the path: C0 along the chord the piece lies on, light straight down.
        const double a = piece.settings.c0Rotation * std::numbers::pi / 180;
        const double cx = piece.settings.centerX, cy = piece.settings.centerY;
        EXPECT_DOUBLE_EQ(piece.settings.tiltAngle, 0.0);
        EXPECT_DOUBLE_EQ(piece.settings.tiltDirection, piece.settings.c0Rotation);
        if (cx < 1.2) {
            EXPECT_NEAR(a, 0.0, 1e-12);
        } else {
            // The arc's centre is at (1.2, radius), so this angle is the tangent direction at the
            // point of the arc nearest the piece. The tolerance allows one chord's turn of π/24.
            const double centreAngle = std::atan2(cx - 1.2, radius - cy); // angle along the arc at the centre
            EXPECT_NEAR(a, centreAngle, std::numbers::pi / 24 + 1e-9);
        }
    }
    // The pieces are named after the strip with a 1-based index suffix, so the fifteenth and last
    // piece ends in _p15.
    EXPECT_EQ(pieces.back().name, "lum_ABCDEF01_p15");
}

// A side mounting with light to the right moves the pieces half the 0.02 m width towards −y,
// raises them by 0.005 m, and tilts them 30° towards −90. A cove mounting turns them up at 180°
// and raises them by 0.01 m. An opening wider than it is long turns C0 by −90°. A zero-length path
// yields no pieces.
TEST(LinearPiecesTest, MountingsMoveAndAimThePieces) {
    const std::vector<S::Point2D> path = {{0, 0}, {2.35, 0}};
    P::LinearParameters side;
    side.mounting = 2;
    side.lightLeft = false;
    side.tilt = 30;
    const auto right = P::SplitLinearLuminaire(Strip(1.0), path, side);
    ASSERT_EQ(right.size(), 3u);
    EXPECT_NEAR(right[2].settings.centerX, 2.175, 1e-12);
    EXPECT_NEAR(right[0].settings.centerY, -0.01, 1e-12);
    EXPECT_NEAR(right[0].settings.centerZ, 0.005, 1e-12);
    EXPECT_DOUBLE_EQ(right[0].settings.tiltDirection, -90);
    EXPECT_DOUBLE_EQ(right[0].settings.tiltAngle, 30);
    EXPECT_NEAR(right[2].lengthFactor, 0.35, 1e-12);
    P::LinearParameters cove;
    cove.mounting = 1;
    const auto up = P::SplitLinearLuminaire(Strip(1.0), path, cove);
    EXPECT_DOUBLE_EQ(up[0].settings.tiltAngle, 180);
    EXPECT_DOUBLE_EQ(up[0].settings.centerZ, 0.01);
    S::Luminaire wide = Strip(0.02);
    wide.photometry.width = 1.0;
    EXPECT_DOUBLE_EQ(P::SplitLinearLuminaire(wide, path, {})[0].settings.c0Rotation, -90);
    EXPECT_TRUE(P::SplitLinearLuminaire(wide, {{1, 1}, {1, 1}}, {}).empty());
}

} // namespace

namespace {

// Over 4 m, 5 mm pieces give 800 pieces centred from 0.0025 to 3.9975, and together they still
// carry the whole strip's flux.
TEST(LinearPiecesTest, StripWhoseOpeningIsBelowOneCentimetreStillLightsItsWholeLength) {
    // An opening of 5 mm: every piece is shorter than the 1 cm minimum, which must not drop them all.
    const std::vector<S::Point2D> path = {{0, 0}, {4, 0}};
    S::Luminaire strip = Strip(0.005);
    strip.photometry.width = 0.003;
    const auto pieces = P::SplitLinearLuminaire(strip, path, {});
    ASSERT_EQ(pieces.size(), 800u);
    double share = 0;
    for (const S::Luminaire& piece : pieces)
        share += piece.lengthFactor;
    EXPECT_NEAR(share * 0.005, 4.0, 1e-9);
    EXPECT_NEAR(pieces.front().settings.centerX, 0.0025, 1e-12);
    EXPECT_NEAR(pieces.back().settings.centerX, 3.9975, 1e-9);
}

// The count must match the size of the resampling for every spacing. This includes a single point,
// repeated points and segments shorter than the 0.01 minimum.
TEST(LinearPiecesTest, PieceCountIsTheResamplingsWithoutMakingThePieces) {
    const std::vector<std::vector<S::Point2D>> paths = {
        {{0, 0}, {2.35, 0}},
        {{0, 0}, {2.005, 0}},
        {{0, 0}, {3, 0}},
        {{0, 0}, {1, 0}, {1, 0}, {1, 0.3}, {1.004, 0.3}, {1.004, 2.2}},
        {{0, 0}, {0.7, 0.7}, {0.7, 0.71}, {2, 0.71}},
        {{0, 0}},
    };
    for (const double spacing : {1.0, 0.5, 0.3048, 0.1, 0.005}) {
        for (std::size_t i = 0; i < paths.size(); ++i)
            EXPECT_EQ(P::CountPolylinePieces(paths[i], spacing, 0.01),
                      P::ResamplePolyline(paths[i], spacing, 0.01).size())
                << "path " << i << ", spacing " << spacing;
    }
    // A path of 100 km counts in no time and no memory.
    EXPECT_EQ(P::CountPolylinePieces({{0, 0}, {1e5, 0}}, 0.34, 0.01), 294118u);
    EXPECT_GT(P::CountPolylinePieces({{0, 0}, {1e300, 0}, {-1e300, 0}}, 0.001, 0.01), P::kMaximumLinearPieces);
}

} // namespace
