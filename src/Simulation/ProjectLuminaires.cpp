#include "Simulation/ProjectLuminaires.hpp"

#include "AddOn/GuidText.hpp"
#include "AddOn/HostReaders.hpp"
#include "AddOn/Log.hpp"
#include "LibraryParts/ParameterLists.hpp"
#include "LibraryParts/UnreadableParts.hpp"
#include "LightSources/LinearParameters.hpp"
#include "Photometry/ContractReader.hpp"
#include "Photometry/LuminaireTypeKey.hpp"
#include "Photometry/PhotometryRange.hpp"
#include "Simulation/LinearPieces.hpp"
#include "Simulation/SceneFiles.hpp"

#include "api/ElementFields.hpp"
#include "api/Elements.hpp"
#include "api/LibraryParts.hpp"
#include "api/Memory.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Kandelor::Archicad {

namespace {

struct LuminaireElement {
    API_Element element;
    API_ObjectType placement;
    std::vector<Photometry::ContractParameter> parameters;
    std::vector<Photometry::ContractParameter> linear;
};

// An Object is one of the add-on's luminaires when its library part's own list carries the contract: what decides
// when the element's list cannot be read.
bool PartCarriesContract(std::int32_t partIndex) {
    double a = 0, b = 0;
    API_AddParType** defaults = nullptr;
    if (partIndex <= 0 || HostGetLibraryPartParams(partIndex, &a, &b, &defaults) != NoError)
        return false;
    const bool carries = FindAddParByName(defaults, "kdContractVersion") != nullptr;
    HostDisposeAddPars(&defaults);
    return carries;
}

// Why an element's parameter list could not be taken, for the line that leaves its luminaire out.
std::string UnreadableListReason(const API_Element& element, GSErrCode memoError) {
    const std::string kind = element.header.typeID == API_LampID ? "da Lampada" : "do Objeto";
    if (memoError == NoError)
        return "a Lampada nao tem lista de parametros (memo) e nao entra no calculo";
    // The host refuses a list whose tables disagree with their own sizes (a damaged project file).
    if (memoError == APIERR_BADPARS)
        return "a lista de parametros (memo) " + kind + " esta danificada no projeto (" + Log::ApiErrorName(memoError) +
               ") e ela nao entra no calculo";
    return "a lista de parametros (memo) " + kind + " nao pode ser lida (" + Log::ApiErrorName(memoError) +
           ") e ela nao entra no calculo";
}

// Steps shared by both readers: the element on one of the storeys, with the add-on's contract. A luminaire whose
// parameter list cannot be read (any Lamp, or an Object of one of the add-on's parts) is named in `missing`: it is
// placed as a light but cannot be calculated.
bool ReadLuminaireElement(const API_Guid& guid, const std::set<short>& storeys, LuminaireElement& out,
                          std::string* missing = nullptr) {
    out.element.header.guid = guid;
    if (HostGetElement(&out.element) != NoError || !storeys.count(out.element.header.floorInd))
        return false;
    API_ElementMemo memo;
    const GSErrCode memoError = HostGetElementMemo(guid, &memo, APIMemoMask_AddPars);
    if (memoError != NoError || BMGetHandleSize(reinterpret_cast<GSHandle>(memo.params)) == 0) {
        HostDisposeElementMemo(&memo);
        // A list the host could not hand over (a damaged file's array sizes) is told apart from one never written.
        const bool lamp = out.element.header.typeID == API_LampID;
        if (missing != nullptr &&
            (lamp || (memoError != NoError && PartCarriesContract(ElementFields::GetObject(out.element).libInd))))
            *missing = "luminaria " + GuidToUtf8(guid) + " ignorada: " + UnreadableListReason(out.element, memoError);
        return false;
    }
    out.parameters = FromAddPars(memo.params);
    out.linear = FromAddPars(memo.params, Photometry::LinearContractDefaults());
    HostDisposeElementMemo(&memo);
    if (!Photometry::FindContractParameter(out.parameters, "kdContractVersion"))
        return false;
    out.placement = ElementFields::GetObject(out.element);
    return true;
}

std::string TextOf(const std::vector<Photometry::ContractParameter>& parameters, const char* name) {
    const Photometry::ContractParameter* parameter = Photometry::FindContractParameter(parameters, name);
    return parameter ? parameter->text : std::string();
}

void RepairDegreeSign(std::string& text) {
    static const std::string broken = "\xC2\xA1\xC3\xA3";
    static const std::string degree = "\xC2\xB0";
    size_t at = 0;
    while (text.size() >= 4 && (at = text.find(broken, at)) != std::string::npos)
        text.replace(at, broken.size(), degree);
}

// A description joined from IES [MORE] lines holds line breaks; the name goes into report lines, table cells and
// labels, each one line.
void OnOneLine(std::string& text) {
    std::string line;
    line.reserve(text.size());
    for (const char c : text) {
        const bool control = static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
        if (!control)
            line += c;
        else if (!line.empty() && line.back() != ' ')
            line += ' ';
    }
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    text = std::move(line);
}

Photometry::LinearParameters PreparedLinearParameters() {
    Photometry::LinearParameters p;
    p.mounting = 0;
    p.tilt = 90.0;
    p.lightLeft = true;
    p.profileWidth = 0.02;
    p.profileHeight = 0.01;
    p.cable = 0.5;
    return p;
}

Simulation::Point2D PathToPlan(const Simulation::Point2D& p, const API_ObjectType& placement) {
    const double x = placement.mirrored ? -p.x : p.x;
    const double c = std::cos(placement.angle), s = std::sin(placement.angle);
    return {x * c - p.y * s + placement.x, x * s + p.y * c + placement.y};
}

} // namespace

std::vector<Simulation::Luminaire> CollectLuminaires(const std::set<short>& storeys, std::set<API_Guid>& luminaireGuids,
                                                     std::vector<std::string>& log) {
    std::vector<Simulation::Luminaire> result;
    int linearCount = 0, pieceCount = 0, switchedOff = 0, unreadable = 0;
    UnreadableParts unreadableParts;
    double stripLength = 0.0;
    for (const API_ElemTypeID type : {API_LampID, API_ObjectID}) {
        std::vector<API_Guid> guids;
        if (storeys.empty() || HostGetElementList(type, &guids) != NoError)
            continue;
        for (const API_Guid& guid : guids) {
            try {
                LuminaireElement read;
                std::string missing;
                if (!ReadLuminaireElement(guid, storeys, read, &missing)) {
                    if (!missing.empty()) {
                        ++unreadable;
                        log.push_back(missing);
                    }
                    continue;
                }
                luminaireGuids.insert(guid);
                const Photometry::ContractParameter* lightOn =
                    Photometry::FindContractParameter(read.parameters, "kdLightOn");
                if (lightOn && lightOn->value == 0.0) {
                    ++switchedOff;
                    continue;
                }
                const std::string guidText = GuidToUtf8(guid);
                Simulation::Luminaire luminaire;
                const Photometry::ContractReadResult photometry =
                    Photometry::ReadContractParameters(read.parameters, luminaire.photometry);
                if (!photometry.ok) {
                    ++unreadable;
                    log.push_back("luminaria " + guidText + " ignorada: " + photometry.error);
                    continue;
                }
                // Its own parameters carry the photometry; a part file that could not be read is named all the same.
                NoteUnreadablePart(read.placement.libInd, unreadableParts);
                const auto& p = read.parameters;
                luminaire.settings = Photometry::ReadLuminaireSettings(p);
                // A dimming above full output counts as full; a negative one is no setting the luminaire has and is
                // refused below with the maintenance factor, never read as switched off.
                if (const auto* dimming = Photometry::FindContractParameter(p, "kdDimming"))
                    luminaire.dimming = !std::isfinite(dimming->value) ? 1.0
                                        : dimming->value < 0.0         ? dimming->value
                                                                       : std::min(dimming->value, 1.0);
                if (const std::string refused = Photometry::PhotometryRangeProblem(
                        luminaire.photometry, Photometry::kContractFieldNames,
                        {{luminaire.settings.maintenanceFactor, "kdMaintenanceFactor"},
                         {luminaire.dimming, "kdDimming"}});
                    !refused.empty()) {
                    ++unreadable;
                    log.push_back("luminaria " + guidText + " ignorada: " + refused);
                    continue;
                }
                // The part declares its maintenance factor above 0 and at most 1: 0 would darken the luminaire as if
                // it were switched off (that is kdLightOn's or the dimming's), above 1 add light no installation keeps.
                if (const double factor = luminaire.settings.maintenanceFactor; factor == 0.0 || factor > 1.0) {
                    ++unreadable;
                    log.push_back("luminaria " + guidText +
                                  " ignorada: kdMaintenanceFactor: " + Radiance::FormatNumber(factor, 2) +
                                  " fora da faixa do fator de manutencao (acima de 0 e ate 1)");
                    continue;
                }
                luminaire.name = Radiance::SanitizeName("lum_" + guidText.substr(0, 8));
                luminaire.guidText = guidText;
                luminaire.manufacturer = TextOf(p, "kdManufacturer");
                luminaire.lamp = TextOf(p, "kdLamp");
                luminaire.inputWatts = luminaire.photometry.inputWatts;
                if (const auto* watts = Photometry::FindContractParameter(p, "kdInputWatts"))
                    luminaire.inputWatts = watts->value;
                const std::string catalog = TextOf(p, "kdCatalog"), description = TextOf(p, "kdLuminaire"),
                                  iesFile = TextOf(p, "kdIesFileName");
                luminaire.displayName = !catalog.empty() ? catalog : !description.empty() ? description : iesFile;
                OnOneLine(luminaire.displayName);
                luminaire.typeKey = Photometry::LuminaireTypeKey(catalog, description, luminaire.lamp, iesFile);
                if (luminaire.displayName.empty())
                    luminaire.displayName = "luminaria " + guidText.substr(std::min<size_t>(1, guidText.size()), 8);
                RepairDegreeSign(luminaire.displayName);
                luminaire.x = read.placement.x;
                luminaire.y = read.placement.y;
                luminaire.z = StoreyElevation(read.element.header.floorInd) + read.placement.level -
                              luminaire.settings.flangeDepth;
                luminaire.rotation = read.placement.angle;
                luminaire.mirrored = read.placement.mirrored;
                if (!std::isfinite(luminaire.x) || !std::isfinite(luminaire.y) || !std::isfinite(luminaire.z) ||
                    !std::isfinite(luminaire.rotation)) {
                    ++unreadable;
                    log.push_back("luminaria " + guidText + " ignorada: coordenadas nao finitas");
                    continue;
                }
                if (std::max({std::abs(luminaire.x), std::abs(luminaire.y), std::abs(luminaire.z)}) >
                    Simulation::kMaxModelCoordinate) {
                    ++unreadable;
                    log.push_back(
                        "luminaria " + guidText +
                        " ignorada: posicao a mais de 10000 km da origem do projeto, fora do alcance do calculo");
                    continue;
                }

                Photometry::LinearParameters linear = PreparedLinearParameters();
                std::string error;
                if (Photometry::ReadLinearParameters(read.linear, linear, error)) {
                    const std::size_t expected = Photometry::CountPolylinePieces(
                        linear.path, Photometry::LinearMeasuredPiece(luminaire.photometry).length, 0.01);
                    if (expected > Photometry::kMaximumLinearPieces) {
                        ++unreadable;
                        log.push_back("luminaria linear " + guidText + " ignorada: " +
                                      (expected == std::numeric_limits<std::size_t>::max() ? std::string("incontaveis")
                                                                                           : std::to_string(expected)) +
                                      " trechos do comprimento medido no IES, acima do limite de " +
                                      std::to_string(Photometry::kMaximumLinearPieces));
                        continue;
                    }
                    std::vector<Simulation::Luminaire> pieces =
                        Photometry::SplitLinearLuminaire(luminaire, linear.path, linear);
                    if (pieces.empty()) {
                        ++unreadable;
                        log.push_back("luminaria linear " + guidText + " ignorada: o percurso nao da nenhum trecho");
                        continue;
                    }
                    ++linearCount;
                    pieceCount += static_cast<int>(pieces.size());
                    stripLength += Photometry::PolylineLength(linear.path);
                    result.insert(result.end(), std::make_move_iterator(pieces.begin()),
                                  std::make_move_iterator(pieces.end()));
                } else if (!error.empty()) {
                    ++unreadable;
                    log.push_back("luminaria linear " + guidText + " ignorada: " + error);
                } else {
                    result.push_back(std::move(luminaire));
                }
            } catch (...) {
                ++unreadable;
                log.push_back("luminaria " + GuidToUtf8(guid) + " ignorada: erro interno na leitura");
            }
        }
    }
    for (std::string& line :
         UnreadablePartLines(unreadableParts, "luminaria(s) calculada(s) so com os parametros guardados nelas"))
        log.push_back(std::move(line));
    if (linearCount > 0)
        log.push_back(std::to_string(linearCount) + " fita(s) / linear(es), " +
                      std::to_string(static_cast<long long>(std::round(stripLength * 100.0))) + " cm em " +
                      std::to_string(pieceCount) + " trecho(s) do comprimento medido no IES");
    if (switchedOff > 0)
        log.push_back(std::to_string(switchedOff) + " luminaria(s) desligada(s) (kdLightOn) fora do calculo");
    if (unreadable > 0)
        log.push_back(std::to_string(unreadable) + " luminaria(s) com fotometria ilegivel fora do calculo");
    return result;
}

std::vector<CircuitLuminaire> CollectCircuitLuminaires(const std::set<short>& storeys) {
    std::vector<CircuitLuminaire> result;
    for (const API_ElemTypeID type : {API_LampID, API_ObjectID}) {
        std::vector<API_Guid> guids;
        if (storeys.empty() || HostGetElementList(type, &guids) != NoError)
            continue;
        for (const API_Guid& guid : guids) {
            try {
                LuminaireElement read;
                if (!ReadLuminaireElement(guid, storeys, read))
                    continue;
                CircuitLuminaire luminaire;
                luminaire.guid = guid;
                luminaire.storey = read.element.header.floorInd;
                const auto* circuit = Photometry::FindContractParameter(read.parameters, "kdCircuit");
                luminaire.hasCircuit = circuit != nullptr;
                luminaire.circuit = circuit ? circuit->text : std::string();
                Photometry::LinearParameters linear = PreparedLinearParameters();
                std::string error;
                if (Photometry::ReadLinearParameters(read.linear, linear, error)) {
                    luminaire.linear = true;
                    luminaire.points = {PathToPlan(linear.path.front(), read.placement),
                                        PathToPlan(linear.path.back(), read.placement)};
                } else {
                    luminaire.points = {{read.placement.x, read.placement.y}};
                }
                result.push_back(std::move(luminaire));
            } catch (...) {
            }
        }
    }
    return result;
}

} // namespace Kandelor::Archicad
