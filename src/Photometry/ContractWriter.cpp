#include "Photometry/ContractWriter.hpp"

#include "Photometry/PlanSymbolData.hpp"
#include "Photometry/PlanSymbolLibrary.hpp"
#include "Photometry/Utf8Text.hpp"

#include <algorithm>
#include <cmath>

namespace Kandelor::Photometry {

namespace {

using Type = ContractParameterType;

// Every keyword row fits a host text: "[" key "] " plus its piece, or "[MORE] " plus a piece of 248 bytes.
constexpr std::size_t KeywordLineRoom = MaxParameterTextBytes - 3; // 252, less the key's own length
constexpr std::size_t MoreLineRoom = MaxParameterTextBytes - 7;    // 248
const std::string MorePrefix = "[MORE] ";

// A key longer than this would leave too little room for one character of its value; such keys do not occur in
// IES files, and cutting them keeps every row within the host's limit.
constexpr std::size_t MaxKeyBytes = KeywordLineRoom - 4;

double WholeNumber(std::int32_t value) {
    return static_cast<double>(value);
}

std::string CandelaShapeError(const IesPhotometry& photometry, std::size_t valueCount) {
    return "tabela kdCandela com " + std::to_string(photometry.candela.size()) + " linhas e " +
           std::to_string(valueCount) + " valores, esperadas " + std::to_string(photometry.horizontalAngles.size()) +
           " linhas de " + std::to_string(photometry.verticalAngles.size()) + " valores";
}

ContractParameter ColumnList(const char* name, const std::vector<double>& values, const char* description) {
    // A list with columns = 1 always holds rows x columns values.
    return *MakeRealArrayParameter(name, values, static_cast<std::int32_t>(values.size()), 1, description);
}

} // namespace

void AppendKeywordLines(std::vector<std::string>& lines, const std::string& key, const std::string& value) {
    const std::string shownKey = key.size() > MaxKeyBytes ? TruncateUtf8(key, MaxKeyBytes) : key;
    const std::string ownPrefix = "[" + shownKey + "] ";
    // The keyword's own row fills up to 255 bytes; the "[MORE] " rows that continue the same physical line are
    // never wider than that first piece, so a short key gets one wider first row and no overlong continuation.
    const std::size_t ownRoom = KeywordLineRoom - shownKey.size();
    const std::size_t firstContinuationRoom = std::min(ownRoom, MoreLineRoom);

    std::size_t start = 0;
    for (bool firstPhysical = true;; firstPhysical = false) {
        const std::size_t end = value.find('\n', start);
        const std::string physical = value.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::vector<std::string> pieces;
        if (firstPhysical) {
            // As in SplitUtf8Chunks: a piece that holds no character of a non-empty line ends the line.
            const std::string first = TruncateUtf8(physical, ownRoom);
            if (!first.empty() || physical.empty())
                pieces.push_back(first);
            if (!first.empty() && first.size() < physical.size())
                for (std::string& piece : SplitUtf8Chunks(physical.substr(first.size()), firstContinuationRoom))
                    pieces.push_back(std::move(piece));
        } else {
            pieces = SplitUtf8Chunks(physical, MoreLineRoom);
        }
        for (std::size_t i = 0; i < pieces.size(); ++i)
            lines.push_back((firstPhysical && i == 0 ? ownPrefix : MorePrefix) + pieces[i]);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
}

std::vector<std::string> KeywordLines(const IesPhotometry& photometry) {
    std::vector<std::string> lines;
    for (const IesKeyword& keyword : photometry.keywords)
        AppendKeywordLines(lines, keyword.name, keyword.value);
    for (const std::string& line : photometry.otherLines)
        AppendKeywordLines(lines, "OTHER", line);
    return lines;
}

std::vector<ContractParameter> WriteContractParameters(const IesPhotometry& photometry,
                                                       const LuminaireSettings& settings, std::string* error) {
    std::vector<double> candela;
    for (const std::vector<double>& row : photometry.candela)
        candela.insert(candela.end(), row.begin(), row.end());
    const std::size_t nH = photometry.horizontalAngles.size();
    const std::size_t nV = photometry.verticalAngles.size();
    std::optional<ContractParameter> candelaTable =
        MakeRealArrayParameter("kdCandela", candela, static_cast<std::int32_t>(nH), static_cast<std::int32_t>(nV),
                               "IES: candelas [horizontal][vertical]");
    // Rows of the wrong length could still add up to nH x nV values and be read back shifted.
    const bool rowsFit =
        candela.empty() || (photometry.candela.size() == nH &&
                            std::all_of(photometry.candela.begin(), photometry.candela.end(),
                                        [nV](const std::vector<double>& row) { return row.size() == nV; }));
    if (!candelaTable || !rowsFit) {
        if (error)
            *error = CandelaShapeError(photometry, candela.size());
        return {};
    }

    double flux = TotalLuminousFlux(photometry);
    if (!(flux >= 0.0))
        flux = 0.0;

    Archicad::PlanSymbolDataTable symbolTable;
    for (const Archicad::PlanSymbol& symbol : Archicad::BuiltInPlanSymbols())
        if (symbol.id == 2)
            symbolTable = Archicad::PlanSymbolDataTableOf(symbol);

    std::vector<std::string> keywordLines = KeywordLines(photometry);
    if (keywordLines.empty())
        keywordLines.emplace_back();
    ContractParameter keywords = MakeParameter("kdIesKeywords", Type::StringArray, 0.0, "Cabecalho do IES", true);
    keywords.rows = static_cast<std::int32_t>(keywordLines.size());
    keywords.columns = 1;
    keywords.texts = std::move(keywordLines);

    ContractParameter tiltFile = MakeTextParameter("kdTiltFile", photometry.tiltFile, "IES: arquivo de TILT");
    tiltFile.hidden = true;

    std::vector<ContractParameter> p;
    p.reserve(55);
    p.push_back(MakeParameter("kdContractVersion", Type::Integer, ContractVersion, "Versao do contrato Solvane", true));
    p.push_back(MakeTitleParameter("kdTitleIdentification", "Identificação"));
    p.push_back(MakeTextParameter("kdManufacturer", KeywordValue(photometry, "MANUFAC"), "Fabricante"));
    p.push_back(MakeTextParameter("kdCatalog", KeywordValue(photometry, "LUMCAT"), "Código de catálogo"));
    p.push_back(MakeTextParameter("kdLuminaire", KeywordValue(photometry, "LUMINAIRE"), "Descrição"));
    p.push_back(MakeTextParameter("kdLamp", KeywordValue(photometry, "LAMP"), "Lâmpada"));
    p.push_back(MakeTextParameter("kdIesFileName", settings.iesFileName, "Arquivo IES de origem"));
    p.push_back(MakeTitleParameter("kdTitleCircuit", "Circuito"));
    p.push_back(MakeTextParameter("kdCircuit", "", "Circuito (texto na planta)"));
    p.push_back(MakeParameter("kdCircuitSize", Type::Real, 2.5, "Tamanho do texto (mm)", false));
    p.push_back(MakeParameter("kdCircuitPen", Type::Pen, 1, "Caneta do texto", false));
    p.push_back(MakeParameter("kdCircuitX", Type::Length, 0.08, "Posição X do texto", false));
    p.push_back(MakeParameter("kdCircuitY", Type::Length, 0.08, "Posição Y do texto", false));
    p.push_back(MakeTitleParameter("kdTitleCalculation", "Cálculo"));
    p.push_back(MakeParameter("kdLightOn", Type::Boolean, 1, "Ligada no cálculo", false));
    p.push_back(
        MakeParameter("kdMaintenanceFactor", Type::Real, settings.maintenanceFactor, "Fator de manutenção", false));
    p.push_back(MakeParameter("kdDimming", Type::Real, 1, "Dimerização (1 = 100%)", false));
    p.push_back(MakeParameter("kdInputWatts", Type::Real, photometry.inputWatts, "Potência (W)", false));
    p.push_back(MakeParameter("kdLuminousFlux", Type::Real, flux, "Fluxo luminoso (lm)", false));
    p.push_back(MakeTitleParameter("kdTitleAiming", "Posição da luz"));
    p.push_back(MakeParameter("kdFlangeDepth", Type::Length, settings.flangeDepth,
                              "Aba abaixo do forro (origem na face do forro)", false));
    p.push_back(MakeParameter("kdCenterX", Type::Length, settings.centerX, "Centro fotométrico X", false));
    p.push_back(MakeParameter("kdCenterY", Type::Length, settings.centerY, "Centro fotométrico Y", false));
    p.push_back(MakeParameter("kdCenterZ", Type::Length, settings.centerZ, "Centro fotométrico Z", false));
    p.push_back(MakeParameter("kdC0Rotation", Type::Angle, settings.c0Rotation, "Rotação do plano C0", false));
    p.push_back(MakeParameter("kdTiltAngle", Type::Angle, settings.tiltAngle,
                              "Inclinação do facho (a partir da vertical)", false));
    p.push_back(MakeParameter("kdTiltDirection", Type::Angle, settings.tiltDirection, "Direção da inclinação em planta",
                              false));
    p.push_back(MakeTitleParameter("kdTitleDisplay", "Representação"));
    p.push_back(
        MakeParameter("kdShowPhotometry", Type::Boolean, 1, "Mostrar centro fotométrico e direção da luz", false));
    p.push_back(MakeParameter("showAxis", Type::Boolean, 0, "Mostrar eixo (X) no símbolo", false));
    p.push_back(MakeParameter("kdSymbolPen", Type::Pen, 1, "Caneta do símbolo", false));
    p.push_back(MakeParameter("kdPlanSymbol", Type::Integer, 2, "Símbolo em planta", true));
    p.push_back(MakeParameter("kdPlanSymbolSize", Type::Real, 4, "Tamanho do símbolo (mm no papel)", false));
    p.push_back(MakeParameter("kdSymbolFill", Type::Integer, WholeNumber(settings.symbolFill),
                              "Preenchimento do símbolo", true));
    p.push_back(
        MakeParameter("kdSymbolCount", Type::Integer, WholeNumber(symbolTable.rowCount), "Linhas do símbolo", true));
    p.push_back(*MakeRealArrayParameter("kdSymbolData", symbolTable.values, Archicad::SymbolDataRows,
                                        Archicad::SymbolDataColumns, "Desenho do símbolo"));
    p.push_back(std::move(keywords));
    p.push_back(MakeParameter("kdLampCount", Type::Integer, WholeNumber(photometry.numberOfLamps),
                              "IES: numero de lampadas", true));
    p.push_back(MakeParameter("kdLumensPerLamp", Type::Real, photometry.lumensPerLamp,
                              "IES: lumens por lampada (-1 = absoluta)", true));
    p.push_back(MakeParameter("kdCandelaMultiplier", Type::Real, photometry.candelaMultiplier,
                              "IES: multiplicador de candela", true));
    p.push_back(MakeParameter("kdPhotometricType", Type::Integer, WholeNumber(photometry.photometricType),
                              "IES: tipo fotometrico", true));
    p.push_back(MakeParameter("kdUnitsType", Type::Integer, WholeNumber(photometry.unitsType),
                              "IES: unidade (1 pes, 2 metros)", true));
    p.push_back(MakeParameter("kdWidth", Type::Real, photometry.width, "IES: largura da abertura", true));
    p.push_back(MakeParameter("kdLength", Type::Real, photometry.length, "IES: comprimento da abertura", true));
    p.push_back(MakeParameter("kdHeight", Type::Real, photometry.height, "IES: altura da abertura", true));
    p.push_back(MakeParameter("kdBallastFactor", Type::Real, photometry.ballastFactor, "IES: fator de reator", true));
    p.push_back(MakeParameter("kdFutureUse", Type::Real, photometry.futureUse, "IES: campo reservado", true));
    p.push_back(MakeParameter("kdTiltMode", Type::Integer, WholeNumber(photometry.tiltMode),
                              "IES: TILT (0 nenhum, 1 incluso, 2 arquivo)", true));
    p.push_back(std::move(tiltFile));
    p.push_back(MakeParameter("kdTiltGeometry", Type::Integer, WholeNumber(photometry.tiltGeometry),
                              "IES: geometria do TILT", true));
    p.push_back(ColumnList("kdTiltAngles", photometry.tiltAngles, "IES: angulos do TILT"));
    p.push_back(ColumnList("kdTiltFactors", photometry.tiltFactors, "IES: fatores do TILT"));
    p.push_back(ColumnList("kdVerticalAngles", photometry.verticalAngles, "IES: angulos verticais"));
    p.push_back(ColumnList("kdHorizontalAngles", photometry.horizontalAngles, "IES: angulos horizontais"));
    p.push_back(std::move(*candelaTable));
    return p;
}

} // namespace Kandelor::Photometry
