// Adding IES photometry to one placed Object or Lamp: a new luminaire part from the object's own part and the
// photometry, then the placed element switched to it in one undoable step.

#include "AddOn/CommandFunctions.hpp"
#include "AddOn/Log.hpp"
#include "AddOn/TextFormat.hpp"
#include "AddOn/UndoableStep.hpp"
#include "Commands/PlacedObjects.hpp"
#include "LibraryParts/LuminairePartWriter.hpp"
#include "LibraryParts/PartReplacement.hpp"
#include "LightSources/AddIesDialog.hpp"
#include "LightSources/IesFileChoice.hpp"

#include "api/ElementFields.hpp"
#include "api/Report.hpp"
#include "api/Undo.hpp"

#include <cmath>
#include <exception>

namespace Kandelor::Commands {

namespace {

// Select one placed luminaire object, pick an IES file, confirm in the dialog, create the new
// part, then switch the placed element to it. Every return before CreateLuminairePart leaves the
// project untouched.
void AddIes() {
    API_Element object;
    std::string error;
    if (!SelectedLuminaireObject(object, error)) {
        Log::ReportAlert(error);
        return;
    }
    IesFileChoice ies;
    if (!ChooseIesFile(ies))
        return;
    // The object's own library part is the source the new luminaire part is built from, and its
    // name seeds the default part name offered by the dialog.
    const std::int32_t sourceIndex = ElementFields::GetObject(object).libInd;
    const GS::UniString sourceName = Archicad::LibraryPartName(sourceIndex);
    PreviewMesh preview;
    ReadObjectPreviewMesh(object, preview);

    AddIesDialog dialog(sourceName, ies.fileName, ies.photometry, ies.warnings,
                        DefaultPartName(sourceName, ies.baseName), preview);
    if (!dialog.Invoke())
        return;

    Archicad::LuminairePartRequest request;
    request.sourceIndex = sourceIndex;
    request.photometry = dialog.GetPhotometry();
    request.settings = dialog.GetSettings();
    request.name = dialog.GetPartName();
    Archicad::LuminairePartResult result;
    const GSErrCode created = Archicad::CreateLuminairePart(request, result);
    // Messages are reported whether or not creation succeeded, so a failure keeps its explanation
    // in the session report.
    for (const std::string& message : result.messages)
        Log::Report(message);
    if (created != NoError) {
        Log::AlertApiError("Criar a peca da luminaria", created);
        HostShowSessionReport();
        return;
    }

    // Only the swap is wrapped in the undoable step. The part created above stays in the library
    // even when the swap fails, as the failure branch tells the user.
    const GSErrCode swapped = Archicad::CallUndoableStep("Solvane: adicionar fotometria IES", [&]() -> GSErrCode {
        API_Guid newGuid;
        return Archicad::ReplaceLuminairePart(object, result.libraryIndex, newGuid, false);
    });

    // Reported even when the swap failed, since the part exists either way.
    Log::Report("peca criada: \"" + Utf8FromUniString(result.name) + "\" em " + Utf8FromUniString(result.folder));
    // A flux that cannot be computed is said so, never shown as 0 lm.
    const double flux = Photometry::TotalLuminousFlux(request.photometry);
    std::string fluxText;
    // Any photometric type other than 1 is reported as type A/B, with no flux figure.
    if (request.photometry.photometricType != 1)
        fluxText = "fluxo nao calculado (fotometria tipo A/B)";
    else if (!std::isfinite(flux))
        fluxText = "fluxo nao calculado (valor fora do alcance: confira o multiplicador de candela)";
    else if (flux < 0)
        fluxText = "fluxo nao calculado (tabela de candelas incompleta)";
    else
        fluxText = FormatFixed(std::trunc(flux + 0.5), 0) + " lm (da tabela)"; // halves up, 1234.5 gives 1235
    Log::Report("fotometria: " + fluxText + ", fator de manutencao " +
                FormatFixed(request.settings.maintenanceFactor, 6));
    // A Lamp keeps its identity as the same element, while other objects are replaced in place.
    // The message says which case happened.
    if (swapped == NoError) {
        Log::Report(object.header.typeID == API_LampID
                        ? "objeto colocado trocado pela luminaria (mesmo elemento)."
                        : "objeto colocado substituido por uma luminaria no mesmo lugar (Ctrl+Z desfaz).");
    } else {
        Log::AlertApiError("Trocar o objeto colocado pela luminaria", swapped);
        Log::Report("a peca foi criada e esta na biblioteca Solvane; o objeto colocado nao foi trocado.");
    }
    HostShowSessionReport();
}

} // namespace

// Entry point of the command: AddIes runs through Log::RunCommand along with the text it reports
// on an internal error.
void AddIesToSelectedObject() {
    Log::RunCommand(AddIes, "erro interno ao adicionar a fotometria");
}

} // namespace Kandelor::Commands
