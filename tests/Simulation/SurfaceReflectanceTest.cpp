// Surface reflectances: colour estimates, the stored table and the Radiance materials.

#include "Simulation/SurfaceReflectance.hpp"
#include "Simulation/SceneFiles.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

namespace S = Kandelor::Simulation;

S::SurfaceColour Colour(double r, double g, double b, double transparency = 0) {
    S::SurfaceColour c;
    c.red = r, c.green = g, c.blue = b, c.transparency = transparency;
    return c;
}

TEST(SurfaceReflectanceTest, ColourGivesLuminanceReflectanceAndGlassFromTransparency) {
    EXPECT_DOUBLE_EQ(S::ReflectanceFromColour(Colour(1, 1, 1)), 0.9);
    EXPECT_DOUBLE_EQ(S::ReflectanceFromColour(Colour(0, 0, 0)), 0.02);
    EXPECT_NEAR(S::ReflectanceFromColour(Colour(0.5, 0.5, 0.5)), 0.214, 0.001);
    struct Case {
        double transparency;
        bool glass;
        double transmittance;
    } cases[] = {{0.2, true, 0.2}, {0.19, false, 0.0}, {1.0, true, 0.95}};
    for (const Case& c : cases) {
        const S::SurfaceReflectance row =
            S::SurfaceReflectanceFromColour("sup:x", "x", Colour(1, 1, 1, c.transparency));
        EXPECT_EQ(row.used.glass, c.glass);
        EXPECT_DOUBLE_EQ(row.used.transmittance, c.transmittance);
        EXPECT_EQ(row.origin, S::OriginEstimated);
    }
    EXPECT_EQ(S::SurfaceReflectanceByOrientation("orientacao:piso", "p", 0.2).initialOrigin, S::OriginOrientation);
}

TEST(SurfaceReflectanceTest, StoredTableReadsEveryVersionAndRefusesMalformedLines) {
    S::ReflectanceTable table;
    ASSERT_TRUE(S::ReadReflectanceTable("KandelorReflectances 1\nsup:a\t0.7\n", table));
    EXPECT_DOUBLE_EQ(table.at("sup:a").reflectance, 0.7);
    EXPECT_FALSE(table.at("sup:a").glass);
    EXPECT_DOUBLE_EQ(table.at("sup:a").frontReflectance, 0.08);
    ASSERT_TRUE(S::ReadReflectanceTable("KandelorReflectances 2\nsup:v\t0.1\t0\n", table));
    EXPECT_TRUE(table.at("sup:v").glass);
    ASSERT_TRUE(S::ReadReflectanceTable("KandelorReflectances 3\nsup:key\twith tab\t0.1\t0.6\t0.2\n\n", table));
    EXPECT_DOUBLE_EQ(table.at("sup:key\twith tab").backReflectance, 0.2);
    const char* bad[] = {
        "KandelorReflectances 5\n",
        "KandelorReflectances 4\nsup:a\t0.5\t-1\t0.08\t0.08\r\n",
        "KandelorReflectances 1\n\t0.5\n",
        "KandelorReflectances 1\nsup:a\tinf\n",
        "KandelorReflectances 1\nsup:a\t0.5 \n",
        "KandelorReflectances 2\nsup:a\t0.5\n",
    };
    for (const char* text : bad) {
        S::ReflectanceTable t{{"old", {}}};
        EXPECT_FALSE(S::ReadReflectanceTable(text, t)) << text;
        EXPECT_TRUE(t.empty());
    }
}

TEST(SurfaceReflectanceTest, WrittenTableReadsBackEqualAndDropsUnwritableKeys) {
    S::ReflectanceTable table;
    table["sup:b"].reflectance = 0.75;
    table["sup:v"] = {0.1, true, 0.6, 0.08, 0.1};
    table["sup:bad\nkey"].reflectance = 0.3;
    const std::string text = S::WriteReflectanceTable(table);
    EXPECT_NE(text.find("sup:b\t0.75\t-1\t0.08\t0.08\n"), std::string::npos);
    S::ReflectanceTable back;
    ASSERT_TRUE(S::ReadReflectanceTable(text, back));
    table.erase("sup:bad\nkey");
    EXPECT_EQ(back, table);
}

TEST(SurfaceReflectanceTest, ApplyAndStoreCorrections) {
    std::vector<S::SurfaceReflectance> rows = {S::SurfaceReflectanceFromColour("sup:a", "a", Colour(1, 1, 1)),
                                               S::SurfaceReflectanceByOrientation("orientacao:piso", "p", 0.2)};
    S::ReflectanceTable table;
    table["sup:a"] = {0.95, true, 0.0, 0.7, 0.08};
    S::ApplyReflectanceTable(rows, table);
    EXPECT_DOUBLE_EQ(rows[0].used.reflectance, 0.9);
    EXPECT_DOUBLE_EQ(rows[0].used.transmittance, 0.05);
    EXPECT_DOUBLE_EQ(rows[0].used.frontReflectance, 0.6);
    EXPECT_EQ(rows[0].origin, S::OriginStored);
    EXPECT_EQ(rows[1].origin, S::OriginOrientation);
    rows[1].origin = S::OriginCorrectedNow;
    rows[1].used.reflectance = 0.3;
    S::StoreCorrections(rows, table);
    EXPECT_DOUBLE_EQ(table.at("orientacao:piso").reflectance, 0.3);
    EXPECT_EQ(table.count("sup:a"), 1u);
    rows[0].origin = S::OriginEstimated;
    S::StoreCorrections(rows, table);
    EXPECT_EQ(table.count("sup:a"), 0u);
}

TEST(SurfaceReflectanceTest, GlassMaterialsPassTheSquareRootPerFace) {
    S::SurfaceReflectance glass = S::SurfaceReflectanceFromColour("sup:v", "Vidro", Colour(0.5, 0.6, 0.7, 0.81));
    S::SurfaceReflectance oneSided = glass;
    oneSided.used.frontReflectance = 0.2;
    S::SurfaceReflectance black = S::SurfaceReflectanceFromColour("sup:p", "Preto", Colour(0, 0, 0));
    const auto materials = S::SceneMaterials({glass, oneSided, black}, false);
    EXPECT_TRUE(materials[0].glass);
    EXPECT_DOUBLE_EQ(materials[0].r, S::GlassTransmissivity(0.9));
    EXPECT_LT(materials[0].frontReflectance, 0);
    EXPECT_DOUBLE_EQ(materials[1].r, 0.9);
    EXPECT_DOUBLE_EQ(materials[1].frontReflectance, 0.2);
    EXPECT_DOUBLE_EQ(materials[1].backReflectance, 0.08);
    const auto coloured = S::SceneMaterials({black}, true);
    EXPECT_DOUBLE_EQ(coloured[0].r, 0.02);
    EXPECT_DOUBLE_EQ(coloured[0].b, 0.02);
}

// The reflectance the project gives an opaque surface is the one the material carries, whatever its origin, and
// the material file says it; 0.5 is the record's default and must not stand in for it.
TEST(SurfaceReflectanceTest, OpaqueMaterialsCarryTheUsedReflectance) {
    S::SurfaceReflectance floor = S::SurfaceReflectanceByOrientation("orientacao:piso", "(sem Superficie) piso", 0.2);
    S::SurfaceReflectance ceiling = S::SurfaceReflectanceByOrientation("orientacao:teto", "(sem Superficie) teto", 0.7);
    S::SurfaceReflectance grey = S::SurfaceReflectanceFromColour("sup:cinza", "Cinza", Colour(0.5, 0.5, 0.5));
    S::SurfaceReflectance corrected = grey;
    corrected.key = "sup:clara";
    corrected.name = "Clara";
    corrected.used.reflectance = 0.8;
    corrected.origin = S::OriginCorrectedNow;
    S::SurfaceReflectance stored = S::SurfaceReflectanceByOrientation("orientacao:parede", "Parede", 0.5);
    S::ReflectanceTable table;
    table["orientacao:parede"].reflectance = 0.3;
    std::vector<S::SurfaceReflectance> rows{floor, ceiling, grey, corrected, stored};
    S::ApplyReflectanceTable(rows, table);
    ASSERT_EQ(rows[4].origin, S::OriginStored);

    // sRGB 0.5 decodes to ((0.5 + 0.055) / 1.055)^2.4 = 0.21404.
    const double expected[] = {0.2, 0.7, 0.21404, 0.8, 0.3};
    for (bool coloured : {false, true}) {
        S::Scene scene;
        scene.materials = S::SceneMaterials(rows, coloured);
        ASSERT_EQ(scene.materials.size(), rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const S::Material& m = scene.materials[i];
            EXPECT_EQ(m.name, rows[i].name);
            EXPECT_FALSE(m.glass);
            // A grey colour tinted to its reflectance stays grey.
            for (double channel : {m.r, m.g, m.b})
                EXPECT_NEAR(channel, expected[i], 1e-5) << rows[i].name << (coloured ? " coloured" : " grey");
        }
        const std::string text = Kandelor::Radiance::WriteMaterials(scene);
        EXPECT_NE(text.find("void plastic m0_"), std::string::npos);
        EXPECT_NE(text.find("\n5 0.2000 0.2000 0.2000 0 0\n"), std::string::npos) << text;
        EXPECT_NE(text.find("\n5 0.7000 0.7000 0.7000 0 0\n"), std::string::npos) << text;
        EXPECT_NE(text.find("\n5 0.8000 0.8000 0.8000 0 0\n"), std::string::npos) << text;
        EXPECT_NE(text.find("\n5 0.3000 0.3000 0.3000 0 0\n"), std::string::npos) << text;
        EXPECT_EQ(text.find("0.5000"), std::string::npos) << text;
    }
}

// With coloured reflection an opaque surface keeps its hue and reaches the used reflectance as its luminance: red
// (1, 0.5, 0.5) decodes to (1, 0.21404, 0.21404) of luminance 0.2126 + 0.7874 * 0.21404 = 0.38114; tinted to 0.3
// that is (0.78712, 0.16848, 0.16848). A saturated colour stops at 0.95 in its strongest channel.
TEST(SurfaceReflectanceTest, ColouredOpaqueMaterialsKeepTheirHueAtTheUsedReflectance) {
    S::SurfaceReflectance red = S::SurfaceReflectanceFromColour("sup:v", "Vermelho", Colour(1, 0.5, 0.5));
    red.used.reflectance = 0.3;
    S::SurfaceReflectance saturated = S::SurfaceReflectanceFromColour("sup:s", "Saturado", Colour(1, 0.2, 0.2));
    saturated.used.reflectance = 0.8;
    const auto coloured = S::SceneMaterials({red, saturated}, true);
    EXPECT_NEAR(coloured[0].r, 0.78712, 1e-4);
    EXPECT_NEAR(coloured[0].g, 0.16848, 1e-4);
    EXPECT_NEAR(coloured[0].b, 0.16848, 1e-4);
    EXPECT_NEAR(S::Luminance709(coloured[0].r, coloured[0].g, coloured[0].b), 0.3, 1e-12);
    EXPECT_DOUBLE_EQ(coloured[1].r, 0.95);
    const auto grey = S::SceneMaterials({red, saturated}, false);
    EXPECT_DOUBLE_EQ(grey[0].r, 0.3);
    EXPECT_DOUBLE_EQ(grey[0].g, 0.3);
    EXPECT_DOUBLE_EQ(grey[1].b, 0.8);
}

} // namespace

TEST(SurfaceReflectanceTest, GlassNeverGetsATransmissivityAboveTheLosslessPane) {
    // The conversion keeps its value where a real pane exists and stops at 1 beyond it.
    EXPECT_NEAR(S::GlassTransmissivity(0.88), 0.9584, 1e-4);
    EXPECT_NEAR(S::GlassTransmissivity(0.918), 1.0, 1e-3);
    for (double t : {0.92, 0.95, 0.975, 1.0, 2.0})
        EXPECT_LE(S::GlassTransmissivity(t), 1.0) << "t = " << t;
    // Clear glass at full transparency, grey and with a bluish colour whose tint reaches a channel's cap.
    const S::SurfaceReflectance clear = S::SurfaceReflectanceFromColour("sup:v", "Vidro", Colour(1, 1, 1, 1.0));
    const S::SurfaceReflectance bluish = S::SurfaceReflectanceFromColour("sup:a", "Azul", Colour(0.6, 0.9, 1.0, 0.8));
    for (bool coloured : {false, true}) {
        for (const S::Material& m : S::SceneMaterials({clear, bluish}, coloured)) {
            EXPECT_TRUE(m.glass);
            EXPECT_LE(std::max({m.r, m.g, m.b}), 1.0) << m.name << (coloured ? " coloured" : " grey");
        }
    }
}
