#include "Photometry/ContractWriter.hpp"
#include "Photometry/PlanSymbolData.hpp"

#include <gtest/gtest.h>

namespace Kandelor::Photometry {
namespace {

using Type = ContractParameterType;

struct Row {
    const char* name;
    Type type;
    bool hidden;
    const char* description;
};

// The contract, version 7, in its order.
const Row contract[] = {
    {"kdContractVersion", Type::Integer, true, "Versao do contrato Solvane"},
    {"kdTitleIdentification", Type::Title, false, "Identificação"},
    {"kdManufacturer", Type::String, false, "Fabricante"},
    {"kdCatalog", Type::String, false, "Código de catálogo"},
    {"kdLuminaire", Type::String, false, "Descrição"},
    {"kdLamp", Type::String, false, "Lâmpada"},
    {"kdIesFileName", Type::String, false, "Arquivo IES de origem"},
    {"kdTitleCircuit", Type::Title, false, "Circuito"},
    {"kdCircuit", Type::String, false, "Circuito (texto na planta)"},
    {"kdCircuitSize", Type::Real, false, "Tamanho do texto (mm)"},
    {"kdCircuitPen", Type::Pen, false, "Caneta do texto"},
    {"kdCircuitX", Type::Length, false, "Posição X do texto"},
    {"kdCircuitY", Type::Length, false, "Posição Y do texto"},
    {"kdTitleCalculation", Type::Title, false, "Cálculo"},
    {"kdLightOn", Type::Boolean, false, "Ligada no cálculo"},
    {"kdMaintenanceFactor", Type::Real, false, "Fator de manutenção"},
    {"kdDimming", Type::Real, false, "Dimerização (1 = 100%)"},
    {"kdInputWatts", Type::Real, false, "Potência (W)"},
    {"kdLuminousFlux", Type::Real, false, "Fluxo luminoso (lm)"},
    {"kdTitleAiming", Type::Title, false, "Posição da luz"},
    {"kdFlangeDepth", Type::Length, false, "Aba abaixo do forro (origem na face do forro)"},
    {"kdCenterX", Type::Length, false, "Centro fotométrico X"},
    {"kdCenterY", Type::Length, false, "Centro fotométrico Y"},
    {"kdCenterZ", Type::Length, false, "Centro fotométrico Z"},
    {"kdC0Rotation", Type::Angle, false, "Rotação do plano C0"},
    {"kdTiltAngle", Type::Angle, false, "Inclinação do facho (a partir da vertical)"},
    {"kdTiltDirection", Type::Angle, false, "Direção da inclinação em planta"},
    {"kdTitleDisplay", Type::Title, false, "Representação"},
    {"kdShowPhotometry", Type::Boolean, false, "Mostrar centro fotométrico e direção da luz"},
    {"showAxis", Type::Boolean, false, "Mostrar eixo (X) no símbolo"},
    {"kdSymbolPen", Type::Pen, false, "Caneta do símbolo"},
    {"kdPlanSymbol", Type::Integer, true, "Símbolo em planta"},
    {"kdPlanSymbolSize", Type::Real, false, "Tamanho do símbolo (mm no papel)"},
    {"kdSymbolFill", Type::Integer, true, "Preenchimento do símbolo"},
    {"kdSymbolCount", Type::Integer, true, "Linhas do símbolo"},
    {"kdSymbolData", Type::RealArray, true, "Desenho do símbolo"},
    {"kdIesKeywords", Type::StringArray, true, "Cabecalho do IES"},
    {"kdLampCount", Type::Integer, true, "IES: numero de lampadas"},
    {"kdLumensPerLamp", Type::Real, true, "IES: lumens por lampada (-1 = absoluta)"},
    {"kdCandelaMultiplier", Type::Real, true, "IES: multiplicador de candela"},
    {"kdPhotometricType", Type::Integer, true, "IES: tipo fotometrico"},
    {"kdUnitsType", Type::Integer, true, "IES: unidade (1 pes, 2 metros)"},
    {"kdWidth", Type::Real, true, "IES: largura da abertura"},
    {"kdLength", Type::Real, true, "IES: comprimento da abertura"},
    {"kdHeight", Type::Real, true, "IES: altura da abertura"},
    {"kdBallastFactor", Type::Real, true, "IES: fator de reator"},
    {"kdFutureUse", Type::Real, true, "IES: campo reservado"},
    {"kdTiltMode", Type::Integer, true, "IES: TILT (0 nenhum, 1 incluso, 2 arquivo)"},
    {"kdTiltFile", Type::String, true, "IES: arquivo de TILT"},
    {"kdTiltGeometry", Type::Integer, true, "IES: geometria do TILT"},
    {"kdTiltAngles", Type::RealArray, true, "IES: angulos do TILT"},
    {"kdTiltFactors", Type::RealArray, true, "IES: fatores do TILT"},
    {"kdVerticalAngles", Type::RealArray, true, "IES: angulos verticais"},
    {"kdHorizontalAngles", Type::RealArray, true, "IES: angulos horizontais"},
    {"kdCandela", Type::RealArray, true, "IES: candelas [horizontal][vertical]"},
};

const ContractParameter& Get(const std::vector<ContractParameter>& parameters, const std::string& name) {
    for (const ContractParameter& p : parameters)
        if (p.name == name)
            return p;
    static const ContractParameter missing{.name = "<missing>"};
    ADD_FAILURE() << "no parameter " << name;
    return missing;
}

TEST(ContractWriter, DefaultRecordGivesTheWholeContract) {
    const auto parameters = WriteContractParameters(IesPhotometry{}, LuminaireSettings{});
    ASSERT_EQ(parameters.size(), 55u);
    for (size_t i = 0; i < parameters.size(); ++i) {
        const ContractParameter& p = parameters[i];
        SCOPED_TRACE(contract[i].name);
        EXPECT_EQ(p.name, contract[i].name);
        EXPECT_EQ(p.type, contract[i].type);
        EXPECT_EQ(p.hidden, contract[i].hidden);
        EXPECT_EQ(p.description, contract[i].description);
        const bool scalar = p.type != Type::RealArray && p.type != Type::StringArray;
        if (scalar) {
            EXPECT_EQ(p.rows, 0);
            EXPECT_EQ(p.columns, 0);
            EXPECT_TRUE(p.values.empty());
            EXPECT_TRUE(p.texts.empty());
        }
        if (p.type == Type::Title) {
            EXPECT_EQ(p.value, 0.0);
        }
        if (p.type == Type::RealArray) {
            EXPECT_EQ(p.values.size(), static_cast<size_t>(p.rows) * static_cast<size_t>(p.columns));
        }
        EXPECT_TRUE(p.name == "showAxis" || p.name.rfind("kd", 0) == 0);
    }

    struct Value {
        const char* name;
        double value;
    } values[] = {
        {"kdContractVersion", 7}, {"kdCircuitSize", 2.5}, {"kdCircuitPen", 1},          {"kdCircuitX", 0.08},
        {"kdCircuitY", 0.08},     {"kdLightOn", 1},       {"kdMaintenanceFactor", 0.8}, {"kdDimming", 1},
        {"kdInputWatts", 0},      {"kdLuminousFlux", 0},  {"kdShowPhotometry", 1},      {"showAxis", 0},
        {"kdSymbolPen", 1},       {"kdPlanSymbol", 2},    {"kdPlanSymbolSize", 4},      {"kdSymbolFill", 0},
        {"kdSymbolCount", 3},     {"kdLampCount", 1},     {"kdLumensPerLamp", 1000},    {"kdCandelaMultiplier", 1},
        {"kdPhotometricType", 1}, {"kdUnitsType", 2},     {"kdBallastFactor", 1},       {"kdFutureUse", 1},
        {"kdTiltMode", 0},        {"kdTiltGeometry", 1}};
    for (const Value& v : values)
        EXPECT_EQ(Get(parameters, v.name).value, v.value) << v.name;

    const ContractParameter& keywords = Get(parameters, "kdIesKeywords");
    EXPECT_EQ(keywords.rows, 1);
    EXPECT_EQ(keywords.columns, 1);
    EXPECT_EQ(keywords.texts, std::vector<std::string>{""});
    for (const char* name : {"kdTiltAngles", "kdTiltFactors", "kdVerticalAngles", "kdHorizontalAngles", "kdCandela"}) {
        const ContractParameter& table = Get(parameters, name);
        EXPECT_EQ(table.rows, 1) << name;
        EXPECT_EQ(table.columns, 1) << name;
        EXPECT_EQ(table.values, std::vector<double>{0.0}) << name;
    }
}

TEST(ContractWriter, SymbolDefaultsAreBuiltInTwo) {
    const auto parameters = WriteContractParameters(IesPhotometry{}, LuminaireSettings{.symbolFill = 9});
    const ContractParameter& data = Get(parameters, "kdSymbolData");
    EXPECT_EQ(data.rows, 256);
    EXPECT_EQ(data.columns, 6);
    ASSERT_EQ(data.values.size(), 1536u);
    const double q = 0.7071067811865476;
    const std::vector<double> firstRows{2, 0, 0, 1, 0, 0, 1, -q, -q, q, q, 0, 1, -q, q, q, -q, 0};
    EXPECT_EQ(std::vector<double>(data.values.begin(), data.values.begin() + 18), firstRows);
    for (size_t i = 18; i < data.values.size(); ++i)
        ASSERT_EQ(data.values[i], 0.0) << i;
    EXPECT_EQ(Get(parameters, "kdSymbolFill").value, 9.0);
}

TEST(ContractWriter, SettingsAndPhotometryValues) {
    IesPhotometry ies;
    ies.inputWatts = 97.2;
    ies.numberOfLamps = 2;
    ies.lumensPerLamp = -1;
    ies.width = -0.3;
    ies.tiltMode = 2;
    ies.tiltFile = "lamp.tlt";
    const LuminaireSettings settings{.iesFileName = "a.ies",
                                     .centerX = 0.1,
                                     .centerY = -0.2,
                                     .centerZ = 0.3,
                                     .c0Rotation = 90,
                                     .tiltAngle = 15,
                                     .tiltDirection = 45,
                                     .flangeDepth = 0.02,
                                     .maintenanceFactor = 0.7};
    const auto p = WriteContractParameters(ies, settings);
    EXPECT_EQ(Get(p, "kdIesFileName").text, "a.ies");
    EXPECT_EQ(Get(p, "kdCenterX").value, 0.1);
    EXPECT_EQ(Get(p, "kdCenterY").value, -0.2);
    EXPECT_EQ(Get(p, "kdCenterZ").value, 0.3);
    EXPECT_EQ(Get(p, "kdC0Rotation").value, 90.0);
    EXPECT_EQ(Get(p, "kdTiltAngle").value, 15.0);
    EXPECT_EQ(Get(p, "kdTiltDirection").value, 45.0);
    EXPECT_EQ(Get(p, "kdFlangeDepth").value, 0.02);
    EXPECT_EQ(Get(p, "kdMaintenanceFactor").value, 0.7);
    EXPECT_EQ(Get(p, "kdInputWatts").value, 97.2);
    EXPECT_EQ(Get(p, "kdLampCount").value, 2.0);
    EXPECT_EQ(Get(p, "kdLumensPerLamp").value, -1.0);
    EXPECT_EQ(Get(p, "kdWidth").value, -0.3);
    EXPECT_EQ(Get(p, "kdTiltMode").value, 2.0);
    EXPECT_EQ(Get(p, "kdTiltFile").text, "lamp.tlt");
    EXPECT_TRUE(Get(p, "kdTiltFile").hidden);
}

TEST(ContractWriter, TextsAreCutAt255BytesOnCharacterBoundaries) {
    IesPhotometry ies;
    ies.keywords = {
        {"MANUFAC", std::string(300, 'M')}, {"LUMCAT", std::string(254, 'c') + "ç" + "tail"}, {"LAMP", "Lâmpada"}};
    ies.tiltFile = std::string(253, 't') + "€x";
    const auto p = WriteContractParameters(ies, LuminaireSettings{.iesFileName = std::string(400, 'f')});
    EXPECT_EQ(Get(p, "kdManufacturer").text, std::string(255, 'M'));
    EXPECT_EQ(Get(p, "kdCatalog").text, std::string(254, 'c'));
    EXPECT_EQ(Get(p, "kdLamp").text, "Lâmpada");
    EXPECT_EQ(Get(p, "kdTiltFile").text, std::string(253, 't'));
    EXPECT_EQ(Get(p, "kdIesFileName").text, std::string(255, 'f'));
    for (const std::string& row : Get(p, "kdIesKeywords").texts)
        EXPECT_LE(row.size(), 255u);
}

TEST(ContractWriter, KeywordLines) {
    struct Case {
        const char* name;
        std::string key, value;
        std::vector<std::string> lines;
    };
    const std::string v600(600, 'v');
    const Case cases[] = {
        {"line feed", "LUMCAT", "A\nB", {"[LUMCAT] A", "[MORE] B"}},
        {"empty value", "LUMCAT", "", {"[LUMCAT] "}},
        {"ending in a line feed", "LUMCAT", "A\n", {"[LUMCAT] A", "[MORE] "}},
        {"carriage return kept", "X", "a\r\nb", {"[X] a\r", "[MORE] b"}},
        {"600 bytes",
         "TEST",
         v600,
         {"[TEST] " + v600.substr(0, 248), "[MORE] " + v600.substr(248, 248), "[MORE] " + v600.substr(496)}},
        {"short key fills its own row to 255 bytes",
         "_RA",
         std::string(300, 'r'),
         {"[_RA] " + std::string(249, 'r'), "[MORE] " + std::string(51, 'r')}},
        {"short key cut before a two-byte character",
         "AB",
         std::string(249, 'x') + "çyy",
         {"[AB] " + std::string(249, 'x'), "[MORE] çyy"}},
        {"long second physical line",
         "K",
         "a\n" + std::string(250, 'b'),
         {"[K] a", "[MORE] " + std::string(248, 'b'), "[MORE] bb"}},
        {"long key",
         "KEYWORD_WITH_A_LONG_NAME_" + std::string(75, 'K'),
         std::string(200, 'x'),
         {"[KEYWORD_WITH_A_LONG_NAME_" + std::string(75, 'K') + "] " + std::string(152, 'x'),
          "[MORE] " + std::string(48, 'x')}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> lines;
        AppendKeywordLines(lines, c.key, c.value);
        EXPECT_EQ(lines, c.lines);
        for (const std::string& line : lines)
            EXPECT_LE(line.size(), 255u);
    }

    // A key too long for any value is cut so that its row still fits.
    std::vector<std::string> lines;
    AppendKeywordLines(lines, std::string(300, 'K'), "valor");
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines)
        EXPECT_LE(line.size(), 255u);

    IesPhotometry ies;
    ies.keywords = {{"TEST", "x"}, {"MANUFAC", "m"}};
    ies.otherLines = {"linha solta"};
    EXPECT_EQ(KeywordLines(ies), (std::vector<std::string>{"[TEST] x", "[MANUFAC] m", "[OTHER] linha solta"}));
}

TEST(ContractWriter, CandelaTableOneRowPerHorizontalAngle) {
    IesPhotometry ies;
    for (int v = 0; v < 19; ++v)
        ies.verticalAngles.push_back(v * 10.0);
    for (int h = 0; h < 37; ++h)
        ies.horizontalAngles.push_back(h * 10.0);
    for (int h = 0; h < 37; ++h) {
        ies.candela.emplace_back();
        for (int v = 0; v < 19; ++v)
            ies.candela.back().push_back(h * 100 + v);
    }
    const auto p = WriteContractParameters(ies, LuminaireSettings{});
    ASSERT_EQ(p.size(), 55u);
    const ContractParameter& candela = Get(p, "kdCandela");
    EXPECT_EQ(candela.rows, 37);
    EXPECT_EQ(candela.columns, 19);
    ASSERT_EQ(candela.values.size(), 703u);
    EXPECT_EQ(candela.values[0], 0.0);
    EXPECT_EQ(candela.values[18], 18.0);
    EXPECT_EQ(candela.values[19], 100.0);
    EXPECT_EQ(candela.values[702], 3618.0);
    EXPECT_EQ(Get(p, "kdVerticalAngles").rows, 19);
    EXPECT_EQ(Get(p, "kdHorizontalAngles").rows, 37);
    EXPECT_GT(Get(p, "kdLuminousFlux").value, 0.0);
}

TEST(ContractWriter, RaggedCandelaTableIsRefused) {
    IesPhotometry base;
    base.verticalAngles = {0, 45, 90};
    base.horizontalAngles = {0, 90};
    base.candela = {{1, 2, 3}, {4, 5, 6}};
    ASSERT_EQ(WriteContractParameters(base, LuminaireSettings{}).size(), 55u);

    struct Case {
        const char* name;
        std::vector<std::vector<double>> candela;
    } cases[] = {
        {"row missing", {{1, 2, 3}}},
        {"short row", {{1, 2, 3}, {4, 5}}},
        {"same count, wrong rows", {{1, 2, 3, 4}, {5, 6}}},
        {"extra row", {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}},
        {"no values at all", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IesPhotometry ies = base;
        ies.candela = c.candela;
        std::string error;
        EXPECT_TRUE(WriteContractParameters(ies, LuminaireSettings{}, &error).empty());
        EXPECT_NE(error.find("tabela kdCandela"), std::string::npos) << error;
    }
    IesPhotometry ies = base;
    ies.candela = {{1, 2, 3}, {4, 5}};
    std::string error;
    WriteContractParameters(ies, LuminaireSettings{}, &error);
    EXPECT_EQ(error, "tabela kdCandela com 2 linhas e 5 valores, esperadas 2 linhas de 3 valores");
}

TEST(ContractWriter, ParameterMakers) {
    const ContractParameter text = MakeTextParameter("kdX", std::string(256, 'a'), "d");
    EXPECT_EQ(text.type, Type::String);
    EXPECT_FALSE(text.hidden);
    EXPECT_EQ(text.text.size(), 255u);

    const auto table = MakeRealArrayParameter("kdT", {1, 2, 3, 4, 5, 6}, 2, 3, "t");
    ASSERT_TRUE(table.has_value());
    EXPECT_TRUE(table->hidden);
    EXPECT_EQ(table->rows, 2);
    EXPECT_EQ(table->columns, 3);
    const auto empty = MakeRealArrayParameter("kdT", {}, 0, 1, "t");
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(empty->values, std::vector<double>{0.0});
    EXPECT_EQ(empty->rows, 1);
    EXPECT_FALSE(MakeRealArrayParameter("kdT", {1, 2, 3}, 2, 3, "t").has_value());
    EXPECT_FALSE(MakeRealArrayParameter("kdT", {}, 2, 3, "t").has_value());
    EXPECT_FALSE(MakeRealArrayParameter("kdT", {1, 2}, -1, -2, "t").has_value());

    for (const char* name : {"kdCircuit", "kdCircuitSize", "kdCircuitPen", "kdCircuitX", "kdCircuitY"})
        EXPECT_TRUE(IsCircuitParameter(name)) << name;
    for (const char* name : {"kdcircuit", "kdCircuitZ", "kdTitleCircuit", ""})
        EXPECT_FALSE(IsCircuitParameter(name)) << name;
}

} // namespace
} // namespace Kandelor::Photometry
