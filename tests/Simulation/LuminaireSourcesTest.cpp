// Which luminaires reach Radiance summed into one light source, and the photometry of a sum.

#include "Simulation/LuminaireSources.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "Photometry/IesPhotometry.hpp"
#include "Photometry/Orientation.hpp"
#include "Simulation/LinearPieces.hpp"
#include "Simulation/LuminairePlacement.hpp"
#include "Support/Files.hpp"

namespace {

using namespace Kandelor::Simulation;
namespace P = Kandelor::Photometry;

constexpr double kPi = 3.141592653589793;

P::IesPhotometry Read(const std::string& name) {
    P::IesPhotometry p;
    EXPECT_TRUE(P::ReadIesText(TestSupport::ReadFile(SOLVANE_TESTDATA_DIR "/ies-external/" + name), p).ok) << name;
    return p;
}

// A downlight of a square opening of `side` metres at (x, y, 2.8), its intensity falling as a cosine.
Luminaire Downlight(const std::string& name, double x, double y, double side = 0.2) {
    Luminaire l;
    l.name = name;
    l.guidText = name;
    l.x = x;
    l.y = y;
    l.z = 2.8;
    l.photometry.unitsType = 2;
    l.photometry.width = side;
    l.photometry.length = side;
    l.photometry.verticalAngles = {0, 30, 60, 90};
    l.photometry.horizontalAngles = {0};
    l.photometry.candela = {{1000, 866, 500, 0}};
    return l;
}

// The intensity a luminaire sends along a direction of the model, as its placement turns it: its rotation and mirror
// undone, then its settings' axes.
double IntensityTowards(const Luminaire& l, const P::Vector3& d) {
    const double c = std::cos(-l.rotation), s = std::sin(-l.rotation);
    P::Vector3 local{d.x * c - d.y * s, d.x * s + d.y * c, d.z};
    if (l.mirrored)
        local.x = -local.x;
    double gamma = 0.0, cAngle = 0.0;
    P::DirectionToAngles(P::OrientationMatrix(l.settings), local, gamma, cAngle);
    return P::IntensityAt(PiecePhotometry(l), gamma, cAngle) * l.settings.maintenanceFactor * l.dimming *
           l.photometry.ballastFactor;
}

TEST(LuminaireSources, OpeningsOverlapWhenTheyShareAVolumeNotWhenTheyTouch) {
    const Luminaire a = Downlight("a", 0.0, 0.0);
    const auto at = [](Luminaire l, double dx, double dz) {
        l.x += dx;
        l.z += dz;
        return l;
    };
    Luminaire turned = a;
    turned.rotation = kPi / 4;
    Luminaire up = a;
    up.settings.tiltAngle = 180.0;
    Luminaire wallWasher = a;
    wallWasher.settings.tiltAngle = 90.0;
    const struct {
        const char* what;
        Luminaire other;
        bool overlap;
    } cases[] = {
        {"at one point", a, true},
        {"10 cm apart", at(a, 0.1, 0.0), true},
        {"19 cm apart: 1 cm of their 20 cm openings shared", at(a, 0.19, 0.0), true},
        {"20 cm apart: edge to edge", at(a, 0.2, 0.0), false},
        {"30 cm apart", at(a, 0.3, 0.0), false},
        {"5 mm above", at(a, 0.0, 0.005), true},
        {"2 cm above", at(a, 0.0, 0.02), false},
        {"turned 45 degrees", turned, true},
        {"aimed up at one point", up, true},
        {"aimed sideways at one point", wallWasher, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OpeningsOverlap(LuminaireOpening(a), LuminaireOpening(c.other)), c.overlap) << c.what;
}

TEST(LuminaireSources, TheOpeningIsWhereIes2radsSurfaceIsPlaced) {
    // ies2rad lays the length along x and the width along y; the run lowers the result by half its height and
    // 0.5 mm, turns it by the settings' axes, then places it.
    Luminaire l = Downlight("a", 2.0, 3.0);
    l.photometry.length = 0.6;
    l.photometry.width = 0.2;
    l.photometry.height = 0.1;
    l.settings.centerZ = -0.05;
    l.rotation = kPi / 2;
    const OpeningBox box = LuminaireOpening(l);
    EXPECT_NEAR(box.centre.x, 2.0, 1e-12);
    EXPECT_NEAR(box.centre.y, 3.0, 1e-12);
    EXPECT_NEAR(box.centre.z, 2.8 - 0.05 - 0.05 - 0.0005, 1e-12);
    EXPECT_NEAR(box.half[0], 0.3, 1e-12);
    EXPECT_NEAR(box.half[1], 0.1, 1e-12);
    EXPECT_NEAR(box.half[2], 0.05, 1e-12);
    EXPECT_NEAR(box.axes[0].y, 1.0, 1e-12); // the length turned onto y
    EXPECT_NEAR(box.axes[1].x, -1.0, 1e-12);
}

TEST(LuminaireSources, EqualLuminairesAtOnePointBecomeOneSourceWithTheirLightsSummed) {
    Scene scene;
    scene.luminaires = {Downlight("a", 0.0, 0.0), Downlight("b", 0.0, 0.0), Downlight("c", 0.0, 0.0),
                        Downlight("alone", 3.0, 0.0)};
    scene.luminaires[1].dimming = 0.5;
    scene.luminaires[2].settings.maintenanceFactor = 0.7;
    const LightSources plan = PlanLightSources(scene);
    ASSERT_EQ(plan.sources.size(), 2u);
    EXPECT_EQ(plan.sources[0].name, "alone");
    EXPECT_EQ(plan.sources[1].name, "a");
    // ies2rad scales the conversion by maintenance factor times dimming: their sum is the three lights exactly.
    EXPECT_NEAR(plan.sources[1].settings.maintenanceFactor * plan.sources[1].dimming, 0.8 + 0.4 + 0.7, 1e-12);
    EXPECT_EQ(plan.sources[1].photometry.candela, scene.luminaires[0].photometry.candela);
    EXPECT_EQ(plan.ofLuminaire, (std::vector<std::vector<std::size_t>>{{1}, {1}, {1}, {0}}));
    ASSERT_EQ(plan.summed.size(), 1u);
    EXPECT_EQ(plan.summed[0], (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(plan.unsummed.empty());
    const std::vector<std::string> lines = LightSourceLines(plan);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0],
              "luminarias sobrepostas: 3 luminaria(s) cujas aberturas se cobrem somadas em 1 fonte(s) de "
              "luz, cada uma com a luz de todas as suas (o Radiance nao soma fontes que se cobrem): a + b + c");
    EXPECT_EQ(plan.openings.size(), 2u);

    // Apart, every luminaire is its own source as it is, and nothing is said.
    scene.luminaires[1].x = 1.0;
    scene.luminaires[2].x = 2.0;
    const LightSources apart = PlanLightSources(scene);
    ASSERT_EQ(apart.sources.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(apart.sources[i].name, scene.luminaires[i].name);
    EXPECT_TRUE(LightSourceLines(apart).empty());
}

TEST(LuminaireSources, TheCopiesOfAnArrayAreSummedWhereTheyOverlap) {
    Scene scene;
    Luminaire row = Downlight("fila", 0.0, 0.0);
    row.arrayCountX = 3;
    row.arraySpacingX = 1.0;
    Luminaire stack = Downlight("pilha", 5.0, 0.0);
    stack.arrayCountY = 4; // four copies at one point
    scene.luminaires = {row, stack, Downlight("sobre", 1.0, 0.0)};
    const LightSources plan = PlanLightSources(scene);
    // The row's second copy shares its place with "sobre": the row is placed copy by copy, those two summed.
    ASSERT_EQ(plan.summed.size(), 2u);
    EXPECT_EQ(plan.summed[0], (std::vector<std::string>{"fila[2,1]", "sobre"}));
    EXPECT_EQ(plan.summed[1], (std::vector<std::string>{"pilha[1,1]", "pilha[1,2]", "pilha[1,3]", "pilha[1,4]"}));
    ASSERT_EQ(plan.sources.size(), 4u);
    EXPECT_NEAR(plan.sources[0].x, 0.0, 1e-12);
    EXPECT_NEAR(plan.sources[1].x, 2.0, 1e-12);
    EXPECT_EQ(plan.sources[0].arrayCountX, 1);
    EXPECT_NEAR(plan.sources[2].x, 1.0, 1e-12); // the sum of a copy and "sobre"
    EXPECT_NEAR(plan.sources[2].settings.maintenanceFactor, 1.6, 1e-12);
    EXPECT_NEAR(plan.sources[3].settings.maintenanceFactor, 3.2, 1e-12);
    EXPECT_EQ(plan.ofLuminaire, (std::vector<std::vector<std::size_t>>{{0, 1, 2}, {3}, {2}}));
    EXPECT_EQ(plan.openings.size(), 4u);
}

TEST(LuminaireSources, PiecesOfOneStripAreNeverSummedAndTwoEqualStripsArePieceByPiece) {
    // An L of two 1.5 m legs in pieces of 1 m: pieces abut end to end and overlap at the corner.
    Luminaire strip = Downlight("fita", 0.0, 0.0);
    strip.photometry.width = 0.02;
    strip.photometry.length = 1.0;
    P::LinearParameters parameters;
    parameters.path = {{0, 0}, {1.5, 0}, {1.5, 1.5}};
    std::vector<Luminaire> pieces = P::SplitLinearLuminaire(strip, parameters.path, parameters);
    ASSERT_EQ(pieces.size(), 4u);
    for (Luminaire& piece : pieces)
        piece.guidText = "fita";
    Scene scene;
    scene.luminaires = pieces;
    const LightSources alone = PlanLightSources(scene);
    EXPECT_EQ(alone.sources.size(), 4u);
    EXPECT_TRUE(alone.summed.empty());
    EXPECT_TRUE(alone.unsummed.empty()) << LightSourceLines(alone).front();

    // The same strip pasted over itself: each piece summed with its copy, never two pieces of one strip together.
    for (Luminaire piece : pieces) {
        piece.guidText = "copia";
        piece.name = "copia" + piece.name.substr(piece.name.find("_p"));
        scene.luminaires.push_back(piece);
    }
    const LightSources twice = PlanLightSources(scene);
    ASSERT_EQ(twice.summed.size(), 4u) << LightSourceLines(twice).front();
    for (std::size_t k = 0; k < 4; ++k) {
        const std::string n = std::to_string(k + 1);
        EXPECT_EQ(twice.summed[k], (std::vector<std::string>{"fita_p" + n, "copia_p" + n}));
        EXPECT_EQ(twice.ofLuminaire[k], twice.ofLuminaire[k + 4]);
    }
    EXPECT_TRUE(twice.unsummed.empty());
    ASSERT_EQ(twice.sources.size(), 4u);
    EXPECT_NEAR(twice.sources[3].lengthFactor, 0.5, 1e-12);
    EXPECT_NEAR(twice.sources[3].settings.maintenanceFactor, 1.6, 1e-12);
}

TEST(LuminaireSources, OverlapsThatCannotBeSummedAreNamed) {
    Scene scene;
    Luminaire typeB = Downlight("tipoB", 0.0, 0.0);
    typeB.photometry.photometricType = 2;
    Luminaire tilted = Downlight("tilt", 0.0, 0.0);
    tilted.photometry.tiltMode = 1;
    tilted.photometry.tiltAngles = {0, 90};
    tilted.photometry.tiltFactors = {1, 0.5};
    // Two strips crossing: a box over both would light the whole square between their arms.
    Luminaire along = Downlight("x", 5.0, 0.0);
    along.photometry.width = 0.02;
    along.photometry.length = 1.0;
    Luminaire across = along;
    across.name = "y";
    across.rotation = kPi / 2;
    // A downlight set in a luminous ceiling 0.8 m from its middle: one source would move its light there. At the
    // middle of a 60 cm panel it is summed.
    Luminaire ceiling = Downlight("forro", 10.0, 0.0, 2.0);
    Luminaire panel = Downlight("painel", 20.0, 0.0, 0.6);
    panel.photometry = ceiling.photometry = Read("cu-1.ies");
    panel.photometry.unitsType = ceiling.photometry.unitsType = 2;
    panel.photometry.width = panel.photometry.length = 0.6;
    panel.photometry.height = 0.05;
    ceiling.photometry.height = 0.0;
    ceiling.photometry.width = ceiling.photometry.length = 2.0;
    scene.luminaires = {typeB, Downlight("c1", 0.05, 0.0), tilted, along, across, ceiling, Downlight("d1", 10.8, 0.0),
                        panel, Downlight("d2", 20.0, 0.0)};
    scene.luminaires[2].x = 0.05;
    const LightSources plan = PlanLightSources(scene);
    ASSERT_EQ(plan.summed.size(), 1u);
    EXPECT_EQ(plan.summed[0], (std::vector<std::string>{"painel", "d2"}));
    ASSERT_EQ(plan.unsummed.size(), 3u);
    EXPECT_EQ(plan.unsummed[0], (std::vector<std::string>{"tipoB", "c1", "tilt"}));
    EXPECT_EQ(plan.unsummed[1], (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(plan.unsummed[2], (std::vector<std::string>{"forro", "d1"}));
    EXPECT_EQ(plan.sources.size(), 8u);
    const std::vector<std::string> lines = LightSourceLines(plan);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1],
              "luminarias sobrepostas que o calculo nao soma (fotometria tipo A ou B ou com TILT, ou aberturas "
              "que uma fonte so nao representa): a luz que uma encobre da outra fica fora do calculo: tipoB "
              "+ c1 + tilt; x + y; forro + d1");
}

// One light as Radiance gets it: a source, or one copy of its array, with its opening.
struct PlacedLight {
    Luminaire light;
    OpeningBox opening;
};

std::vector<PlacedLight> PlacedLights(const LightSources& plan) {
    std::vector<PlacedLight> out;
    for (const Luminaire& s : plan.sources) {
        for (std::int32_t a = 0; a < s.arrayCountX; ++a) {
            for (std::int32_t b = 0; b < s.arrayCountY; ++b) {
                Luminaire copy = s;
                copy.x += a * s.arraySpacingX;
                copy.y += b * s.arraySpacingY;
                copy.arrayCountX = copy.arrayCountY = 1;
                out.push_back({copy, LuminaireOpening(copy)});
            }
        }
    }
    return out;
}

bool SameOpening(const OpeningBox& a, const OpeningBox& b) {
    const auto near = [](const Point3D& p, const Point3D& q) {
        return std::abs(p.x - q.x) < 1e-9 && std::abs(p.y - q.y) < 1e-9 && std::abs(p.z - q.z) < 1e-9;
    };
    for (int i = 0; i < 3; ++i) {
        if (!near(a.axes[i], b.axes[i]) || std::abs(a.half[i] - b.half[i]) > 1e-9)
            return false;
    }
    return near(a.centre, b.centre);
}

// The luminaires pasted over themselves: copies under other names and GUIDs, the same in every other way.
std::vector<Luminaire> PastedOverThemselves(const std::vector<Luminaire>& luminaires) {
    std::vector<Luminaire> out = luminaires;
    for (Luminaire copy : luminaires) {
        copy.name += "c";
        copy.guidText += "c";
        out.push_back(copy);
    }
    return out;
}

// Downlights of 20 cm openings 19 cm apart, their openings overlapping by 1 cm: ten along x from the origin, nine
// along y.
std::vector<Luminaire> OverlappingL() {
    std::vector<Luminaire> l;
    for (int k = 0; k < 19; ++k) {
        const double along = 0.19 * (k < 10 ? k : k - 9);
        l.push_back(Downlight("L" + std::to_string(k + 1), k < 10 ? along : 0.0, k < 10 ? 0.0 : along));
    }
    return l;
}

TEST(LuminaireSources, LuminairesPastedOverThemselvesReachRadianceAsTheSameLightsWithTwiceTheLight) {
    // Whatever happens to the group they belong to, exact copies sum into one conversion: the pasted scene is the same
    // lights, opening for opening, each with twice the light, and every copy's light has a source.
    std::vector<Luminaire> typeB;
    for (int k = 0; k < 3; ++k) {
        typeB.push_back(Downlight("B" + std::to_string(k + 1), 0.1 * k, 0.0));
        typeB.back().photometry = Read("flood-typeB-1.ies");
    }
    Luminaire array = typeB[0];
    array.name = array.guidText = "fila";
    array.arrayCountX = 3;
    array.arraySpacingX = 0.1;
    Luminaire summable = Downlight("soma", 0.0, 0.0);
    summable.arrayCountX = 3;
    summable.arraySpacingX = 0.19;
    Luminaire strip = Downlight("fita", 0.0, 0.0);
    strip.photometry.width = 0.02;
    strip.photometry.length = 1.0;
    P::LinearParameters parameters;
    parameters.path = {{0, 0}, {1.5, 0}, {1.5, 1.5}};
    std::vector<Luminaire> pieces = P::SplitLinearLuminaire(strip, parameters.path, parameters);
    const struct {
        const char* what;
        std::vector<Luminaire> luminaires;
        std::size_t unsummedGroups; // of the luminaires alone, and pasted
    } cases[] = {
        {"an L of 19 downlights overlapping by 1 cm, too spread to be one source", OverlappingL(), 1},
        {"three type B luminaires 10 cm apart, not summed by tables", typeB, 1},
        {"an array of three type B luminaires 10 cm apart", {array}, 1},
        {"an array of three downlights overlapping by 1 cm, summed by a table", {summable}, 0},
        {"an L-shaped strip in pieces", pieces, 0},
    };
    for (const auto& c : cases) {
        Scene scene;
        scene.luminaires = c.luminaires;
        const LightSources alone = PlanLightSources(scene);
        scene.luminaires = PastedOverThemselves(c.luminaires);
        const LightSources twice = PlanLightSources(scene);
        EXPECT_EQ(alone.unsummed.size(), c.unsummedGroups) << c.what;
        EXPECT_EQ(twice.unsummed, alone.unsummed) << c.what;

        const std::vector<PlacedLight> one = PlacedLights(alone), two = PlacedLights(twice);
        if (two.size() != one.size()) {
            ADD_FAILURE() << c.what << ": " << two.size() << " lights pasted, " << one.size() << " alone";
            continue;
        }
        std::vector<bool> matched(two.size(), false);
        for (const PlacedLight& o : one) {
            std::size_t t = 0;
            while (t < two.size() && (matched[t] || !SameOpening(two[t].opening, o.opening)))
                ++t;
            if (t == two.size()) {
                ADD_FAILURE() << c.what << ": no light pasted over " << o.light.name;
                continue;
            }
            matched[t] = true;
            for (const P::Vector3& d : std::vector<P::Vector3>{{0, 0, -1}, {0.6, 0, -0.8}, {0, -0.8, -0.6}, {1, 0, 0}})
                EXPECT_NEAR(IntensityTowards(two[t].light, d), 2.0 * IntensityTowards(o.light, d),
                            1e-5 * IntensityTowards(o.light, d) + 1e-9)
                    << c.what << ", " << o.light.name << " towards " << d.x << " " << d.y << " " << d.z;
        }
        // Each copy is carried by its original's sources.
        const std::size_t n = c.luminaires.size();
        for (std::size_t i = 0; i < n; ++i)
            EXPECT_EQ(twice.ofLuminaire[n + i], twice.ofLuminaire[i]) << c.what << ", " << c.luminaires[i].name;
    }
}

TEST(LuminaireSources, TheLOfOverlappingDownlightsPastedOverItselfIsNamedCopyByCopyAndAsOneOverlap) {
    Scene scene;
    scene.luminaires = PastedOverThemselves(OverlappingL());
    const LightSources plan = PlanLightSources(scene);
    ASSERT_EQ(plan.summed.size(), 19u);
    for (std::size_t k = 0; k < 19; ++k) {
        const std::string name = "L" + std::to_string(k + 1);
        EXPECT_EQ(plan.summed[k], (std::vector<std::string>{name, name + "c"}));
    }
    EXPECT_EQ(plan.summedLuminaires, 38u);
    ASSERT_EQ(plan.sources.size(), 19u);
    for (std::size_t k = 0; k < 19; ++k) {
        const Luminaire& s = plan.sources[k];
        EXPECT_NEAR(s.x, scene.luminaires[k].x, 1e-12) << k;
        EXPECT_NEAR(s.y, scene.luminaires[k].y, 1e-12) << k;
        EXPECT_NEAR(s.z, 2.8, 1e-12) << k;
        EXPECT_NEAR(s.settings.maintenanceFactor * s.dimming, 1.6, 1e-12) << k;
        EXPECT_EQ(s.photometry.candela, scene.luminaires[k].photometry.candela) << k;
    }
    ASSERT_EQ(plan.unsummed.size(), 1u);
    EXPECT_EQ(plan.unsummed[0].size(), 19u);
    EXPECT_EQ(plan.unsummed[0].front(), "L1");
    const std::vector<std::string> lines = LightSourceLines(plan);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0],
              "luminarias sobrepostas: 38 luminaria(s) cujas aberturas se cobrem somadas em 19 fonte(s) de "
              "luz, cada uma com a luz de todas as suas (o Radiance nao soma fontes que se cobrem): L1 + L1c; "
              "L2 + L2c; L3 + L3c; L4 + L4c; L5 + L5c; L6 + L6c; e mais 13 grupo(s)");
    EXPECT_EQ(lines[1],
              "luminarias sobrepostas que o calculo nao soma (fotometria tipo A ou B ou com TILT, ou aberturas "
              "que uma fonte so nao representa): a luz que uma encobre da outra fica fora do calculo: L1 + L2 "
              "+ L3 + L4 + L5 + L6 + L7 + L8 e mais 11");
}

TEST(LuminaireSources, StripsOverlappingWherePiecesOfOneWouldJoinAreNamed) {
    // A straight strip of three 1 m pieces duplicated 10 cm along: each piece is summed with its copy, and each copy
    // runs 10 cm into the next piece, whose sum would join two pieces of one strip.
    Luminaire strip = Downlight("fita", 0.0, 0.0);
    strip.photometry.width = 0.02;
    strip.photometry.length = 1.0;
    P::LinearParameters parameters;
    parameters.path = {{0, 0}, {3, 0}};
    Scene scene;
    scene.luminaires = P::SplitLinearLuminaire(strip, parameters.path, parameters);
    ASSERT_EQ(scene.luminaires.size(), 3u);
    for (Luminaire piece : std::vector<Luminaire>(scene.luminaires)) {
        piece.name = "copia" + piece.name.substr(piece.name.find("_p"));
        piece.guidText = "copia";
        piece.x += 0.1;
        scene.luminaires.push_back(piece);
    }
    const LightSources plan = PlanLightSources(scene);
    ASSERT_EQ(plan.summed.size(), 3u);
    EXPECT_EQ(plan.summed[0], (std::vector<std::string>{"fita_p1", "copia_p1"}));
    EXPECT_EQ(plan.unsummed, (std::vector<std::vector<std::string>>{{"fita_p2", "copia_p1"}, {"fita_p3", "copia_p2"}}));
    const std::vector<std::string> lines = LightSourceLines(plan);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1],
              "luminarias sobrepostas que o calculo nao soma (fotometria tipo A ou B ou com TILT, ou aberturas "
              "que uma fonte so nao representa): a luz que uma encobre da outra fica fora do calculo: fita_p2 "
              "+ copia_p1; fita_p3 + copia_p2");
}

// The intensity of a summed source and the sum of its luminaires' along many directions of the model, the largest
// difference as a share of the sum's peak.
double LargestDifference(const Luminaire& sum, const std::vector<Luminaire>& members, double& peak) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    double worst = 0.0;
    peak = 0.0;
    for (int k = 0; k < 6000; ++k) {
        P::Vector3 d{unit(random), unit(random), unit(random)};
        const double length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        if (length > 1.0 || length < 1e-3)
            continue;
        d = {d.x / length, d.y / length, d.z / length};
        double exact = 0.0;
        for (const Luminaire& m : members)
            exact += IntensityTowards(m, d);
        peak = std::max(peak, exact);
        worst = std::max(worst, std::abs(IntensityTowards(sum, d) - exact));
    }
    return worst / peak;
}

TEST(LuminaireSources, ASumInSharedAxesIsExactAndInTheScenesAxesWithinAPerCent) {
    // Two measured photometries at one point in the same axes (turned and tilted alike): their tables' angles
    // together hold the sum exactly, at every direction between them too.
    Luminaire a = Downlight("a", 1.0, 2.0);
    a.photometry = Read("cu-1.ies");
    a.settings.tiltAngle = 20.0;
    a.settings.tiltDirection = 45.0;
    a.settings.c0Rotation = 10.0;
    a.rotation = 0.3;
    Luminaire b = a;
    b.name = "b";
    b.photometry = Read("cu-3.ies");
    b.photometry.ballastFactor = 0.9;
    b.dimming = 0.6;
    Scene scene;
    scene.luminaires = {a, b};
    LightSources plan = PlanLightSources(scene);
    ASSERT_EQ(plan.summed.size(), 1u);
    ASSERT_EQ(plan.sources.size(), 1u);
    double peak = 0.0;
    EXPECT_LT(LargestDifference(plan.sources[0], scene.luminaires, peak), 1e-5);
    EXPECT_GT(peak, 1000.0);
    const double flux = P::TotalLuminousFlux(plan.sources[0].photometry);
    const double fluxes =
        P::TotalLuminousFlux(a.photometry) * 0.8 + P::TotalLuminousFlux(b.photometry) * 0.8 * 0.6 * 0.9;
    EXPECT_NEAR(flux, fluxes, 1e-3 * fluxes);
    // Placed where the two are, its opening holding both.
    const OpeningBox sum = LuminaireOpening(plan.sources[0]);
    const OpeningBox own = LuminaireOpening(a);
    EXPECT_NEAR(sum.centre.x, own.centre.x, 1e-9);
    EXPECT_NEAR(sum.centre.y, own.centre.y, 1e-9);
    EXPECT_NEAR(sum.centre.z, own.centre.z, 1e-9);

    // In other axes (one mirrored, one aimed another way, a third aimed up): a table every degree of the scene's
    // axes, within 1 % of the peak everywhere (0.35 % found).
    scene.luminaires[1].mirrored = true;
    scene.luminaires[1].settings.c0Rotation = 75.0;
    Luminaire up = a;
    up.name = "up";
    up.photometry = Read("pv95-rectangular_opening.ies");
    up.settings.tiltAngle = 180.0;
    scene.luminaires.push_back(up);
    plan = PlanLightSources(scene);
    ASSERT_EQ(plan.sources.size(), 1u);
    EXPECT_EQ(plan.sources[0].photometry.horizontalAngles.size(), 361u);
    EXPECT_LT(LargestDifference(plan.sources[0], scene.luminaires, peak), 0.01);
    const double all = fluxes + P::TotalLuminousFlux(up.photometry) * 0.8;
    EXPECT_NEAR(P::TotalLuminousFlux(plan.sources[0].photometry), all, 0.005 * all);
}

// The light a list of lights gives at a point, each a point source at the middle of its opening (every copy of an
// array apart): its intensity towards the point over the distance squared.
double LightAt(const std::vector<Luminaire>& lights, const Point3D& at) {
    double sum = 0.0;
    for (const PlacedLight& l : PlacedLights({.sources = lights})) {
        const Point3D& o = l.opening.centre;
        const P::Vector3 d{at.x - o.x, at.y - o.y, at.z - o.z};
        const double r2 = d.x * d.x + d.y * d.y + d.z * d.z;
        const double r = std::sqrt(r2);
        sum += IntensityTowards(l.light, {d.x / r, d.y / r, d.z / r}) / r2;
    }
    return sum;
}

TEST(LuminaireSources, EqualLuminairesApartInOneCoordinateOrAxisEachGiveTheirLightFromTheirOwnPlace) {
    // A part lighting down and up, more along its C0 plane than across it, at (0, 0, 2.8); each case places its equal
    // under another name one coordinate or axis off: a pendant 1 m under it, one 1 m along x or y, one turned a
    // quarter about the vertical at its very point, one aimed up there.
    Luminaire ceiling = Downlight("teto", 0.0, 0.0);
    ceiling.photometry.verticalAngles = {0, 30, 60, 90, 120, 150, 180};
    ceiling.photometry.horizontalAngles = {0, 90, 180, 270, 360};
    const std::vector<double> along{1000, 1200, 900, 0, 150, 260, 300}, across{1000, 500, 200, 0, 100, 200, 300};
    ceiling.photometry.candela = {along, across, along, across, along};
    const auto moved = [&](double dx, double dy, double dz) {
        Luminaire l = ceiling;
        l.name = l.guidText = "outra";
        l.x += dx;
        l.y += dy;
        l.z += dz;
        return l;
    };
    Luminaire turned = moved(0, 0, 0);
    turned.rotation = kPi / 2;
    Luminaire up = moved(0, 0, 0);
    up.settings.tiltAngle = 180.0;
    const struct {
        const char* what;
        Luminaire other;
        std::size_t sources;
        double bound; // of each point's light, as a share of the luminaires' own
    } cases[] = {
        // Apart, each is its own source: exactly their light.
        {"a pendant 1 m under it", moved(0, 0, -1.0), 2, 1e-9},
        {"1 m along x", moved(1.0, 0, 0), 2, 1e-9},
        {"1 m along y", moved(0, 1.0, 0), 2, 1e-9},
        // At one point in other axes: one source tabled every degree (0.05 % found).
        {"turned a quarter at its point", turned, 1, 0.005},
        {"aimed up at its point", up, 1, 0.005},
    };
    // Right under each place and beside it on the work plane, and on a ceiling 1.2 m above the upper one.
    const std::vector<Point3D> points{{0, 0, 0.75},  {0.4, 0, 0.75}, {1, 0, 0.75},    {0, 1, 0.75},
                                      {0.3, 0, 1.3}, {0, 0, 4.0},    {0.5, 0.2, 4.0}, {1, 0.1, 4.0}};
    for (const auto& c : cases) {
        Scene scene;
        scene.luminaires = {ceiling, c.other};
        const LightSources plan = PlanLightSources(scene);
        EXPECT_EQ(plan.sources.size(), c.sources) << c.what;
        for (const Point3D& p : points) {
            const double own = LightAt(scene.luminaires, p);
            EXPECT_NEAR(LightAt(plan.sources, p), own, c.bound * own + 1e-9)
                << c.what << ", at " << p.x << " " << p.y << " " << p.z;
        }
    }
}

} // namespace
