// Converting drawn paths into linear luminaires (LED strips).

#include "Commands/LinearLuminaires.hpp"

#include "AddOn/CommandFunctions.hpp"
#include "AddOn/Log.hpp"
#include "AddOn/TextFormat.hpp"
#include "AddOn/UndoableStep.hpp"
#include "LibraryParts/GeneratedBlocks.hpp"
#include "LibraryParts/LibraryFolder.hpp"
#include "LibraryParts/LibraryPartWriter.hpp"
#include "LibraryParts/ParameterLists.hpp"
#include "LibraryParts/PartReplacement.hpp"
#include "LightSources/LinearParameters.hpp"
#include "Photometry/ContractReader.hpp"
#include "Photometry/ContractWriter.hpp"
#include "Photometry/Identification.hpp"

#include "api/ElementFields.hpp"
#include "api/LibraryParts.hpp"
#include "api/ParameterList.hpp"
#include "api/Report.hpp"
#include "api/ToolDefaults.hpp"
#include "api/Undo.hpp"

#include <algorithm>
#include <cmath>
#include <exception>

namespace Kandelor::Commands {

namespace {

// Stored as the description of each part that EnsureLinearPart creates.
const char* const LinearDescription =
    "Luminaria linear / fita de LED do Add-On Solvane: o perfil segue o percurso (kdLinearPath) e o calculo usa o "
    "IES por trechos do comprimento medido. Para mudar o percurso, converta a polilinha de novo.";

// Copies only the geometry fields and leaves path empty for the caller. The base height goes to
// the object's level and the maintenance factor to kdMaintenanceFactor instead.
Photometry::LinearParameters LinearParametersOf(const LinearSettings& settings) {
    Photometry::LinearParameters p;
    p.mounting = settings.mounting;
    p.tilt = settings.tilt;
    p.lightLeft = settings.lightLeft;
    p.profileWidth = settings.profileWidth;
    p.profileHeight = settings.profileHeight;
    p.cable = settings.cable;
    return p;
}

// piece is the piece measured in the IES. totalLength is the sum of all path lengths. pieces is
// the piece count the calculation would use. flux is the flux of one piece and is negative when it
// cannot be computed. unitFactor converts the IES units to metres.
struct Measures {
    Simulation::LinearPiece piece;
    double totalLength = 0;
    std::size_t pieces = 0;
    double flux = 0;
    double unitFactor = 1;
};

// When ignored is 0 the parenthesis is left out; the IES file name goes on a second line.
std::string SummaryText(const std::vector<LinearPath>& paths, double totalLength, std::int32_t ignored,
                        const GS::UniString& fileName) {
    std::string text = std::to_string(paths.size()) + " percurso(s) selecionado(s), " +
                       DecimalCommaText(totalLength, 2) + " m no total";
    if (ignored > 0)
        text += " (" + std::to_string(ignored) + " elemento(s) de outro tipo ignorado(s))";
    return text + ".\nIES: " + Utf8FromUniString(fileName);
}

// The same note is shown in the dialog and written to the report after placement. Per-metre values
// divide by the piece length, and the total scales by the total length: 400 lm on a 0.5 m piece
// gives 800 lm/m, and over 7.5 m of paths that is 6000 lm.
std::string PhotometryNote(const Photometry::IesPhotometry& ies, const Measures& m) {
    std::string text = "Trecho medido no IES: " + DecimalCommaText(m.piece.length, 3) + " m";
    if (m.piece.declared)
        text += " (abertura luminosa declarada " + DecimalCommaText(std::fabs(ies.width) * m.unitFactor, 3) + " x " +
                DecimalCommaText(std::fabs(ies.length) * m.unitFactor, 3) +
                " m; o lado maior segue o percurso, ao longo do " + (m.piece.lengthSide ? "C0-C180" : "C90-C270") +
                ").";
    else
        text += " - ATENCAO: o IES nao declara a abertura luminosa, assumido 1 m por trecho. Confira na ficha "
                "tecnica.";
    // A flux that cannot be computed is said so, never written as 0 lm.
    if (m.flux < 0)
        text += "\nFluxo do trecho: nao calculado (fotometria tipo A/B)";
    else
        text += "\nFluxo do trecho: " + DecimalCommaText(m.flux, 0) +
                " lm = " + DecimalCommaText(m.flux / m.piece.length, 0) + " lm/m";
    // Power is shown only when the IES gives positive input watts, divided per metre in the same
    // way as the flux.
    if (ies.inputWatts > 0)
        text += "; potencia " + DecimalCommaText(ies.inputWatts, 1) +
                " W = " + DecimalCommaText(ies.inputWatts / m.piece.length, 1) + " W/m";
    text += ".\nNo calculo: " + std::to_string(m.pieces) +
            " trecho(s), cada um com este IES centrado nele e alinhado ao percurso; o ultimo trecho de cada reta (e "
            "cada corda de arco) recebe a fracao do fluxo e do comprimento. Fluxo total: ";
    text += m.flux < 0 ? std::string("nao calculado")
                       : DecimalCommaText(m.flux / m.piece.length * m.totalLength, 0) + " lm";
    return text + " (sem o fator de manutencao).";
}

// Steps in order: read the selected paths, check the point limit, choose the IES, require
// photometric type 1, measure the pieces, run the dialog, find or create the library part, then
// place one object per path in an undoable step. A return before the part step leaves the project
// unchanged.
void ConvertPolylines() {
    Log::BeginCommandLog("luminaria linear");
    std::int32_t ignored = 0;
    std::vector<std::string> warnings;
    const std::vector<LinearPath> paths = ReadLinearPath(ignored, warnings);
    for (const std::string& warning : warnings)
        Log::Report(warning);
    if (paths.empty()) {
        std::string alert = "Selecione uma ou mais Polilinhas, Linhas, Arcos ou Splines com o percurso da fita / "
                            "luminaria linear, desenhadas na Planta.";
        if (!warnings.empty())
            alert += " (" + warnings.front() + ")";
        Log::ReportAlert(alert);
        return;
    }
    for (const LinearPath& path : paths)
        if (path.points.size() > MaximumLinearPathPoints) {
            Log::ReportAlert("Uma das polilinhas tem " + std::to_string(path.points.size()) +
                             " pontos (com os arcos em cordas de 5 graus e as splines a 5 mm); o limite e " +
                             std::to_string(MaximumLinearPathPoints) + ". Divida o percurso em polilinhas menores.");
            return;
        }

    IesFileChoice ies;
    if (!ChooseIesFile(ies))
        return;
    // Only photometric type 1 passes, which the alert calls type C.
    if (ies.photometry.photometricType != 1) {
        Log::ReportAlert("O IES nao e de fotometria tipo C; as luminarias lineares precisam de um IES tipo C.");
        return;
    }
    // The identification read from the IES keywords and its colour rendering are applied to the
    // photometry before measuring. After the dialog, the user's texts are applied again with the
    // same colour rendering, which the dialog does not edit.
    Photometry::LuminaireIdentification identification = Photometry::IdentificationFromKeywords(ies.photometry);
    const double colourRendering = Photometry::ColourRenderingFromKeywords(ies.photometry);
    identification.colourRendering = colourRendering;
    Photometry::ApplyIdentification(identification, ies.photometry);

    Measures m;
    m.piece = Photometry::LinearMeasuredPiece(ies.photometry);
    for (const LinearPath& path : paths) {
        m.totalLength += Photometry::PolylineLength(path.points);
        const std::size_t pieces = Photometry::CountPolylinePieces(path.points, m.piece.length, 0.01);
        // Once a single path exceeds the limit, the total is set to that path's count instead of
        // being added to. It stays above the limit because later paths only add to it, so the
        // check below still fails.
        m.pieces = pieces > Photometry::kMaximumLinearPieces ? pieces : m.pieces + pieces;
    }
    if (m.pieces > Photometry::kMaximumLinearPieces) {
        Log::ReportAlert("Os percursos dariam mais de " + std::to_string(Photometry::kMaximumLinearPieces) +
                         " trechos de " + DecimalCommaText(m.piece.length, 3) +
                         " m (o trecho medido no IES) no calculo; o limite e " +
                         std::to_string(Photometry::kMaximumLinearPieces) +
                         ". Use percursos mais curtos ou um IES com trecho maior.");
        return;
    }
    m.flux = Photometry::TotalLuminousFlux(ies.photometry);
    m.unitFactor = Photometry::UnitsToMetres(ies.photometry.unitsType);
    const std::string note = PhotometryNote(ies.photometry, m);

    LinearDialog dialog(GS::UniString(SummaryText(paths, m.totalLength, ignored, ies.fileName), GS::CC_UTF8),
                        GS::UniString(note, GS::CC_UTF8), Photometry::IdentificationFromKeywords(ies.photometry));
    // Cancelling the dialog ends the command before any part or object is made.
    if (!dialog.Invoke())
        return;
    const LinearSettings settings = dialog.GetSettings();
    Photometry::LuminaireIdentification chosen = settings.identification;
    chosen.colourRendering = colourRendering;
    Photometry::ApplyIdentification(chosen, ies.photometry);

    std::int32_t partIndex = 0;
    bool created = false;
    // The part is found or created before, and outside, the undoable step that places the objects.
    const GSErrCode ensured = EnsureLinearPart(ies, settings, partIndex, created);
    if (ensured == LinearNamesExhausted) {
        Log::ReportAlert("Os " + std::to_string(LinearPartNameCount) + " nomes \"" +
                         Utf8FromUniString(LinearPartName(ies.baseName, 1)) + "\" (1 a " +
                         std::to_string(LinearPartNameCount) +
                         ") ja sao de pecas com outra fotometria; nenhum foi reaproveitado. Renomeie o arquivo IES "
                         "ou remova pecas antigas da biblioteca Solvane.");
        HostShowSessionReport();
        return;
    }
    if (ensured != NoError) {
        Log::AlertApiError("Criar a peca da luminaria linear", ensured);
        HostShowSessionReport();
        return;
    }

    int placed = 0;
    // Each path becomes one object, and placed is reset so it counts only this run. The first
    // failing path ends the step with its error. An exception is turned into APIERR_GENERAL and
    // does not leave the callback.
    const GSErrCode step = Archicad::CallUndoableStep("Solvane: luminaria linear", [&]() -> GSErrCode {
        try {
            placed = 0;
            for (const LinearPath& path : paths) {
                if (const GSErrCode err = SetLinearPieceParameters(partIndex, path, settings, ies.photometry))
                    return err;
                ++placed;
            }
            return NoError;
        } catch (...) {
            return APIERR_GENERAL;
        }
    });
    if (step != NoError) {
        Log::AlertApiError("Colocar a luminaria linear", step);
    } else {
        // Nothing here deletes the source polylines, as the report says.
        Log::Report(std::string(created ? "peca criada: " : "peca existente reutilizada: ") + "\"" +
                    Utf8FromUniString(ies.baseName) + "\" (Solvane Linear); " + std::to_string(placed) +
                    " luminaria(s) linear(es), " + DecimalCommaText(m.totalLength, 2) + " m, " +
                    Photometry::MountingName(settings.mounting) + ", base a " +
                    DecimalCommaText(settings.baseHeight, 2) + " m do pavimento. As polilinhas foram mantidas.");
        Log::Report(note);
    }
    HostShowSessionReport();
}

} // namespace

std::string DecimalCommaText(double value, int decimals) {
    return FormatFixedComma(value, decimals);
}

// Number 1 is the plain name and numbers from 2 up add " (n)": base "X" with n = 3 gives "Solvane
// Linear - X (3)".
GS::UniString LinearPartName(const GS::UniString& baseName, int n) {
    GS::UniString name = GS::UniString("Solvane Linear - ") + baseName;
    if (n >= 2)
        name += GS::UniString(" (" + std::to_string(n) + ")", GS::CC_UTF8);
    return name;
}

// A name with no room for a terminating zero in docu_UName returns false without a search. The
// location is freed whatever the search returned, and an index below 1 counts as not found.
bool FindLinearPartByName(const GS::UniString& name, std::int32_t& partIndex) {
    API_LibPart part = ClearedLibPart();
    const std::u16string& units = name.ToUStr();
    if (units.size() >= std::size(part.docu_UName))
        return false;
    std::copy(units.begin(), units.end(), part.docu_UName);
    const GSErrCode err = HostSearchLibraryPart(part);
    if (part.location != nullptr)
        HostFreeLocation(part.location);
    if (err != NoError || part.index < 1)
        return false;
    partIndex = part.index;
    return true;
}

// Rebuilds the IES text of an existing part from its stored parameters. Returns empty when those
// cannot be read, when the contract or linear parameters or kdSymbolPen are absent, or when the
// contract does not parse. The list is disposed right after the values are taken from it.
std::string LinearPartIesText(std::int32_t partIndex) {
    double a = 0, b = 0;
    API_AddParType** list = nullptr;
    if (HostGetLibraryPartParams(partIndex, &a, &b, &list) != NoError || list == nullptr)
        return {};
    const auto contract = Archicad::FromAddPars(list);
    const auto linear = Archicad::FromAddPars(list, Photometry::LinearContractDefaults());
    const bool hasSymbolPen = Archicad::FindAddParByName(list, "kdSymbolPen") != nullptr;
    HostDisposeAddPars(&list);
    Photometry::IesPhotometry photometry;
    if (contract.empty() || linear.empty() || !hasSymbolPen ||
        !Photometry::ReadContractParameters(contract, photometry).ok)
        return {};
    return Photometry::WriteIesText(photometry);
}

// Passes the photometry through the parameter contract and back, so the text has the same form as
// the text LinearPartIesText rebuilds from a stored part. If the round trip fails, the direct IES
// text is used.
std::string ContractIesText(const Photometry::IesPhotometry& photometry) {
    Photometry::IesPhotometry read;
    if (!Photometry::ReadContractParameters(
             Photometry::WriteContractParameters(photometry, Photometry::LuminaireSettings{}), read)
             .ok)
        return Photometry::WriteIesText(photometry);
    return Photometry::WriteIesText(read);
}

// Falls back to fill 1 when no solid fill index above 0 is found.
std::int32_t LinearSymbolFill() {
    const std::int32_t fill = Archicad::SolidFillIndex();
    return fill > 0 ? fill : 1;
}

GSErrCode EnsureLinearPart(const IesFileChoice& ies, const LinearSettings& settings, std::int32_t& partIndex,
                           bool& created) {
    created = false;
    // Parts written into the add-on's folder by an earlier project are found only once that folder is loaded.
    if (const GSErrCode err = Archicad::EnsureAddOnLibraryLoaded(); err != NoError)
        return err;
    const std::string text = ContractIesText(ies.photometry);
    GS::UniString name;
    bool free = false;
    // Tries names 1 to LinearPartNameCount. The first part with the same IES text is reused, and
    // the first name with no part ends the loop and becomes the new part's name: if names 1 and 2
    // hold other photometry and 3 is absent, "(3)" is created.
    for (int n = 1; n <= LinearPartNameCount && !free; ++n) {
        name = LinearPartName(ies.baseName, n);
        std::int32_t found = 0;
        if (!FindLinearPartByName(name, found))
            free = true;
        else if (LinearPartIesText(found) == text) {
            partIndex = found;
            return NoError;
        }
    }
    // Every name holds another photometry: writing under one of them would make two parts of one name.
    if (!free)
        return LinearNamesExhausted;

    // The part's defaults use a centre at zero and a unit path from (0,0) to (1,0); each placed
    // object then writes its own path.
    Photometry::LuminaireSettings luminaire;
    luminaire.iesFileName = Utf8FromUniString(ies.fileName);
    luminaire.maintenanceFactor = settings.maintenanceFactor;
    luminaire.centerX = luminaire.centerY = luminaire.centerZ = 0;
    Photometry::LinearParameters defaults = LinearParametersOf(settings);
    defaults.path = {{0, 0}, {1, 0}};

    Archicad::LibraryPartDefinition definition;
    definition.name = name;
    definition.description = LinearDescription;
    definition.script2D = Photometry::LinearScript2D();
    definition.script3D = Photometry::LinearScript3D();
    definition.parameterScript = Archicad::BuildParameterScript("", {}, Photometry::LinearParameterScript());
    // The part keeps a = 1 and the profile size; each object gets its own a and b when it is
    // placed.
    definition.a = 1.0;
    definition.b = settings.profileWidth;
    definition.zzyzx = settings.profileHeight;
    definition.addSymbolFill = true;
    definition.symbolFill = LinearSymbolFill();
    definition.parameters = Photometry::LinearContractParameters(ies.photometry, luminaire, defaults);
    const GSErrCode err = Archicad::CreateLibraryPart(definition, partIndex);
    created = err == NoError;
    return err;
}

// Places one object for a path. It takes the object tool's defaults, replaces their parameter list
// with the part's, writes the relative path and the maintenance factor, and places the object at
// the path's first point at the base height.
GSErrCode SetLinearPieceParameters(std::int32_t partIndex, const LinearPath& path, const LinearSettings& settings,
                                   const Photometry::IesPhotometry& ies) {
    API_Element element;
    element.header.typeID = API_ObjectID;
    API_ElementMemo memo;
    // From here on the memo is disposed on every return path.
    if (const GSErrCode err = HostGetElementDefaults(&element, &memo)) {
        HostDisposeElementMemo(&memo);
        return err;
    }
    double a = 0, b = 0;
    API_AddParType** parameters = nullptr;
    if (const GSErrCode err = HostGetLibraryPartParams(partIndex, &a, &b, &parameters)) {
        HostDisposeElementMemo(&memo);
        return err;
    }
    if (parameters == nullptr) {
        HostDisposeElementMemo(&memo);
        return APIERR_GENERAL;
    }
    // The default list is freed and the part's list takes its place, so disposing the memo later
    // frees the part's list too.
    HostDisposeAddPars(&memo.params);
    memo.params = parameters;

    Photometry::LinearParameters linear = LinearParametersOf(settings);
    // The path is stored relative to the first point, which is the object's anchor, so the
    // extremes start at 0. Points (5,2), (8,2), (8,4) become (0,0), (3,0), (3,2), giving a = 3 and
    // b = 2.
    const Simulation::Point2D origin = path.points.front();
    double maxX = 0, maxY = 0, minX = 0, minY = 0;
    for (const Simulation::Point2D& p : path.points) {
        linear.path.push_back({p.x - origin.x, p.y - origin.y});
        minX = std::min(minX, linear.path.back().x), maxX = std::max(maxX, linear.path.back().x);
        minY = std::min(minY, linear.path.back().y), maxY = std::max(maxY, linear.path.back().y);
    }
    std::vector<Photometry::ContractParameter> values = Photometry::LinearParameterTable(linear);
    Photometry::LuminaireSettings maintenance;
    maintenance.maintenanceFactor = settings.maintenanceFactor;
    // Only kdMaintenanceFactor is taken from the full contract list; the rest keeps the values in
    // the part's parameter list.
    for (const Photometry::ContractParameter& p : Photometry::WriteContractParameters(ies, maintenance))
        if (p.name == "kdMaintenanceFactor")
            values.push_back(p);
    // Any parameter name missing from the part stops the call before the element is created, and
    // only the first missing name is reported.
    const std::vector<std::string> missing = Archicad::ApplyContractParameters(memo.params, values);
    if (!missing.empty()) {
        HostDisposeElementMemo(&memo);
        Log::Report("a peca linear nao tem o parametro " + missing.front());
        return APIERR_BADPARS;
    }

    element.header.floorInd = path.storey;
    API_ObjectType object = ElementFields::GetObject(element);
    object.libInd = partIndex;
    object.x = origin.x;
    object.y = origin.y;
    object.level = settings.baseHeight;
    object.angle = 0;
    object.mirrored = false;
    // A minimum of 0.01 keeps the sizes positive: a straight horizontal path gives b = 0.01.
    object.a = std::max(maxX - minX, 0.01);
    object.b = std::max(maxY - minY, 0.01);
    ElementFields::SetObject(element, object);
    const GSErrCode err = HostCreateElement(&element, &memo);
    HostDisposeElementMemo(&memo);
    return err;
}

// Runs ConvertPolylines under Log::RunCommand, with the text given for an internal error.
void ConvertPolylinesToLinear() {
    Log::RunCommand(ConvertPolylines, "erro interno ao criar a luminaria linear");
}

} // namespace Kandelor::Commands
