#include "gdl2d/GdlInterpreter.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <map>

namespace {

struct Recorded {
    API_Primitive primitive;
    std::vector<API_Coord> coords;
    std::vector<std::int32_t> ends;
};

struct Outcome {
    Gdl2D::Result result;
    std::vector<Recorded> primitives;
};

Outcome RunScript(const std::string& script, Gdl2D::Run run = {}) {
    Outcome out;
    out.result = Gdl2D::Interpret(
        script, run,
        [&](const API_Primitive& p, const std::vector<API_Coord>* c, const std::vector<std::int32_t>* e,
            const std::vector<API_PolyArc>*) {
            out.primitives.push_back({p, c ? *c : std::vector<API_Coord>{}, e ? *e : std::vector<std::int32_t>{}});
            return NoError;
        });
    return out;
}

Gdl2D::Value Num(double v) {
    return Gdl2D::Value{false, v, {}, {}};
}

} // namespace

TEST(Gdl2DInterpreter, ControlFlowAndExpressions) {
    struct Case {
        const char* name;
        const char* script;
        size_t lines;
    };
    const Case cases[] = {
        {"one-line IF", "x = 2\nIF x = 2 THEN LINE2 0, 0, 1, 1\nIF x <> 2 THEN LINE2 0, 0, 1, 1\n", 1},
        {"block IF with ELSE", "IF 1 > 2 THEN\n LINE2 0,0,1,0\nELSE\n LINE2 0,0,0,1\n LINE2 0,0,1,1\nENDIF\n", 2},
        {"nested IF skipped whole",
         "IF 0 THEN\n IF 1 THEN\n  LINE2 0,0,1,0\n ENDIF\n LINE2 0,0,1,0\nENDIF\nLINE2 0,0,2,2", 1},
        {"WHILE", "i = 1\nWHILE i <= 3 DO\n LINE2 0, 0, i, 0\n i = i + 1\nENDWHILE\n", 3},
        {"FOR and NEXT", "FOR k = 1 TO 4\n LINE2 0, 0, k, 0\nNEXT k\n", 4},
        {"FOR not entered", "FOR k = 5 TO 4\n LINE2 0, 0, k, 0\nNEXT k\nLINE2 0,0,1,1\n", 1},
        {"END stops", "LINE2 0,0,1,0\nEND\nLINE2 0,0,1,0\n", 1},
        {"AND OR NOT text compare", "t = \"\"\nIF t = \"\" AND NOT 0 OR 0 THEN LINE2 0,0,1,0\n", 1},
        {"functions and precedence", "r = MAX (1, 2) * 2 + 2 ^ 2 - ABS(-1)\nIF r = 7 THEN LINE2 0,0,1,0\n", 1},
        {"comments and CR LF", "! nada\r\nLINE2 0,0,1,0 ! fim\r\n", 1},
    };
    for (const Case& c : cases) {
        const Outcome out = RunScript(c.script);
        EXPECT_TRUE(out.result.error.empty()) << c.name << ": " << out.result.error;
        EXPECT_EQ(out.primitives.size(), c.lines) << c.name;
    }
}

TEST(Gdl2DInterpreter, TransformationsAndPlacement) {
    Gdl2D::Run run;
    run.placement = {10.0, 20.0, 3.141592653589793 / 2, false};
    const Outcome out = RunScript("ADD2 1, 0\nMUL2 2, 2\nROT2 90\nLINE2 0, 0, 1, 0\nDEL 3\nLINE2 0, 0, 1, 0\n", run);
    ASSERT_EQ(out.primitives.size(), 2u);
    // (1, 0) -> rot 90 -> (0, 1) -> *2 -> (0, 2) -> +(1, 0) -> (1, 2) -> placement turn 90 -> (-2, 1) -> (8, 21)
    EXPECT_NEAR(out.primitives[0].primitive.c2.x, 8.0, 1e-12);
    EXPECT_NEAR(out.primitives[0].primitive.c2.y, 21.0, 1e-12);
    EXPECT_NEAR(out.primitives[1].primitive.c2.x, 10.0, 1e-12);
    EXPECT_NEAR(out.primitives[1].primitive.c2.y, 21.0, 1e-12);
    // A mirrored placement flips x and turns arcs the other way.
    Gdl2D::Run mirrored;
    mirrored.placement = {0, 0, 0, true};
    const Outcome arc = RunScript("MUL2 0.5, 0.5\nARC2 1, 0, 2, 0, 90\n", mirrored);
    ASSERT_EQ(arc.primitives.size(), 1u);
    EXPECT_NEAR(arc.primitives[0].primitive.origC.x, -0.5, 1e-12);
    EXPECT_NEAR(arc.primitives[0].primitive.r, 1.0, 1e-12);
    EXPECT_NEAR(arc.primitives[0].primitive.begAng, 3.141592653589793 / 2, 1e-12);
    EXPECT_NEAR(arc.primitives[0].primitive.endAng, 3.141592653589793, 1e-12);
}

TEST(Gdl2DInterpreter, PolygonsWithPutGetHolesAndFill) {
    const Outcome out = RunScript("PEN 3\nSET FILL 5\n"
                                  "PUT 0, 0, 1, 4, 0, 1, 4, 4, 1, 0, 4, 1, 0, 0, -1\n"
                                  "PUT 1, 1, 1, 2, 1, 1, 2, 2, 1, 1, 1, -1\n"
                                  "POLY2_B NSP / 3, 7, 9, 0, GET (NSP)\n"
                                  "POLY2_B 3, 5, 9, 0, 0, 0, 1, 1, 0, 1, 0, 1, 1\n");
    ASSERT_TRUE(out.result.error.empty()) << out.result.error;
    ASSERT_EQ(out.primitives.size(), 4u);
    EXPECT_EQ(out.primitives[0].primitive.typeID, API_PrimHatchBorder);
    EXPECT_EQ(out.primitives[0].primitive.hatch.fillPen, 9);
    EXPECT_TRUE(out.primitives[0].primitive.hatch.contourDrawn);
    const Recorded& polygon = out.primitives[1];
    EXPECT_EQ(polygon.primitive.typeID, API_PrimPoly);
    EXPECT_EQ(polygon.primitive.pen, 3);
    EXPECT_EQ(polygon.primitive.nSubPolys, 2);
    EXPECT_EQ(polygon.ends, (std::vector<std::int32_t>{0, 5, 9})); // a square and a triangular hole
    EXPECT_EQ(polygon.coords[5].x, polygon.coords[1].x);           // each contour closed by its first point
    EXPECT_EQ(out.primitives[2].primitive.typeID, API_PrimHatchBorderEnd);
    EXPECT_EQ(out.primitives[3].primitive.typeID, API_PrimPoly); // contour only
    EXPECT_EQ(out.primitives[3].ends.back(), 4);
}

TEST(Gdl2DInterpreter, ParametersArraysAndLibraryGlobals) {
    Gdl2D::Run run;
    run.variables["TABELA"].rows = {{Num(1), Num(2)}, {Num(3), Num(4)}};
    run.libraryGlobals["Objects_MVOSettings"]["iFixtureSymbol"] = Num(1);
    const Outcome out = RunScript("rep = 3\nok = LIBRARYGLOBAL (\"Objects_MVOSettings\", \"iFixtureSymbol\", rep)\n"
                                  "IF ok AND rep = 1 THEN LINE2 0, 0, tabela[2][1], Tabela[2][2]\n"
                                  "ok2 = LIBRARYGLOBAL (\"Tessaro OVM\", \"tsrPlanRep\", rep)\n"
                                  "IF ok2 = 0 THEN HOTSPOT2 0, 0\n",
                                  run);
    ASSERT_TRUE(out.result.error.empty()) << out.result.error;
    ASSERT_EQ(out.primitives.size(), 2u);
    EXPECT_EQ(out.primitives[0].primitive.c2.x, 3);
    EXPECT_EQ(out.primitives[0].primitive.c2.y, 4);
    EXPECT_EQ(out.primitives[1].primitive.typeID, API_PrimHotspot);
}

TEST(Gdl2DInterpreter, AnythingElseIsAClearError) {
    struct Case {
        const char* script;
        const char* message;
    };
    const Case cases[] = {
        {"LINE2 0,0,1,1\nPROJECT2 3, 270, 2\n", "instrucao nao suportada pelo interpretador 2D: PROJECT2 (linha 2)"},
        {"RECT2 0, 0, 1, 1", "RECT2"},
        {"IF 1 THEN\nLINE2 0,0,1,1\n", "IF sem ENDIF"},
        {"x = 1 / 0", "divisao por zero"},
        {"POLY2_B 3, 7, 1, 0, 0, 0, 1", "menos pontos"},
        {"DEL 1", "DEL remove mais"},
        {"t = \"aberto", "aspas"},
        {"WHILE 1 DO\nx = 1\nENDWHILE", "passos"},
    };
    for (const Case& c : cases) {
        const Outcome out = RunScript(c.script);
        EXPECT_EQ(out.result.code, APIERR_GENERAL) << c.script;
        EXPECT_NE(out.result.error.find(c.message), std::string::npos) << c.script << " -> " << out.result.error;
    }
}

// Random cuts and splices of a real plan script never crash the interpreter: they run or stop with a message.
TEST(Gdl2DInterpreter, MangledScriptsStopCleanly) {
    const std::string script =
        "kdRow = 1\nWHILE kdRow <= 3 DO\n\tIF kdRow = 2 THEN\n\t\tPUT 0, 0, 1, 1, 0, 1, 1, 1, 1\n"
        "\t\tPOLY2_B NSP / 3, 7, 1, 0, GET (NSP)\n\tELSE\n\t\tCIRCLE2 0, 0, kdRow\n\tENDIF\n"
        "\tFOR k = 1 TO 2\n\t\tLINE2 0, 0, k, kdRow\n\tNEXT k\n\tkdRow = kdRow + 1\nENDWHILE\n"
        "t = \"texto\"\nIF t = \"texto\" THEN HOTSPOT2 MAX (1, 2), ABS (-3)\n";
    const Outcome whole = RunScript(script);
    ASSERT_TRUE(whole.result.error.empty()) << whole.result.error;
    unsigned seed = 42;
    auto next = [&]() { return seed = seed * 1103515245u + 12345u; };
    for (int trial = 0; trial < 60; ++trial) {
        std::string mangled = script;
        const size_t at = next() % mangled.size(), length = next() % 12;
        if (trial % 2)
            mangled.erase(at, length);
        else
            mangled.insert(at, script.substr(next() % script.size(), length));
        const Outcome out = RunScript(mangled);
        if (out.result.code != NoError) {
            EXPECT_FALSE(out.result.error.empty()) << mangled;
        }
    }
}

// The model-derived plan script of the textured cube runs in the host's interpreter: with representation 3 the
// picture, the outline over it and the axis cross; with representation 1 it needs PROJECT2, which the stand-in
// does not draw and says so.
TEST(Gdl2DInterpreter, ModelDerivedPlanScriptRuns) {
    std::ifstream in(std::string(SOLVANE_SOURCE_DIR) + "/tests/golden/Geometry/textured-cube-2d.gdl", std::ios::binary);
    const std::string script{std::istreambuf_iterator<char>(in), {}};
    ASSERT_FALSE(script.empty());
    Gdl2D::Run run;
    run.variables["SYMREP"] = Num(3);
    run.variables["USEMVO"] = Num(0);
    run.variables["SHOWAXIS"] = Num(1);
    run.variables["A"] = Num(0.2);
    run.variables["B"] = Num(0.2);
    const Outcome out = RunScript(script, run);
    ASSERT_TRUE(out.result.error.empty()) << out.result.error;
    std::map<API_PrimTypeID, int> kinds;
    for (const Recorded& r : out.primitives)
        ++kinds[r.primitive.typeID];
    EXPECT_EQ(kinds[API_PrimPict], 1);
    EXPECT_EQ(kinds[API_PrimPoly], 1);
    EXPECT_EQ(kinds[API_PrimLine], 2);
    EXPECT_EQ(kinds[API_PrimHotspot], 5);

    // The companion add-on's library global overrides the part's own choice.
    run.variables["USEMVO"] = Num(1);
    run.libraryGlobals["Tessaro OVM"]["tsrPlanRep"] = Num(1);
    const Outcome vector = RunScript(script, run);
    EXPECT_NE(vector.result.error.find("PROJECT2"), std::string::npos);
}

// Hostile scripts end with a message: a point count that wraps when multiplied, brackets nested past any plan
// drawing, values that are not finite, and a PUT buffer that only grows.
TEST(Gdl2DInterpreter, HostileScriptsStopWithAMessage) {
    std::string wrapping = "POLY2_B 6148914691236517376, 1, 1, 0";
    for (int k = 0; k < 512; ++k)
        wrapping += ", 0";
    std::string putLoop = "WHILE 1 DO\nPUT 0";
    for (int k = 0; k < 99; ++k)
        putLoop += ", 1";
    putLoop += "\nENDWHILE\n";
    struct Case {
        std::string script;
        const char* message;
    };
    const Case cases[] = {
        {wrapping, "menos pontos"},
        {"x = " + std::string(100000, '(') + "1" + std::string(100000, ')'), "aninhada"},
        {"x = " + std::string(100000, '-') + "1", "aninhada"},
        {"x = 2" + std::string(50000, '^') + "2", "expressao"},
        {"x = 2" +
             [] {
                 std::string s;
                 for (int k = 0; k < 50000; ++k)
                     s += "^2";
                 return s;
             }(),
         "aninhada"},
        {"LINE2 0, 0, 10 ^ 400, 0", "nao finito"},
        {"ARC2 0, 0, 1, 0, 10 ^ 400", "nao finito"},
        {"CIRCLE2 0, 0, -(10 ^ 400) + 10 ^ 400", "nao finito"},
        {putLoop, "buffer"},
    };
    for (const Case& c : cases) {
        const Outcome out = RunScript(c.script);
        EXPECT_EQ(out.result.code, APIERR_GENERAL) << c.script.substr(0, 60);
        EXPECT_NE(out.result.error.find(c.message), std::string::npos)
            << c.script.substr(0, 60) << " -> " << out.result.error;
    }
}

// Long loops stay linear: every primitive sees the transformations pushed so far, and a skipped block is jumped
// over at once however long it is.
TEST(Gdl2DInterpreter, LongLoopsWithManyTransformations) {
    const Outcome out = RunScript("i = 0\nWHILE i < 30000 DO\n ADD2 0.001, 0\n LINE2 0, 0, 1, 0\n i = i + 1\nENDWHILE\n"
                                  "DEL 29999\nLINE2 0, 0, 1, 0\n");
    ASSERT_TRUE(out.result.error.empty()) << out.result.error;
    ASSERT_EQ(out.primitives.size(), 30001u);
    EXPECT_NEAR(out.primitives[29999].primitive.c1.x, 30.0, 1e-6);
    EXPECT_NEAR(out.primitives[30000].primitive.c1.x, 0.001, 1e-12);

    std::string skipped = "i = 0\nWHILE i < 30000 DO\n IF i < 0 THEN\n";
    for (int k = 0; k < 20000; ++k)
        skipped += "  LINE2 0, 0, 1, 1\n";
    skipped += " ELSE\n  i = i + 1\n ENDIF\nENDWHILE\nHOTSPOT2 i, 0\n";
    const Outcome jumped = RunScript(skipped);
    ASSERT_TRUE(jumped.result.error.empty()) << jumped.result.error;
    ASSERT_EQ(jumped.primitives.size(), 1u);
    EXPECT_EQ(jumped.primitives[0].primitive.c1.x, 30000.0);
}
