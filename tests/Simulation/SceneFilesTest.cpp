#include "Simulation/SceneFiles.hpp"

#include <gtest/gtest.h>

#include "Simulation/LuminairePlacement.hpp"
#include "Simulation/LuminaireSources.hpp"
#include "Simulation/RadianceOutput.hpp"
#include "Simulation/SceneBuilders.hpp"
#include "Simulation/ToolInvocation.hpp"

using namespace Kandelor;
using namespace Kandelor::Simulation;

TEST(SceneFiles, NumberAndNameTexts) {
    EXPECT_EQ(Radiance::FormatNumber(-0.0000001, 6), "0.000000");
    EXPECT_EQ(Radiance::FormatNumber(-0.00001, 4), "-0.0000");
    EXPECT_EQ(Radiance::FormatNumber(2.5, 6), "2.500000");
    EXPECT_EQ(Radiance::FormatNumber(-0.4, 0), "0");
    EXPECT_EQ(Radiance::FormatNumber(1e300, 6).size(), 301u + 7u);
    EXPECT_EQ(Radiance::SanitizeName("Sala 1"), "Sala_1");
    EXPECT_EQ(Radiance::SanitizeName("Vidro\xC3\xA7o"), "Vidro__o");
    EXPECT_EQ(Radiance::SanitizeName(""), "x");
}

TEST(SceneFiles, MaterialsAndGeometry) {
    Scene scene;
    scene.materials.push_back({.name = "Parede", .r = 0.5, .g = 0.5, .b = 0.5});
    scene.materials.push_back({.name = "Vidro",
                               .r = 0.8,
                               .g = 0.8,
                               .b = 0.8,
                               .glass = true,
                               .frontReflectance = 0.2,
                               .backReflectance = 0.08});
    scene.materials.push_back({.name = "Janela", .r = 0.9, .g = 0.9, .b = 0.9, .glass = true});
    EXPECT_EQ(Radiance::WriteMaterials(scene),
              "# Solvane: superficies difusas (plastic sem especular) e vidros (glass)\n"
              "void plastic m0_Parede\n0\n0\n5 0.5000 0.5000 0.5000 0 0\n\n"
              "void BRTDfunc m1_Vidro\n10 if(Rdot,0.2000,0) if(Rdot,0.2000,0) if(Rdot,0.2000,0) 0.8000 0.8000 0.8000 "
              "0 0 0 .\n0\n9 0 0 0 0 0 0 0 0 0\n\n"
              "void BRTDfunc m1_Vidro_ext\n10 if(Rdot,0.0800,0) if(Rdot,0.0800,0) if(Rdot,0.0800,0) 0.8000 0.8000 "
              "0.8000 0 0 0 .\n0\n9 0 0 0 0 0 0 0 0 0\n\n"
              "void glass m2_Janela\n0\n0\n3 0.9000 0.9000 0.9000\n\n");

    const std::vector<Point3D> tri{{0, 0, 0}, {1, 0, 0}, {0, 1, -0.0000001}};
    scene.polygons = {{.material = 1, .vertices = tri, .exteriorFace = true},
                      {.material = 3, .vertices = tri, .exteriorFace = false},
                      {.material = 0, .vertices = tri, .exteriorFace = true},
                      {.material = 1, .vertices = {{0, 0, 0}, {1, 0, 0}}, .exteriorFace = false},
                      {.material = 1, .vertices = tri, .exteriorFace = false}};
    const std::string tri6 = "\t0.000000 0.000000 0.000000\n\t1.000000 0.000000 0.000000\n\t0.000000 1.000000 "
                             "0.000000\n";
    EXPECT_EQ(Radiance::WriteGeometry(scene), "# Solvane: geometria do ambiente\n"
                                              "m1_Vidro_ext polygon p0\n0\n0\n9\n" +
                                                  tri6 + "\nm0_Parede polygon p2\n0\n0\n9\n" + tri6 +
                                                  "\nm1_Vidro polygon p4\n0\n0\n9\n" + tri6 + "\n");
}

TEST(SceneFiles, OctreeCellsAreNoFinerThanTwoCentimetres) {
    struct Case {
        double half; // of a square floor
        std::vector<std::string> arguments;
    };
    for (const Case& c : std::vector<Case>{
             {8.0, {"-r", "800"}}, {0.5, {"-r", "50"}}, {160.0, {"-r", "16000"}}, {164.0, {}}, {2000.0, {}}}) {
        Scene scene;
        scene.polygons.push_back(SimulationTest::Floor(0, c.half, 1.0));
        EXPECT_EQ(Radiance::BoundOctree(scene, {}).arguments, c.arguments) << c.half;
    }
    EXPECT_TRUE(Radiance::BoundOctree(Scene{}, {}).arguments.empty());
}

TEST(SceneFiles, TheOctreeIsBoundedByTheLuminairesAndByWhatStacks) {
    // Seven luminaires at one point and no surface: their 20 cm openings are the whole scene, 2 cm cells.
    Luminaire l;
    l.photometry.width = l.photometry.length = 0.2;
    l.z = 2.8;
    const OpeningBox opening = LuminaireOpening(l);
    EXPECT_EQ(Radiance::BoundOctree(Scene{}, std::vector<OpeningBox>(7, opening)).arguments,
              (std::vector<std::string>{"-r", "10"}));
    Scene room;
    room.polygons.push_back(SimulationTest::Floor(0, 4.0, 0.0));
    EXPECT_EQ(Radiance::BoundOctree(room, {opening}).arguments, (std::vector<std::string>{"-r", "400"}));
    room.luminaires.push_back(l);
    room.luminaires.back().x = 30.0; // only what oconv gets counts: the openings given, not the luminaires' places
    EXPECT_EQ(Radiance::BoundOctree(room, {opening}).arguments, (std::vector<std::string>{"-r", "400"}));

    // A 50 m floor pasted over itself: six fill no cell beyond what oconv keeps in one, seven fill every cell of their
    // area down to the finest, whose size is the extent over a power of two: at most kMostStackedCells of them,
    // 50 m / 512.
    for (const auto& [copies, resolution] : {std::pair{6, "2500"}, std::pair{7, "512"}, std::pair{20, "512"}}) {
        Scene stacked;
        for (int k = 0; k < copies; ++k)
            stacked.polygons.push_back(SimulationTest::Floor(0, 25.0, 0.001 * (k % 2)));
        EXPECT_EQ(Radiance::BoundOctree(stacked, {}).arguments, (std::vector<std::string>{"-r", resolution})) << copies;
    }
    // Seven hundred 2 m squares side by side in one plane stack nowhere.
    Scene floor;
    for (int i = 0; i < 35; ++i) {
        for (int j = 0; j < 20; ++j)
            floor.polygons.push_back({0,
                                      {{2.0 * i, 2.0 * j, 0},
                                       {2.0 * i + 2, 2.0 * j, 0},
                                       {2.0 * i + 2, 2.0 * j + 2, 0},
                                       {2.0 * i, 2.0 * j + 2, 0}},
                                      false});
    }
    EXPECT_EQ(Radiance::BoundOctree(floor, {}).arguments, (std::vector<std::string>{"-r", "3500"}));
}

TEST(SceneFiles, PointsCloserThanTheFilesWriteAreRefusedNamingThePlane) {
    Scene scene;
    scene.planes.push_back(SimulationTest::PointRow("piso", {0.0, 1.0}, 0.0, 0.75));
    scene.planes.push_back(SimulationTest::PointRow("mesa", {0.0, 1e-6, 2e-6}, 0.0, 0.75));
    EXPECT_EQ(Radiance::BoundOctree(scene, {}).refusal, "");
    scene.planes.back().grid.dx = 4e-7;
    EXPECT_EQ(Radiance::BoundOctree(scene, {}).refusal,
              "mesa: pontos de calculo a menos de 1 micrometro uns dos outros, abaixo da precisao dos arquivos da "
              "cena; confira a unidade de medida do modelo");
    // One point alone spans nothing and is no speck.
    scene.planes.back() = SimulationTest::PointRow("ponto", {1e-9}, 1e-9, 0.75);
    EXPECT_EQ(Radiance::BoundOctree(scene, {}).refusal, "");
}

TEST(SceneFiles, SensorLinesFollowThePlanes) {
    Scene scene;
    scene.planes.push_back(SimulationTest::PointRow("piso", {1.0, 2.0}, 3.0, 0.75));
    CalculationPlane ceiling = SimulationTest::PointRow("teto", {0.5}, 0.5, 2.5);
    ceiling.facesDown = true;
    scene.planes.push_back(ceiling);
    CalculationPlane wall = SimulationTest::PointRow("parede 1", {1.0}, 1.5, 0.0);
    wall.vertical = true;
    wall.originX = 10.0;
    wall.originY = 20.0;
    wall.axisX = 0.0;
    wall.axisY = 1.0;
    wall.normalX = -1.0;
    wall.normalY = 0.0;
    scene.planes.push_back(wall);
    EXPECT_EQ(Radiance::WriteSensors(scene), "1.000000 3.000000 0.750000 0.000000 0.000000 1.000000\n"
                                             "2.000000 3.000000 0.750000 0.000000 0.000000 1.000000\n"
                                             "0.500000 0.500000 2.500000 0.000000 0.000000 -1.000000\n"
                                             "10.000000 21.000000 1.500000 -1.000000 0.000000 0.000000\n");
    scene.loosePoints.push_back({.x = 1, .y = 2, .z = 1.2, .dx = 0, .dy = -1, .dz = 0});
    EXPECT_EQ(Radiance::WriteLoosePoints(scene), "1.000000 2.000000 1.200000 0.000000 -1.000000 0.000000\n");
}

TEST(SceneFiles, LuminairePlacement) {
    Luminaire lum;
    lum.x = 2;
    lum.y = 3;
    lum.z = 2.8;
    lum.rotation = 3.141592653589793 / 2;
    lum.mirrored = true;
    const Point3D p = LuminaireToWorld(lum, {1, 0, -0.1}, false);
    EXPECT_NEAR(p.x, 2.0, 1e-12);
    EXPECT_NEAR(p.y, 2.0, 1e-12);
    EXPECT_NEAR(p.z, 2.7, 1e-12);
    const Point3D d = LuminaireToWorld(lum, {1, 0, -0.1}, true);
    EXPECT_NEAR(d.x, 0.0, 1e-12);
    EXPECT_NEAR(d.y, -1.0, 1e-12);
    lum.settings.centerX = 1;
    lum.settings.centerZ = -0.1;
    EXPECT_NEAR(PhotometricCentre(lum).y, 2.0, 1e-12);
}

TEST(SceneFiles, ConversionAndPlacementArguments) {
    Luminaire lum;
    lum.x = 1;
    lum.y = 2;
    lum.z = 3;
    lum.photometry.height = 0.1;
    const std::vector<std::string> expected{"-t",       "0",        "0",       "-0.050500", "-rz", "0.000000",
                                            "-ry",      "0.000000", "-rz",     "0.000000",  "-t",  "0.000000",
                                            "0.000000", "0.000000", "-rz",     "0.000000",  "-t",  "1.000000",
                                            "2.000000", "3.000000", "lum1.rad"};
    EXPECT_EQ(Radiance::LuminaireSceneFiles(lum, "lum1.rad"), expected);

    lum.mirrored = true;
    lum.arrayCountX = 3;
    lum.arraySpacingX = 1.5;
    lum.arrayCountY = 2;
    lum.arraySpacingY = 0.5;
    lum.photometry.unitsType = 1; // feet
    const auto args = Radiance::LuminaireSceneFiles(lum, "a.rad");
    EXPECT_EQ(args[3], "-0.015740");
    EXPECT_EQ(args[14], "-mx");
    const std::vector<std::string> tail{"-a", "3",  "-t", "1.500000", "0", "0",    "-a",
                                        "2",  "-t", "0",  "0.500000", "0", "a.rad"};
    EXPECT_EQ(std::vector<std::string>(args.end() - 13, args.end()), tail);

    Luminaire dimmed;
    dimmed.dimming = 0.5;
    EXPECT_EQ(Radiance::Ies2radArguments(dimmed, "lum2"),
              (std::vector<std::string>{"-dm", "-c", "1", "1", "1", "-m", "0.400000", "-o", "lum2", "lum2.ies"}));
    EXPECT_EQ(Radiance::Ies2radArguments(Luminaire{}, "b")[6], "0.800000");

    EXPECT_EQ(Radiance::RtracePresetOptions(5, "scene.oct"),
              (std::vector<std::string>{"-h", "-I+", "-dj", "0", "-lr", "8", "-dt", "0", "-dc", "1", "-ds", "0.1",
                                        "scene.oct"}));
    EXPECT_EQ(Radiance::RtracePresetOptions(0, "s.oct")[23], "0.005");
    EXPECT_EQ(Radiance::RtracePresetOptions(1, "s.oct", 65)[7], "0.002");
}

TEST(SceneFiles, EveryCopyOfAnArrayIsALightSource) {
    Scene scene;
    EXPECT_EQ(Radiance::LightSourceCount(scene), 0u);
    Luminaire single, row, grid, unset;
    row.arrayCountX = 12;
    grid.arrayCountX = 6;
    grid.arrayCountY = 11;
    unset.arrayCountX = 0;
    unset.arrayCountY = -3;
    scene.luminaires = {single, row, grid, unset};
    EXPECT_EQ(Radiance::LightSourceCount(scene), 1u + 12u + 66u + 1u);
    // Two luminaires of 33 copies each reach the many-sources options together.
    scene.luminaires = {row, row};
    scene.luminaires[0].arrayCountX = scene.luminaires[1].arrayCountX = 33;
    SimulationOptions options;
    options.useEngineSettings = true;
    EXPECT_EQ(Radiance::RtraceOptions(options, Radiance::LightSourceCount(scene))[7], "0.002");
    EXPECT_EQ(Radiance::RtraceOptions(options, 64)[7], "0");
}

TEST(SceneFiles, PiecePhotometry) {
    Luminaire piece;
    piece.lengthFactor = 0.5;
    piece.photometry.candelaMultiplier = 2.0;
    piece.photometry.width = 0.05;
    piece.photometry.length = 1.2;
    Photometry::IesPhotometry p = PiecePhotometry(piece);
    EXPECT_DOUBLE_EQ(p.candelaMultiplier, 1.0);
    EXPECT_DOUBLE_EQ(p.length, 0.6);
    EXPECT_DOUBLE_EQ(p.width, 0.05);

    piece.photometry.width = 1.2;
    piece.photometry.length = 0.05;
    p = PiecePhotometry(piece);
    EXPECT_DOUBLE_EQ(p.width, 0.6);
    EXPECT_DOUBLE_EQ(p.length, 0.05);

    piece.photometry.width = -0.3;
    p = PiecePhotometry(piece);
    EXPECT_DOUBLE_EQ(p.width, -0.3);
    EXPECT_DOUBLE_EQ(p.length, 0.05);
    EXPECT_DOUBLE_EQ(p.candelaMultiplier, 1.0);

    piece.lengthFactor = 1.0 + 1e-13;
    EXPECT_DOUBLE_EQ(PiecePhotometry(piece).candelaMultiplier, 2.0);
}

TEST(SceneFiles, OnlyAHemisphereThatIsDarkToTheLastAngleIsDropped) {
    // Two planes of candela over 0-180 degrees in steps of 45; `light` is the intensity at each angle of both.
    const auto photometry = [](std::vector<double> angles, std::vector<double> light, std::int32_t type = 1) {
        Photometry::IesPhotometry p;
        p.photometricType = type;
        p.verticalAngles = std::move(angles);
        p.horizontalAngles = {0.0, 90.0};
        p.candela = {light, light};
        return p;
    };
    const std::vector<double> angles{0, 45, 90, 135, 180};
    struct Case {
        const char* what;
        Photometry::IesPhotometry photometry;
        std::vector<double> keptAngles;
        std::vector<double> keptRow;
    };
    const Case cases[] = {
        {"downlight", photometry(angles, {100, 60, 0, 0, 0}), {0, 45, 90}, {100, 60, 0}},
        {"uplight", photometry(angles, {0, 0, 0, 30, 80}), {90, 135, 180}, {0, 30, 80}},
        {"light at the horizon", photometry(angles, {100, 60, 5, 0, 0}), angles, {100, 60, 5, 0, 0}},
        {"a little light upwards", photometry(angles, {100, 60, 0, 0.01, 0}), angles, {100, 60, 0, 0.01, 0}},
        {"no angle at 90", photometry({0, 60, 120, 180}, {100, 20, 0, 0}), {0, 60, 120, 180}, {100, 20, 0, 0}},
        {"dark all round", photometry(angles, {0, 0, 0, 0, 0}), {0, 45, 90}, {0, 0, 0}},
        {"type B", photometry({-90, -45, 0, 45, 90}, {0, 0, 100, 60, 0}, 2), {-90, -45, 0, 45, 90}, {0, 0, 100, 60, 0}},
    };
    for (const Case& c : cases) {
        Photometry::IesPhotometry p = c.photometry;
        DropDarkHemisphere(p);
        EXPECT_EQ(p.verticalAngles, c.keptAngles) << c.what;
        ASSERT_EQ(p.candela.size(), 2u) << c.what;
        EXPECT_EQ(p.candela[0], c.keptRow) << c.what;
        EXPECT_EQ(p.candela[1], c.keptRow) << c.what;
        EXPECT_EQ(p.horizontalAngles, c.photometry.horizontalAngles) << c.what;
    }
    // One plane dark above the horizon and the other not: the file keeps both hemispheres.
    Photometry::IesPhotometry mixed = photometry(angles, {100, 60, 0, 0, 0});
    mixed.candela[1] = {100, 60, 0, 20, 0};
    DropDarkHemisphere(mixed);
    EXPECT_EQ(mixed.verticalAngles, angles);
    EXPECT_EQ(mixed.candela[0].size(), angles.size());
}

TEST(SceneFiles, ParseIlluminance) {
    std::vector<double> lux;
    EXPECT_TRUE(Radiance::ParseIlluminance("0 0 0\n1\t1\t1\r\n\n", 2, lux));
    ASSERT_EQ(lux.size(), 2u);
    EXPECT_DOUBLE_EQ(lux[0], 0.0);
    EXPECT_DOUBLE_EQ(lux[1], 179.0);
    EXPECT_TRUE(Radiance::ParseIlluminance("texto\n2.5e-1 0 0 resto\n", 1, lux));
    EXPECT_DOUBLE_EQ(lux[0], 179.0 * 0.265 * 0.25);
    EXPECT_FALSE(Radiance::ParseIlluminance("1 1 1\n1 1\n1 1 1\n", 3, lux));
    EXPECT_EQ(lux.size(), 1u);
    EXPECT_FALSE(Radiance::ParseIlluminance("1 1 1\n", 2, lux));
    // Numbers that are not finite are no values: a line of them is skipped, one inside a line fails the reading.
    EXPECT_FALSE(Radiance::ParseIlluminance("1 1 1\nnan nan nan\n", 2, lux));
    EXPECT_EQ(lux.size(), 1u);
    EXPECT_FALSE(Radiance::ParseIlluminance("1 inf 1\n", 1, lux));
    EXPECT_TRUE(lux.empty());
    EXPECT_DOUBLE_EQ(Radiance::IlluminanceFromRgb(1, 2, 3), 179.0 * (0.265 + 1.34 + 0.195));
}
