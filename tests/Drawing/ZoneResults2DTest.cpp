#include "DrawingTestSupport.hpp"

#include "Analysis/Isobands.hpp"
#include "Analysis/Isolines.hpp"
#include "Drawing/LegendsAndTables.hpp"
#include "Drawing/ZoneResults2D.hpp"

#include <algorithm>
#include <cmath>

namespace {

using namespace Kandelor;
using namespace DrawingTest;

// A 4 x 4 m Zone with a peak of 450 lx in its middle falling 200 lx per metre: with the levels 100 and 300 the
// middle band is a ring around the top band.
struct PreparedZone {
    Archicad::ProjectZone zone;
    Simulation::CalculationGrid grid;
    Archicad::ZoneDrawing drawing;
    Archicad::DrawingOptions options;

    PreparedZone() {
        zone.name = GS::UniString("Escritório", GS::CC_UTF8);
        zone.storey = 1;
        zone.floorLevel = 3.0;
        zone.outline.outer = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
        zone.maxX = zone.maxY = 4.0;
        grid.x0 = grid.y0 = 0.0;
        grid.dx = grid.dy = 0.25;
        grid.nx = grid.ny = 17;
        grid.calculationMask.assign(17 * 17, true);
        grid.statisticsMask.assign(17 * 17, true);
        drawing.zone = &zone;
        drawing.grid = &grid;
        drawing.values.grid = &grid;
        for (int j = 0; j < 17; ++j)
            for (int i = 0; i < 17; ++i)
                drawing.values.values.push_back(450.0 - 200.0 * std::hypot(i * 0.25 - 2.0, j * 0.25 - 2.0));
        drawing.values.values[0] = std::nan(""); // a node outside the calculation mask
        options.scale = 50;
        options.levels = {100, 300};
        options.values = true;
        options.valueSpacing = 1.0;
        drawing.isolines = Simulation::ComputeIsolines(drawing.values, options.levels);
        drawing.bands = Simulation::ComputeIsobands(drawing.values, options.levels);
        drawing.borderBandOutline.push_back({0, {{0.5, 0.5}, {3.5, 0.5}, {3.5, 3.5}, {0.5, 3.5}, {0.5, 0.5}}, true});
        drawing.statistics = {289, 231.4, 0.0, 450.0, 0.0};
        drawing.task = Simulation::MakeZoneTask("s1.2");
        drawing.requirements = {{"Em", "231 lx", "≥ 200 lx", true, true, 0, false},
                                {"Ra", "-", "≥ 80", false, false, 0, false},
                                {"UGR", "19", "≤ 22", true, true, 1, false}};
        drawing.observers.push_back({2.0, 2.0, 0.0, 1.0, GS::UniString("UGR 19", GS::CC_UTF8)});
    }
};

std::vector<const Host::ElementRecord*> OnLayer(API_ElemTypeID type, API_AttributeIndex layer) {
    std::vector<const Host::ElementRecord*> out;
    for (const auto* r : ElementsOf(type))
        if (r->head.layer == layer)
            out.push_back(r);
    return out;
}

class ZoneResults2DTest : public DrawingTestBase {
protected:
    Archicad::ResultLayers layers;
    std::vector<std::string> log;
    void Draw(const PreparedZone& prepared) {
        ASSERT_EQ(Step([&] {
                      GSErrCode err = Archicad::EnsureResultLayers(layers);
                      return err ? err : Archicad::DrawZoneResults2D(prepared.drawing, layers, prepared.options, log);
                  }),
                  NoError);
    }
};

TEST_F(ZoneResults2DTest, EveryPartLandsOnItsLayer) {
    PreparedZone prepared;
    Draw(prepared);
    EXPECT_TRUE(log.empty()) << log.front();

    // One fill per band polygon, holes kept, in the band's colour.
    std::size_t polygons = 0, withHole = 0;
    for (const auto& band : prepared.drawing.bands)
        for (const auto& p : band.polygons)
            ++polygons, withHole += p.holes.empty() ? 0 : 1;
    const auto fills = OnLayer(API_HatchID, layers.falseColour);
    ASSERT_EQ(fills.size(), polygons);
    ASSERT_GE(withHole, 1u);
    std::size_t fillsWithHole = 0;
    for (const auto* f : fills) {
        const API_PolygonMemo memo = ElementFields::GetPolygon(f->memo);
        fillsWithHole += memo.pends.size() > 2 ? 1 : 0;
        EXPECT_EQ(f->head.floorInd, 1);
        const API_HatchType h = ElementFields::GetHatch(AsElement(f));
        EXPECT_TRUE(h.useRgb);
        EXPECT_EQ(h.fillInd, standard.solidFill);
    }
    EXPECT_EQ(fillsWithHole, withHole);

    // One polyline per isoline, and labels far enough apart.
    const auto curves = OnLayer(API_PolyLineID, layers.isolux);
    EXPECT_EQ(curves.size(), prepared.drawing.isolines.size());
    const auto labels = OnLayer(API_TextID, layers.isolux);
    ASSERT_GE(labels.size(), 1u);
    for (std::size_t a = 0; a < labels.size(); ++a) {
        EXPECT_TRUE(TextOf(labels[a]) == "100 lx" || TextOf(labels[a]) == "300 lx") << TextOf(labels[a]);
        const API_TextType ta = ElementFields::GetText(AsElement(labels[a]));
        EXPECT_EQ(ta.anchor, 6);
        for (std::size_t b = a + 1; b < labels.size(); ++b) {
            const API_TextType tb = ElementFields::GetText(AsElement(labels[b]));
            EXPECT_GE(std::hypot(ta.x - tb.x, ta.y - tb.y), 0.35);
        }
    }

    // Values every metre (columns and rows 0, 4, 8, 12, 16), the NaN node left out.
    const auto values = OnLayer(API_TextID, layers.values);
    EXPECT_EQ(values.size(), 24u);
    bool centre = false;
    for (const auto* v : values) {
        const API_TextType t = ElementFields::GetText(AsElement(v));
        if (std::abs(t.x - 2.0) < 1e-9 && std::abs(t.y - 2.0) < 1e-9)
            centre = TextOf(v) == "450";
    }
    EXPECT_TRUE(centre);

    // On the legend layer: the dashed border, the observer's arrow, the caption, the label and the summary.
    const auto legendLines = OnLayer(API_PolyLineID, layers.legend);
    ASSERT_EQ(legendLines.size(), 2u);
    API_AttributeHeader dashed;
    dashed.typeID = API_LinetypeID;
    dashed.name = "Solvane - Tracejada";
    ASSERT_EQ(HostSearchAttribute(&dashed), NoError);
    EXPECT_EQ(ElementFields::GetPolyLine(AsElement(legendLines[0])).ltypeInd, dashed.index);
    const API_PolygonMemo arrow = ElementFields::GetPolygon(legendLines[1]->memo);
    ASSERT_EQ(arrow.coords.size(), 2u);
    EXPECT_NEAR(arrow.coords[1].y, 2.35, 1e-12);

    std::vector<std::string> legendTexts;
    const Host::ElementRecord* summary = nullptr;
    for (const auto* t : OnLayer(API_TextID, layers.legend)) {
        legendTexts.push_back(TextOf(t));
        if (TextOf(t).starts_with("Escritório"))
            summary = t;
    }
    ASSERT_EQ(legendTexts.size(), 3u);
    EXPECT_EQ(legendTexts[0], "Limite da área de tarefa");
    EXPECT_EQ(legendTexts[2], "UGR 19");
    // The label stands beside the arrow (up from (2, 2)), on its left, clear of the arrow and of its tip.
    const API_TextType mark = ElementFields::GetText(AsElement(OnLayer(API_TextID, layers.legend)[2]));
    EXPECT_EQ(mark.anchor, 5);
    EXPECT_NEAR(mark.x, 1.96, 1e-12);
    EXPECT_NEAR(mark.y, 2.2, 1e-12);
    const API_TextType caption = ElementFields::GetText(AsElement(OnLayer(API_TextID, layers.legend)[0]));
    EXPECT_NEAR(caption.x, 0.55, 1e-12);
    EXPECT_NEAR(caption.y, 3.5 + 0.8 * 0.05, 1e-12);

    ASSERT_NE(summary, nullptr);
    const API_ParagraphsMemo paragraphs = ElementFields::GetParagraphs(summary->memo);
    const std::string text = GS::Utf16ToUtf8(paragraphs.text);
    EXPECT_NE(text.find("Escritório  —  Salas de estar e convivência\r"), std::string::npos);
    EXPECT_NE(text.find("Verificação  —  ABNT NBR ISO/CIE 8995-1:2013"), std::string::npos);
    EXPECT_NE(text.find("RESULTADO"), std::string::npos);
    EXPECT_NE(text.find("Itens SEM DADO não entram no resultado"), std::string::npos);
    EXPECT_NE(text.find("Recomendações  —  4.2 e 4.8"), std::string::npos);
    EXPECT_NE(text.find("Folha de Trabalho \"Metodologia Solvane\" (MET)"), std::string::npos);
    const API_TextType block = ElementFields::GetText(AsElement(summary));
    EXPECT_TRUE(block.multiStyle);
    EXPECT_DOUBLE_EQ(block.x, 0.0);
    EXPECT_DOUBLE_EQ(block.y, 4.3);
    // The verdict of an unmet row without data reads in red, the met one in green.
    bool red = false, green = false;
    for (const auto& p : paragraphs.paragraphs)
        for (const auto& r : p.runs) {
            const std::u16string piece = paragraphs.text.substr(std::size_t(r.from), std::size_t(r.range));
            red = red || (piece == u"SEM DADO" && r.pen == 4);
            green = green || (piece == u"ATENDE" && r.pen == 3);
        }
    EXPECT_TRUE(red);
    EXPECT_TRUE(green);
}

TEST_F(ZoneResults2DTest, WithoutActivityOrSolidFill) {
    PreparedZone prepared;
    prepared.drawing.task = {};
    prepared.drawing.grid = nullptr;
    Host::TheProject().model.attributes.erase(
        std::remove_if(Host::TheProject().model.attributes.begin(), Host::TheProject().model.attributes.end(),
                       [](const Host::AttributeRecord& a) { return a.type == API_FilltypeID; }),
        Host::TheProject().model.attributes.end());
    Draw(prepared);
    EXPECT_TRUE(ElementsOf(API_HatchID).empty());
    EXPECT_TRUE(OnLayer(API_TextID, layers.values).empty());
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0], "mapa de cor falsa nao desenhado: o projeto nao tem um Preenchimento solido");
    const auto paragraphs = Archicad::ZoneSummaryParagraphs(prepared.drawing);
    ASSERT_EQ(paragraphs.size(), 5u);
    EXPECT_EQ(Commands::Utf8FromUniString(Archicad::ParagraphText(paragraphs[2])), "Em 231 lx   U0 0,00");
    EXPECT_EQ(Commands::Utf8FromUniString(Archicad::ParagraphText(paragraphs[3])),
              "sem atividade definida na Zona: sem verificação");
}

// A plane or a class of surfaces without calculation points shows that it has none, never 0 lx or a verdict.
TEST_F(ZoneResults2DTest, PlanesAndSurfacesWithoutPointsSayIt) {
    auto texts = [](const std::vector<Archicad::TextParagraph>& paragraphs) {
        std::vector<std::string> out;
        for (const auto& p : paragraphs)
            out.push_back(Commands::Utf8FromUniString(Archicad::ParagraphText(p)));
        return out;
    };
    PreparedZone vertical;
    vertical.drawing.requirements.clear();
    vertical.drawing.statistics = {};
    vertical.drawing.vertical = true;
    vertical.drawing.planeName = GS::UniString("parede vista", GS::CC_UTF8);
    EXPECT_EQ(texts(Archicad::ZoneSummaryParagraphs(vertical.drawing))[2], "parede vista:   sem pontos de cálculo");

    PreparedZone plan;
    plan.drawing.requirements.clear();
    plan.drawing.statistics = {};
    plan.drawing.task = {};
    const auto planTexts = texts(Archicad::ZoneSummaryParagraphs(plan.drawing));
    ASSERT_GE(planTexts.size(), 3u);
    EXPECT_EQ(planTexts[2], "sem pontos de cálculo");
    for (const std::string& line : planTexts)
        EXPECT_EQ(line.find("0 lx"), std::string::npos) << line;

    // Walls with points, a ceiling without: the ceiling row has no value and no verdict.
    PreparedZone surfaces;
    surfaces.drawing.surfaces.emplace_back();
    surfaces.drawing.wallStatistics = {10, 150.0, 90.0, 200.0, 0.6};
    surfaces.drawing.surfaceRequirement = {50.0, 30.0, 0.1};
    std::vector<std::string> rows;
    for (const std::string& line : texts(Archicad::ZoneSummaryParagraphs(surfaces.drawing)))
        if (line.starts_with("Paredes") || line.starts_with("Teto"))
            rows.push_back(line);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_NE(rows[0].find("150 lx"), std::string::npos) << rows[0];
    EXPECT_NE(rows[2].find("sem pontos"), std::string::npos) << rows[2];
    EXPECT_TRUE(rows[2].ends_with("SEM DADO")) << rows[2];
}

// A Zone whose task area has no calculated point (a block over it) has no Em or U0: with an activity its summary
// gives SEM DADO as the result, never a verdict; the points of its border band are said to be only there.
TEST_F(ZoneResults2DTest, AZoneWithoutTaskAreaPointsIsNotVerified) {
    struct Case {
        const char* name;
        bool activity;
        bool borderPoints; // false: no point at all
        std::vector<std::string> expected;
        bool vertical = false;
    };
    const std::string heading = "Escritório  —  Escrever, teclar, ler, processar dados";
    const std::string border = "64 pontos calculados só na faixa de borda, fora das estatísticas";
    const std::string result = "RESULTADO" + std::string(45, ' ') + "SEM DADO";
    const std::string why = "Sem pontos de cálculo na área de tarefa: Em e U0 não têm valor e a Zona não é verificada.";
    const std::string reference =
        "Metodologia e observações desta Zona: Folha de Trabalho \"Metodologia Solvane\" (MET)";
    const std::vector<Case> cases = {
        {"atividade, so a faixa de borda",
         true,
         true,
         {heading, " ", "sem pontos de cálculo", border, " ", "Verificação  —  ABNT NBR ISO/CIE 8995-1:2013", result,
          why, reference}},
        {"atividade, nenhum ponto",
         true,
         false,
         {heading, " ", "sem pontos de cálculo", " ", "Verificação  —  ABNT NBR ISO/CIE 8995-1:2013", result, why,
          reference}},
        {"sem atividade",
         false,
         true,
         {"Escritório", " ", "sem pontos de cálculo", border, "sem atividade definida na Zona: sem verificação",
          reference}},
        // A vertical plane has no border band: its points outside the statistics lie along its edges.
        {"plano vertical", false, true, {"Escritório", " ", "parede vista:   sem pontos de cálculo"}, true},
    };
    for (const Case& c : cases) {
        PreparedZone prepared;
        // The 17 x 17 nodes: the outer ring of 64 calculated outside the statistics, the inside taken by the block.
        for (int j = 0; j < 17; ++j)
            for (int i = 0; i < 17; ++i) {
                const bool ring = i == 0 || j == 0 || i == 16 || j == 16;
                prepared.grid.calculationMask[std::size_t(j * 17 + i)] = ring && c.borderPoints;
                prepared.grid.statisticsMask[std::size_t(j * 17 + i)] = false;
            }
        prepared.drawing.statistics = {};
        prepared.drawing.requirements.clear();
        prepared.drawing.task = c.activity ? Simulation::MakeZoneTask("s22.2") : Simulation::ZoneTask{};
        prepared.drawing.vertical = c.vertical;
        prepared.drawing.planeName = GS::UniString("parede vista", GS::CC_UTF8);
        const auto paragraphs = Archicad::ZoneSummaryParagraphs(prepared.drawing);
        std::vector<std::string> texts;
        for (const auto& p : paragraphs)
            texts.push_back(Commands::Utf8FromUniString(Archicad::ParagraphText(p)));
        EXPECT_EQ(texts, c.expected) << c.name;
        for (const auto& p : paragraphs) {
            const std::string text = Commands::Utf8FromUniString(Archicad::ParagraphText(p));
            if (text == result || text == why) {
                EXPECT_EQ(p.runs.back().style, 3) << c.name << ": red, as an unmet or missing item";
            }
        }
    }
}

TEST(IsolineLabels, SpacingRules) {
    std::vector<Simulation::Point2D> line;
    for (int i = 0; i < 6; ++i)
        line.push_back({i * 0.1, 0.0});
    EXPECT_EQ(Archicad::IsolineLabelPoint({line.begin(), line.begin() + 5}, {}), -1); // five points: never
    EXPECT_EQ(Archicad::IsolineLabelPoint(line, {}), 0);                              // first curve: first point
    EXPECT_EQ(Archicad::IsolineLabelPoint(line, {{0.0, 0.0}}), 5);                    // farthest from the label
    EXPECT_EQ(Archicad::IsolineLabelPoint(line, {{0.25, 0.2}}), -1);                  // nowhere 0.35 m free
    // Where the label would run over the wall the point is not taken.
    const Archicad::LabelRoom room{0.15, -1.0, 0.35, 1.0};
    EXPECT_EQ(Archicad::IsolineLabelPoint(line, {}, &room), 2);
    EXPECT_EQ(Archicad::IsolineLabelPoint(line, {{0.3, 0.0}}, &room), -1);
    // Nor where its box (0.15 x 0.05 m up and to the right) would cross a line to keep clear of.
    const std::vector<Simulation::Isoline> dashed{{0.0, {{0.32, -1.0}, {0.32, 1.0}}}};
    const Archicad::LabelRoom clear{0.15, -1.0, 1.0, 1.0, 0.15, 0.05, &dashed};
    EXPECT_EQ(Archicad::IsolineLabelPoint(line, {}, &clear), 4);
}

TEST(ValueGrid, SpacingCentresTheWrittenNodes) {
    Simulation::CalculationGrid grid;
    grid.dx = grid.dy = 0.25;
    struct Case {
        int n;
        double spacing;
        std::vector<int> expected;
    };
    for (const Case& c : {Case{9, 0.5, {0, 2, 4, 6, 8}}, Case{11, 1.0, {1, 5, 9}}, Case{3, 0.1, {0, 1, 2}}}) {
        grid.nx = grid.ny = c.n;
        std::vector<int> columns;
        for (const auto& [column, row] : Archicad::ValueNodes(grid, c.spacing))
            if (row == c.expected.front())
                columns.push_back(column);
        EXPECT_EQ(columns, c.expected) << c.n << " " << c.spacing;
    }
}

TEST_F(ZoneResults2DTest, LegendReadsFromTheTop) {
    Archicad::DrawingOptions options;
    options.levels = {100, 300};
    options.scale = 100;
    ASSERT_EQ(Step([&] {
                  GSErrCode err = Archicad::EnsureResultLayers(layers);
                  return err ? err : Archicad::DrawIlluminanceLegend(10.0, 5.0, 0, layers, options, log);
              }),
              NoError);
    std::vector<std::pair<double, std::string>> labels;
    for (const auto* t : ElementsOf(API_TextID))
        labels.emplace_back(ElementFields::GetText(AsElement(t)).y, TextOf(t));
    std::sort(labels.begin(), labels.end(), [](auto& a, auto& b) { return a.first > b.first; });
    ASSERT_EQ(labels.size(), 4u);
    EXPECT_EQ(labels[0].second, "Iluminância (lx)");
    EXPECT_EQ(labels[1].second, "≥ 300");
    EXPECT_EQ(labels[2].second, "100 a 300");
    EXPECT_EQ(labels[3].second, "< 100");
    EXPECT_NEAR(labels[1].first, 5.0 + (-5.5 - 4.0 + 0.6) * 0.1, 1e-12);
    EXPECT_EQ(ElementsOf(API_HatchID).size(), 3u);
}

} // namespace
