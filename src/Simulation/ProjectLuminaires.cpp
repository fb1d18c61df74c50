#include "Simulation/ProjectLuminaires.hpp"

#include "AddOn/GuidText.hpp"
#include "AddOn/HostReaders.hpp"
#include "AddOn/Log.hpp"
#include "LibraryParts/ParameterLists.hpp"
#include "LibraryParts/UnreadableParts.hpp"
#include "LightSources/LinearParameters.hpp"
#include "Photometry/ContractReader.hpp"
#include "Photometry/ConverterShape.hpp"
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
#include <optional>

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
// parameter list cannot be read (any Lamp, or an Object of one of the add-on's parts) gets the reason in `missing`: it
// is placed as a light but cannot be calculated.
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
            *missing = UnreadableListReason(out.element, memoError);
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

// A dimming stored for full output may come back a rounding above 1.
constexpr double kDimmingRounding = 1e-6;

// What one command reads of a luminaire beyond its parameters, photometry and linear path, which every command reads.
struct ValuesRead {
    bool light = false;             // the photometry's light: negative values, the bound, values derived from it
    bool converterShape = false;    // what Radiance's converter lays out of its type, opening and TILT data
    bool maintenanceFactor = false; // scales its light
    bool dimmedLight = false;       // the dimming scales its light, so a negative one is negative light
    bool dimming = false;           // the dimming, read from 0 to 1 (totals, the initial flux)
    bool placement = false;         // its place in the model
    bool pieces = false;            // a strip's pieces are its light sources: the limit of pieces is its own
    // Shown, not calculated: a light the calculation refuses is named and its flux read "-"; a maintenance factor
    // outside its part's range is named.
    bool shownFlux = false;
    bool shownMaintenanceFactor = false;
};

ValuesRead ValuesReadBy(LuminaireReader reader) {
    switch (reader) {
    case LuminaireReader::Calculation:
        return {.light = true,
                .converterShape = true,
                .maintenanceFactor = true,
                .dimmedLight = true,
                .dimming = true,
                .placement = true,
                .pieces = true};
    case LuminaireReader::Schedule:
        return {.dimming = true, .shownFlux = true, .shownMaintenanceFactor = true};
    case LuminaireReader::GlareTable:
        return {.light = true, .dimming = true};
    case LuminaireReader::Distribution:
        return {.light = true, .maintenanceFactor = true, .dimmedLight = true, .dimming = true, .placement = true};
    }
    return {};
}

// The counts the summary lines give beside the notes.
struct CollectionTally {
    int linearCount = 0;
    std::size_t pieceCount = 0; // of the measured length; the largest size when they cannot be counted
    int switchedOff = 0;
    double stripLength = 0.0;
    UnreadableParts unreadableParts;
};

LuminaireNote LeftOutNote(LuminaireNote::Kind kind, const std::string& guidText, std::string name, std::string reason,
                          const char* what = "luminaria ") {
    LuminaireNote note{kind, guidText, std::move(name), std::move(reason), {}};
    note.line = what + guidText + " ignorada: " + note.reason;
    return note;
}

// The luminaire's names and identity, read before its light so that a luminaire left out is named as the user knows
// it.
void ReadIdentity(const std::vector<Photometry::ContractParameter>& p, const std::string& guidText,
                  Simulation::Luminaire& luminaire) {
    luminaire.name = Radiance::SanitizeName("lum_" + guidText.substr(0, 8));
    luminaire.guidText = guidText;
    luminaire.manufacturer = TextOf(p, "kdManufacturer");
    luminaire.lamp = TextOf(p, "kdLamp");
    const std::string catalog = TextOf(p, "kdCatalog"), description = TextOf(p, "kdLuminaire"),
                      iesFile = TextOf(p, "kdIesFileName");
    luminaire.displayName = !catalog.empty() ? catalog : !description.empty() ? description : iesFile;
    OnOneLine(luminaire.displayName);
    luminaire.typeKey = Photometry::LuminaireTypeKey(catalog, description, luminaire.lamp, iesFile);
    if (luminaire.displayName.empty())
        luminaire.displayName = "luminaria " + guidText.substr(std::min<size_t>(1, guidText.size()), 8);
    RepairDegreeSign(luminaire.displayName);
}

// The luminaire's light and placement: its photometry rebuilt from its parameters (the reader's result tells whether
// it could be, or whether a value lies beyond the calculation's range), its settings, dimming as written, power and
// place in the model.
Photometry::ContractReadResult ReadLuminaire(const LuminaireElement& read, Simulation::Luminaire& luminaire,
                                             UnreadableParts& unreadableParts) {
    const auto& p = read.parameters;
    const Photometry::ContractReadResult photometry = Photometry::ReadContractParameters(p, luminaire.photometry);
    if (!photometry.ok && !photometry.outOfRange)
        return photometry;
    // Its own parameters carry the photometry; a part file that could not be read is named all the same.
    NoteUnreadablePart(read.placement.libInd, unreadableParts);
    luminaire.settings = Photometry::ReadLuminaireSettings(p);
    if (const auto* dimming = Photometry::FindContractParameter(p, "kdDimming"))
        luminaire.dimming = dimming->value;
    luminaire.inputWatts = luminaire.photometry.inputWatts;
    if (const auto* watts = Photometry::FindContractParameter(p, "kdInputWatts"))
        luminaire.inputWatts = watts->value;
    luminaire.x = read.placement.x;
    luminaire.y = read.placement.y;
    luminaire.z = StoreyElevation(read.element.header.floorInd) + read.placement.level - luminaire.settings.flangeDepth;
    luminaire.rotation = read.placement.angle;
    luminaire.mirrored = read.placement.mirrored;
    return photometry;
}

// The dimming read from 0 to 1, as every command reads it; the note that says so for a command that reads it, beyond
// a rounding above full output. A negative one stays for the calculation, where it is negative light.
std::vector<LuminaireNote> ClampDimming(Simulation::Luminaire& luminaire, const ValuesRead& reads) {
    std::vector<LuminaireNote> notes;
    const double written = luminaire.dimming;
    const auto readAs = [&](const char* as) {
        if (reads.dimming)
            notes.push_back({LuminaireNote::Kind::ReadAs,
                             luminaire.guidText,
                             luminaire.displayName,
                             "kdDimming " + Photometry::FormatNumber(written) + " lido como " + as +
                                 " (a dimerizacao vai de 0 a 1)",
                             {}});
    };
    if (written > 1.0) {
        luminaire.dimming = 1.0;
        if (written > 1.0 + kDimmingRounding)
            readAs("1");
    } else if (written < 0.0 && !reads.dimmedLight) {
        luminaire.dimming = 0.0;
        readAs("0");
    }
    return notes;
}

// The part declares its maintenance factor above 0 and at most 1: 0 would darken the luminaire as if it were switched
// off (that is kdLightOn's or the dimming's), above 1 add light no installation keeps.
std::string MaintenanceFactorRange(double factor) {
    return "kdMaintenanceFactor: " + Photometry::FormatNumber(factor) +
           " fora da faixa do fator de manutencao (acima de 0 e ate 1)";
}

// Why the reader leaves a luminaire out for one of the values it reads; empty when it takes it.
std::string RefusedValue(const Simulation::Luminaire& luminaire, const ValuesRead& reads) {
    if (reads.dimming && std::isnan(luminaire.dimming))
        return "kdDimming nao e um numero";
    std::vector<Photometry::IntensityFactor> factors;
    if (reads.maintenanceFactor)
        factors.push_back({luminaire.settings.maintenanceFactor, "kdMaintenanceFactor"});
    if (reads.dimmedLight)
        factors.push_back({luminaire.dimming, "kdDimming"});
    if (reads.light) {
        const auto& names = Photometry::kContractFieldNames;
        if (std::string refused = reads.converterShape
                                      ? Photometry::PhotometryRangeProblem(luminaire.photometry, names, factors)
                                      : Photometry::PhotometryLightProblem(luminaire.photometry, names, factors);
            !refused.empty())
            return refused;
    }
    if (const double factor = luminaire.settings.maintenanceFactor;
        reads.maintenanceFactor && (factor == 0.0 || factor > 1.0))
        return MaintenanceFactorRange(factor);
    if (!reads.placement)
        return {};
    if (!std::isfinite(luminaire.x) || !std::isfinite(luminaire.y) || !std::isfinite(luminaire.z) ||
        !std::isfinite(luminaire.rotation))
        return "coordenadas nao finitas";
    if (std::max({std::abs(luminaire.x), std::abs(luminaire.y), std::abs(luminaire.z)}) >
        Simulation::kMaxModelCoordinate)
        return "posicao a mais de 10000 km da origem do projeto, fora do alcance do calculo";
    return {};
}

// The values read otherwise than the part writes them, read so, so that every command reads one light: a ballast
// factor of 0 as 1, as the glare rating takes it, and angle tables a step short of their range completed as the
// calculation hands them to Radiance (a table that stops one plane short of 360 degrees is the complete one, and says
// nothing); and a photometry without light: the notes that say so, after what the contract reader read otherwise
// (`readerWarnings`: an angle a rounding off a symmetry's boundary read as the boundary).
std::vector<LuminaireNote> ReadOtherwise(Simulation::Luminaire& luminaire,
                                         const std::vector<std::string>& readerWarnings) {
    std::vector<LuminaireNote> notes;
    const auto note = [&](LuminaireNote::Kind kind, std::string reason) {
        notes.push_back({kind, luminaire.guidText, luminaire.displayName, std::move(reason), {}});
    };
    for (const std::string& warning : readerWarnings)
        note(LuminaireNote::Kind::ReadAs, warning);
    if (std::string read = Photometry::CompleteAngleTables(luminaire.photometry, Photometry::kContractFieldNames);
        !read.empty())
        note(LuminaireNote::Kind::ReadAs, std::move(read));
    if (luminaire.photometry.ballastFactor == 0.0) {
        luminaire.photometry.ballastFactor = Photometry::BallastFactorAsRead(luminaire.photometry);
        note(LuminaireNote::Kind::ReadAs, "kdBallastFactor 0 lido como 1 (fator de reator nao informado), como na "
                                          "tabela UGR");
    }
    if (const std::string dark = Photometry::NoLightField(luminaire.photometry, Photometry::kContractFieldNames);
        !dark.empty())
        note(LuminaireNote::Kind::Dark, "a fotometria nao emite luz (" + dark + "), calculada apagada");
    return notes;
}

// What a reader that shows a luminaire without calculating it names of the values it shows as written or as "-": a
// light the calculation refuses (by the calculation's own reading), whose flux it cannot show, and a maintenance
// factor outside its part's range.
std::vector<LuminaireNote> ShownValues(const Simulation::Luminaire& luminaire, const ValuesRead& reads) {
    std::vector<LuminaireNote> notes;
    const auto note = [&](std::string reason) {
        notes.push_back({LuminaireNote::Kind::Shown, luminaire.guidText, luminaire.displayName, std::move(reason), {}});
    };
    if (reads.shownFlux) {
        const char* shown = " (fluxo mostrado como \"-\")";
        if (std::string refused =
                Photometry::PhotometryLightProblem(luminaire.photometry, Photometry::kContractFieldNames);
            !refused.empty())
            note(refused + shown);
        else if (!(Photometry::TotalLuminousFlux(luminaire.photometry) >= 0.0))
            note(luminaire.photometry.photometricType != 1
                     ? "kdPhotometricType: " + std::to_string(luminaire.photometry.photometricType) +
                           ", fluxo integrado so no tipo C" + shown
                     : std::string("kdCandela: tabela sem fluxo integravel") + shown);
    }
    if (const double factor = luminaire.settings.maintenanceFactor;
        reads.shownMaintenanceFactor && !(factor > 0.0 && factor <= 1.0))
        note(MaintenanceFactorRange(factor));
    return notes;
}

// A count of pieces, or "incontaveis" for one beyond any integer (CountPolylinePieces's largest size).
std::string PieceCountText(std::size_t count) {
    return count == std::numeric_limits<std::size_t>::max() ? std::string("incontaveis") : std::to_string(count);
}

// Appends the luminaire to the result, a linear one as the pieces of its path; the note that leaves it out when its
// linear parameters cannot be read or its path gives no pieces the reader can take.
std::optional<LuminaireNote> AppendLuminaire(Simulation::Luminaire luminaire, const LuminaireElement& read,
                                             const ValuesRead& reads, std::vector<Simulation::Luminaire>& result,
                                             CollectionTally& tally) {
    const auto leftOut = [&](LuminaireNote::Kind kind, std::string reason) {
        return LeftOutNote(kind, luminaire.guidText, luminaire.displayName, std::move(reason), "luminaria linear ");
    };
    Photometry::LinearParameters linear = PreparedLinearParameters();
    std::string error;
    if (!Photometry::ReadLinearParameters(read.linear, linear, error)) {
        if (!error.empty())
            return leftOut(LuminaireNote::Kind::Unreadable, error);
        result.push_back(std::move(luminaire));
        return std::nullopt;
    }
    const std::size_t expected = Photometry::CountPolylinePieces(
        linear.path, Photometry::LinearMeasuredPiece(luminaire.photometry).length, 0.01);
    const double length = Photometry::PolylineLength(linear.path);
    const auto beyondTheLimit = [&](std::size_t count) {
        return leftOut(LuminaireNote::Kind::Refused, PieceCountText(count) +
                                                         " trechos do comprimento medido no IES, acima do limite de " +
                                                         std::to_string(Photometry::kMaximumLinearPieces));
    };
    double spacing = 0.0;
    if (expected > Photometry::kMaximumLinearPieces) {
        if (reads.pieces || !std::isfinite(length))
            return beyondTheLimit(expected);
        // Listed by its metres along the path, in pieces long enough that there are half the limit of them beside
        // one per segment: listing a strip never builds more records than calculating one may.
        spacing = length / double(Photometry::kMaximumLinearPieces / 2);
        if (const std::size_t listed = Photometry::CountPolylinePieces(linear.path, spacing, 0.01);
            listed > Photometry::kMaximumLinearPieces)
            return beyondTheLimit(listed);
    }
    std::vector<Simulation::Luminaire> pieces =
        Photometry::SplitLinearLuminaire(luminaire, linear.path, linear, spacing);
    if (pieces.empty())
        return leftOut(LuminaireNote::Kind::Unreadable, "o percurso nao da nenhum trecho");
    ++tally.linearCount;
    // A strip listed in longer pieces is still said in those of its measured length.
    const std::size_t measured = spacing > 0.0 ? expected : pieces.size();
    const std::size_t most = std::numeric_limits<std::size_t>::max();
    tally.pieceCount = measured > most - tally.pieceCount ? most : tally.pieceCount + measured;
    tally.stripLength += length;
    result.insert(result.end(), std::make_move_iterator(pieces.begin()), std::make_move_iterator(pieces.end()));
    return std::nullopt;
}

// One element of the host's lists: counted, noted, added to the result, or left out with its note.
void CollectElement(const API_Guid& guid, const std::set<short>& storeys, const ValuesRead& reads,
                    std::set<API_Guid>& luminaireGuids, std::vector<Simulation::Luminaire>& result,
                    CollectionTally& tally, std::vector<LuminaireNote>& notes) {
    using Kind = LuminaireNote::Kind;
    LuminaireElement read;
    std::string missing;
    if (!ReadLuminaireElement(guid, storeys, read, &missing)) {
        if (!missing.empty()) {
            const std::string guidText = GuidToUtf8(guid);
            notes.push_back(LeftOutNote(Kind::Unreadable, guidText, "luminaria " + guidText, std::move(missing)));
        }
        return;
    }
    luminaireGuids.insert(guid);
    const Photometry::ContractParameter* lightOn = Photometry::FindContractParameter(read.parameters, "kdLightOn");
    if (lightOn && lightOn->value == 0.0) {
        ++tally.switchedOff;
        return;
    }
    const std::string guidText = GuidToUtf8(guid);
    Simulation::Luminaire luminaire;
    ReadIdentity(read.parameters, guidText, luminaire);
    const Photometry::ContractReadResult photometry = ReadLuminaire(read, luminaire, tally.unreadableParts);
    if (!photometry.ok && !photometry.outOfRange)
        return notes.push_back(LeftOutNote(Kind::Unreadable, guidText, luminaire.displayName, photometry.error));
    std::vector<LuminaireNote> readOtherwise = ClampDimming(luminaire, reads);
    if (std::string refused = RefusedValue(luminaire, reads); !refused.empty())
        return notes.push_back(LeftOutNote(Kind::Refused, guidText, luminaire.displayName, std::move(refused)));
    for (LuminaireNote& note : ReadOtherwise(luminaire, photometry.warnings))
        readOtherwise.push_back(std::move(note));
    for (LuminaireNote& note : ShownValues(luminaire, reads))
        readOtherwise.push_back(std::move(note));
    if (std::optional<LuminaireNote> leftOut = AppendLuminaire(std::move(luminaire), read, reads, result, tally))
        return notes.push_back(std::move(*leftOut));
    notes.insert(notes.end(), std::make_move_iterator(readOtherwise.begin()),
                 std::make_move_iterator(readOtherwise.end()));
}

void AppendSummaryLines(const CollectionTally& tally, const std::vector<LuminaireNote>& notes,
                        std::vector<std::string>& log) {
    for (std::string& line :
         UnreadablePartLines(tally.unreadableParts, "luminaria(s) calculada(s) so com os parametros guardados nelas"))
        log.push_back(std::move(line));
    // A strip the schedule lists may be longer than any integer holds.
    const double centimetres = std::round(tally.stripLength * 100.0);
    if (tally.linearCount > 0)
        log.push_back(std::to_string(tally.linearCount) + " fita(s) / linear(es), " +
                      (centimetres < 1e15 ? std::to_string(static_cast<long long>(centimetres))
                                          : Photometry::FormatNumber(centimetres)) +
                      " cm em " + PieceCountText(tally.pieceCount) + " trecho(s) do comprimento medido no IES");
    if (tally.switchedOff > 0)
        log.push_back(std::to_string(tally.switchedOff) + " luminaria(s) desligada(s) (kdLightOn) fora do calculo");
    const auto count = [&](LuminaireNote::Kind kind) {
        return std::count_if(notes.begin(), notes.end(), [&](const LuminaireNote& n) { return n.kind == kind; });
    };
    if (const auto unreadable = count(LuminaireNote::Kind::Unreadable); unreadable > 0)
        log.push_back(std::to_string(unreadable) + " luminaria(s) com fotometria ilegivel fora do calculo");
    if (const auto refused = count(LuminaireNote::Kind::Refused); refused > 0)
        log.push_back(std::to_string(refused) +
                      " luminaria(s) com valor fora da faixa ou luz negativa fora do calculo");
}

} // namespace

bool LeftOut(const LuminaireNote& note) {
    return note.kind == LuminaireNote::Kind::Unreadable || note.kind == LuminaireNote::Kind::Refused ||
           note.kind == LuminaireNote::Kind::Unconvertible;
}

std::vector<std::string> LuminaireNoteLines(const std::vector<LuminaireNote>& notes) {
    std::vector<std::string> lines;
    // Luminaires read otherwise or dark by name and reason, in the order of their first: a type placed a hundred
    // times is one line.
    std::vector<std::pair<const LuminaireNote*, int>> groups;
    for (const LuminaireNote& note : notes) {
        if (LeftOut(note)) {
            lines.push_back(note.line);
            continue;
        }
        const auto same = std::find_if(groups.begin(), groups.end(), [&](const auto& group) {
            return group.first->name == note.name && group.first->reason == note.reason;
        });
        if (same != groups.end())
            ++same->second;
        else
            groups.emplace_back(&note, 1);
    }
    for (const auto& [note, count] : groups)
        lines.push_back(note->name + ": " + note->reason + " - " + std::to_string(count) + " luminaria(s)");
    return lines;
}

std::string LeftOutSummary(const std::vector<LuminaireNote>& notes) {
    const auto first = std::find_if(notes.begin(), notes.end(), LeftOut);
    if (first == notes.end())
        return {};
    const auto more = std::count_if(first + 1, notes.end(), LeftOut);
    return first->name + " ficou de fora - " + first->reason +
           (more > 0 ? " (e mais " + std::to_string(more) + ", nomeada(s) acima)" : std::string());
}

std::vector<Simulation::Luminaire> CollectLuminaires(const std::set<short>& storeys, std::set<API_Guid>& luminaireGuids,
                                                     std::vector<std::string>& log,
                                                     std::vector<LuminaireNote>* notesOut, LuminaireReader reader) {
    const ValuesRead reads = ValuesReadBy(reader);
    std::vector<Simulation::Luminaire> result;
    std::vector<LuminaireNote> notes;
    CollectionTally tally;
    for (const API_ElemTypeID type : {API_LampID, API_ObjectID}) {
        std::vector<API_Guid> guids;
        if (storeys.empty() || HostGetElementList(type, &guids) != NoError)
            continue;
        for (const API_Guid& guid : guids) {
            try {
                CollectElement(guid, storeys, reads, luminaireGuids, result, tally, notes);
            } catch (...) {
                const std::string guidText = GuidToUtf8(guid);
                notes.push_back(LeftOutNote(LuminaireNote::Kind::Unreadable, guidText, "luminaria " + guidText,
                                            "erro interno na leitura"));
            }
        }
    }
    for (std::string& line : LuminaireNoteLines(notes))
        log.push_back(std::move(line));
    AppendSummaryLines(tally, notes, log);
    if (notesOut != nullptr)
        notesOut->insert(notesOut->end(), std::make_move_iterator(notes.begin()), std::make_move_iterator(notes.end()));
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
