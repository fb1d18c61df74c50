#include "Photometry/ContractReader.hpp"
#include "Photometry/PhotometryRange.hpp"
#include "Photometry/SymmetryAngles.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Kandelor::Photometry {

namespace {

using Type = ContractParameterType;

bool IsNumberKind(Type type) {
    return type != Type::String && type != Type::RealArray && type != Type::StringArray;
}

} // namespace

std::int32_t RoundToInt32(double value) {
    const double rounded = std::round(value);
    if (std::isnan(rounded))
        return 0;
    if (rounded <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    if (rounded >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(rounded);
}

const ContractParameter* FindContractParameter(const std::vector<ContractParameter>& parameters,
                                               const std::string& name) {
    for (const ContractParameter& parameter : parameters)
        if (parameter.name == name)
            return &parameter;
    return nullptr;
}

bool FailContractRead(ContractReadContext& context, const std::string& message) {
    context.result.ok = false;
    context.result.error = message;
    return false;
}

bool ReadNumberParameter(ContractReadContext& context, const std::string& name, double& out) {
    const ContractParameter* parameter = FindContractParameter(context.parameters, name);
    if (parameter == nullptr || !IsNumberKind(parameter->type))
        return FailContractRead(context, "parametro ausente ou de tipo errado: " + name);
    out = parameter->value;
    return true;
}

bool ReadIntegerParameter(ContractReadContext& context, const std::string& name, std::int32_t& out) {
    double value = 0.0;
    if (!ReadNumberParameter(context, name, value))
        return false;
    out = RoundToInt32(value);
    return true;
}

bool ReadTableParameter(ContractReadContext& context, const std::string& name, std::vector<double>& out) {
    const ContractParameter* parameter = FindContractParameter(context.parameters, name);
    if (parameter == nullptr || parameter->type != Type::RealArray || parameter->values.empty())
        return FailContractRead(context, "tabela ausente: " + name);
    out = parameter->values;
    return true;
}

bool ReadTableParameterOfSize(ContractReadContext& context, const std::string& name, std::size_t count,
                              std::vector<double>& out) {
    const ContractParameter* parameter = FindContractParameter(context.parameters, name);
    if (parameter == nullptr || parameter->type != Type::RealArray)
        return FailContractRead(context, "tabela ausente: " + name);
    if (parameter->values.size() != count)
        return FailContractRead(context, "tabela " + name + " com " + std::to_string(parameter->values.size()) +
                                             " valores, esperados " + std::to_string(count));
    out = parameter->values;
    return true;
}

void ReadNumberIfPresent(const std::vector<ContractParameter>& parameters, const std::string& name, double& out) {
    if (const ContractParameter* parameter = FindContractParameter(parameters, name))
        out = parameter->value;
}

namespace {

bool AllFinite(const std::vector<double>& values) {
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

} // namespace

bool CheckContractPhotometry(ContractReadContext& context, const IesPhotometry& photometry) {
    const std::pair<const char*, double> numbers[] = {{"kdLumensPerLamp", photometry.lumensPerLamp},
                                                      {"kdCandelaMultiplier", photometry.candelaMultiplier},
                                                      {"kdWidth", photometry.width},
                                                      {"kdLength", photometry.length},
                                                      {"kdHeight", photometry.height},
                                                      {"kdBallastFactor", photometry.ballastFactor},
                                                      {"kdFutureUse", photometry.futureUse},
                                                      {"kdInputWatts", photometry.inputWatts}};
    for (const auto& [name, value] : numbers) {
        if (!std::isfinite(value))
            return FailContractRead(context, std::string(name) + " nao e um numero finito");
    }
    const std::pair<const char*, const std::vector<double>*> tables[] = {
        {"kdVerticalAngles", &photometry.verticalAngles},
        {"kdHorizontalAngles", &photometry.horizontalAngles},
        {"kdTiltAngles", &photometry.tiltAngles},
        {"kdTiltFactors", &photometry.tiltFactors}};
    for (const auto& [name, values] : tables) {
        if (!AllFinite(*values))
            return FailContractRead(context, std::string("tabela ") + name + " com valor que nao e um numero finito");
    }
    for (const std::vector<double>& row : photometry.candela) {
        if (!AllFinite(row))
            return FailContractRead(context, "tabela kdCandela com valor que nao e um numero finito");
    }
    if (photometry.verticalAngles.empty() || photometry.horizontalAngles.empty())
        return FailContractRead(context, "tabelas de angulos vazias");
    if (!IsAscending(photometry.verticalAngles) || !IsAscending(photometry.horizontalAngles) ||
        !IsAscending(photometry.tiltAngles))
        return FailContractRead(context, "angulos fora de ordem crescente");
    if (std::string beyond = PhotometryRangeProblem(photometry, kContractFieldNames); !beyond.empty()) {
        context.result.outOfRange = true;
        return FailContractRead(context, beyond);
    }
    return true;
}

ContractReadResult ReadContractParameters(const std::vector<ContractParameter>& parameters, IesPhotometry& photometry) {
    ContractReadResult result;
    photometry = IesPhotometry{};
    ContractReadContext context{parameters, result};

    if (!ReadIntegerParameter(context, "kdContractVersion", result.contractVersion))
        return result;
    if (result.contractVersion < OldestContractVersion || result.contractVersion > ContractVersion) {
        FailContractRead(context, "luminaria com versao de contrato " + std::to_string(result.contractVersion) +
                                      " (este Solvane entende ate a " + std::to_string(ContractVersion) + ")");
        return result;
    }

    std::int32_t photometricType = 0, unitsType = 0, tiltMode = 0;
    if (!ReadIntegerParameter(context, "kdLampCount", photometry.numberOfLamps) ||
        !ReadNumberParameter(context, "kdLumensPerLamp", photometry.lumensPerLamp) ||
        !ReadNumberParameter(context, "kdCandelaMultiplier", photometry.candelaMultiplier) ||
        !ReadIntegerParameter(context, "kdPhotometricType", photometricType) ||
        !ReadIntegerParameter(context, "kdUnitsType", unitsType) ||
        !ReadNumberParameter(context, "kdWidth", photometry.width) ||
        !ReadNumberParameter(context, "kdLength", photometry.length) ||
        !ReadNumberParameter(context, "kdHeight", photometry.height) ||
        !ReadNumberParameter(context, "kdBallastFactor", photometry.ballastFactor) ||
        !ReadNumberParameter(context, "kdFutureUse", photometry.futureUse) ||
        !ReadNumberParameter(context, "kdInputWatts", photometry.inputWatts) ||
        !ReadIntegerParameter(context, "kdTiltMode", tiltMode))
        return result;

    if (photometricType < 1 || photometricType > 3 || unitsType < 1 || unitsType > 2 || tiltMode < 0 || tiltMode > 2) {
        FailContractRead(context, "tipo fotometrico, unidade ou modo de TILT fora da faixa");
        return result;
    }
    photometry.photometricType = photometricType;
    photometry.unitsType = unitsType;
    photometry.tiltMode = tiltMode;

    if (tiltMode == 1) {
        if (!ReadIntegerParameter(context, "kdTiltGeometry", photometry.tiltGeometry) ||
            !ReadTableParameter(context, "kdTiltAngles", photometry.tiltAngles) ||
            !ReadTableParameterOfSize(context, "kdTiltFactors", photometry.tiltAngles.size(), photometry.tiltFactors))
            return result;
    } else if (tiltMode == 2) {
        if (const ContractParameter* file = FindContractParameter(parameters, "kdTiltFile"))
            photometry.tiltFile = file->text;
    }

    if (!ReadTableParameter(context, "kdVerticalAngles", photometry.verticalAngles) ||
        !ReadTableParameter(context, "kdHorizontalAngles", photometry.horizontalAngles))
        return result;

    const std::size_t nV = photometry.verticalAngles.size();
    const std::size_t nH = photometry.horizontalAngles.size();
    std::vector<double> candela;
    if (!ReadTableParameterOfSize(context, "kdCandela", nH * nV, candela))
        return result;
    photometry.candela.assign(nH, {});
    for (std::size_t h = 0; h < nH; ++h)
        photometry.candela[h].assign(candela.begin() + static_cast<std::ptrdiff_t>(h * nV),
                                     candela.begin() + static_cast<std::ptrdiff_t>((h + 1) * nV));

    if (const ContractParameter* keywords = FindContractParameter(parameters, "kdIesKeywords"))
        photometry.keywords = ParseKeywordLines(keywords->texts);

    // Parts come from catalogs and other people's projects: what they hold is checked as an IES file is, before
    // any calculation or IES text uses it.
    photometry.formatVersion = 3;
    const bool checked = CheckContractPhotometry(context, photometry);
    // A part made before the IES reader read such ends holds them as the file wrote them; one beyond the calculation's
    // range is still read whole by the commands that do not read that value.
    if (checked || result.outOfRange)
        result.warnings = ReadAtSymmetryBoundaries(photometry, kContractFieldNames);
    if (!checked)
        return result;

    result.ok = true;
    return result;
}

std::vector<IesKeyword> ParseKeywordLines(const std::vector<std::string>& lines) {
    std::vector<IesKeyword> keywords;
    for (const std::string& line : lines) {
        if (line.size() < 2 || line[0] != '[')
            continue;
        const std::size_t close = line.find(']');
        if (close == std::string::npos)
            continue;
        std::string key = line.substr(1, close - 1);
        std::string value = line.substr(close + 1);
        if (!value.empty() && value[0] == ' ')
            value.erase(0, 1);
        if (key == "MORE" && !keywords.empty())
            keywords.back().value += "\n" + value;
        else
            keywords.push_back({std::move(key), std::move(value)});
    }
    return keywords;
}

LuminaireSettings ReadLuminaireSettings(const std::vector<ContractParameter>& parameters) {
    LuminaireSettings settings;
    ReadNumberIfPresent(parameters, "kdCenterX", settings.centerX);
    ReadNumberIfPresent(parameters, "kdCenterY", settings.centerY);
    ReadNumberIfPresent(parameters, "kdCenterZ", settings.centerZ);
    ReadNumberIfPresent(parameters, "kdFlangeDepth", settings.flangeDepth);
    ReadNumberIfPresent(parameters, "kdColourRendering", settings.colourRendering);
    ReadNumberIfPresent(parameters, "kdC0Rotation", settings.c0Rotation);
    ReadNumberIfPresent(parameters, "kdTiltAngle", settings.tiltAngle);
    ReadNumberIfPresent(parameters, "kdTiltDirection", settings.tiltDirection);
    ReadNumberIfPresent(parameters, "kdMaintenanceFactor", settings.maintenanceFactor);
    if (const ContractParameter* file = FindContractParameter(parameters, "kdIesFileName"))
        settings.iesFileName = file->text;
    return settings;
}

} // namespace Kandelor::Photometry
