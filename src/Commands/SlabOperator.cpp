// Embedding a slab's body as the cut operator of a luminaire part: a " - Op" copy of the part with the operator
// block, every luminaire of the old part switched to it and the slab deleted, all in one undoable step.

#include "Commands/SlabOperator.hpp"

#include "AddOn/CommandFunctions.hpp"
#include "AddOn/Log.hpp"
#include "AddOn/TextFormat.hpp"
#include "AddOn/UndoableStep.hpp"
#include "Commands/PlacedObjects.hpp"
#include "LibraryParts/BodyMesh.hpp"
#include "LibraryParts/ElementMeshReader.hpp"
#include "LibraryParts/LuminairePartWriter.hpp"
#include "LibraryParts/ModelBodyScript.hpp"
#include "LibraryParts/PartReplacement.hpp"

#include "api/ElementFields.hpp"
#include "api/Report.hpp"
#include "api/Undo.hpp"

#include <exception>

namespace Kandelor::Commands {

namespace {

// Marks a part that carries an embedded operator. OperatorPartName looks for it to keep from
// adding it twice.
const std::u16string OperatorSuffix = u" - Op";

} // namespace

std::u16string OperatorPartName(const std::u16string& partName) {
    // A part that already carries an operator keeps its base name: the writer's "_2", "_3" of a taken name are
    // dropped too, so that embedding again never lengthens the name.
    std::u16string base = partName;
    // rfind finds the last occurrence, so only a trailing suffix is considered. "Downlight"
    // becomes "Downlight - Op". "Downlight - Op" and "Downlight - Op_2" both give back "Downlight
    // - Op". "Downlight - Opal" has the tail "al", which is neither empty nor "_" plus digits, so
    // it becomes "Downlight - Opal - Op".
    const auto at = base.rfind(OperatorSuffix);
    if (at != std::u16string::npos) {
        const std::u16string tail = base.substr(at + OperatorSuffix.size());
        bool numbered = tail.empty();
        // A lone "_" is too short to count: a tail of "_" keeps the suffix in the base.
        if (tail.size() >= 2 && tail[0] == u'_') {
            numbered = true;
            for (std::size_t i = 1; i < tail.size(); ++i)
                numbered = numbered && tail[i] >= u'0' && tail[i] <= u'9';
        }
        if (numbered)
            base.resize(at);
    }
    return base + OperatorSuffix;
}

namespace {

// Scans every Object and Lamp in the project for elements placed from the same library part,
// leaving out the selected one. A type whose list cannot be read is skipped without a message, and
// an element that cannot be read is not included.
std::vector<API_Element> OtherLuminairesOfPart(const API_Element& luminaire, std::int32_t libraryIndex) {
    std::vector<API_Element> others;
    for (const API_ElemTypeID type : {API_ObjectID, API_LampID}) {
        std::vector<API_Guid> guids;
        if (HostGetElementList(type, &guids) != NoError)
            continue;
        for (const API_Guid& guid : guids) {
            if (guid == luminaire.header.guid)
                continue;
            API_Element element;
            element.header.guid = guid;
            if (HostGetElement(&element) == NoError && ElementFields::GetObject(element).libInd == libraryIndex)
                others.push_back(element);
        }
    }
    return others;
}

// Checks the selection, reads the slab's body, moves it into the luminaire's frame and writes it
// as an operator block. It then creates the new part and, in one undoable step, switches the
// luminaires to it and deletes the slab. The part is created before the step, so it stays in the
// library even when the step fails.
void EmbedSlabOperator() {
    std::vector<API_Element> selected;
    if (!ReadSelectedElements(selected)) {
        Log::ReportAlert("Selecione a luminaria Solvane e a Laje com a forma do recorte.");
        return;
    }
    // Selected elements of any other type are ignored, not refused.
    std::vector<API_Element> slabs, luminaires;
    for (const API_Element& element : selected) {
        if (element.header.typeID == API_SlabID)
            slabs.push_back(element);
        else if (element.header.typeID == API_ObjectID || element.header.typeID == API_LampID)
            luminaires.push_back(element);
    }
    if (slabs.size() != 1) {
        Log::ReportAlert(slabs.empty() ? "Selecione tambem uma Laje: a forma dela e a que vai recortar."
                                       : "Selecione exatamente UMA Laje, com a forma do recorte.");
        return;
    }
    if (luminaires.size() != 1) {
        Log::ReportAlert(luminaires.empty() ? "Selecione tambem a luminaria Solvane (Objeto ou Iluminacao)."
                                            : "Selecione apenas UMA luminaria, alem da Laje.");
        return;
    }
    const API_Element& slab = slabs.front();
    const API_Element& luminaire = luminaires.front();
    if (ElementHasParameter(luminaire, "kdLinearVersion")) {
        Log::ReportAlert("Luminarias lineares / fitas nao recebem operador embutido: a mesma peca serve a todos os "
                         "percursos daquele IES. Use uma Laje como operador comum.");
        return;
    }
    if (!ElementHasParameter(luminaire, "kdContractVersion")) {
        Log::ReportAlert("O objeto selecionado nao e uma luminaria Solvane. Use antes \"Adicionar fotometria IES ao "
                         "objeto selecionado\" ou \"Importar luminaria (SketchUp + IES)\".");
        return;
    }

    // The command log starts only after the selection checks pass; earlier refusals give just an
    // alert.
    Log::BeginCommandLog("operador embutido (Laje)");
    Archicad::ElementMesh body;
    const GSErrCode read = Archicad::ReadElementMesh(slab.header.guid, body, nullptr);
    // A body that reads without error but has no points or polygons is still refused, reported as
    // APIERR_GENERAL.
    if (read != NoError || body.points.empty() || body.polygons.empty()) {
        if (read == APIERR_NO3D)
            Log::ReportAlert("A Laje selecionada nao tem geometria 3D (por exemplo, esta numa camada oculta). Mostre a "
                             "camada dela e tente de novo.");
        else
            Log::AlertApiError("Ler a geometria da Laje", read != NoError ? read : APIERR_GENERAL);
        HostShowSessionReport();
        return;
    }
    // Puts the slab's points into the luminaire's own frame, so the block cuts in the same place
    // relative to the part's origin. The extents reported below are therefore relative to the
    // luminaire origin.
    ToLuminaireFrame(luminaire, body.points);

    Archicad::GdlScriptOptions options;
    options.useTextures = true;
    const std::string block = Archicad::BuildSolidOperatorBlock(body, options);

    const std::int32_t libraryIndex = ElementFields::GetObject(luminaire).libInd;
    const GS::UniString name(OperatorPartName(Archicad::LibraryPartName(libraryIndex).ToUStr()));

    Archicad::LuminairePartRequest request;
    request.sourceIndex = libraryIndex;
    request.keepSourceParameters = true;
    request.operatorBlock = block;
    request.name = name;
    Archicad::LuminairePartResult result;
    // The writer's messages are reported whether or not the part was created.
    const GSErrCode created = Archicad::CreateLuminairePart(request, result);
    for (const std::string& message : result.messages)
        Log::Report(message);
    if (created != NoError) {
        Log::AlertApiError("Criar a peca da luminaria com operador", created);
        HostShowSessionReport();
        return;
    }

    // Other placements of the old part are gathered before the undoable step.
    const std::vector<API_Element> others = OtherLuminairesOfPart(luminaire, libraryIndex);
    std::int32_t swapped = 0, notSwapped = 0;
    // The swaps and the slab's deletion are one step: when the main swap or the deletion fails, all comes back.
    const GSErrCode step = Archicad::CallUndoableStep("Solvane: operador embutido (Laje)", [&]() -> GSErrCode {
        try {
            // The counters are reset inside the step, so they count only this run of it.
            swapped = notSwapped = 0;
            API_Guid newGuid;
            // Only a failure of the selected luminaire's swap aborts the step. Failures among the
            // others are just counted, and the error from deleting the slab is what the step
            // returns.
            if (const GSErrCode err = Archicad::ReplaceLuminairePart(luminaire, result.libraryIndex, newGuid, false))
                return err;
            for (const API_Element& other : others) {
                if (Archicad::ReplaceLuminairePart(other, result.libraryIndex, newGuid, false) == NoError)
                    ++swapped;
                else
                    ++notSwapped;
            }
            return HostDeleteElements({slab.header.guid});
        } catch (...) {
            return APIERR_GENERAL;
        }
    });

    // The box is taken from the triangulated body after ToLuminaireFrame, so its heights are
    // measured from the luminaire's origin.
    const Archicad::Box3D box = Archicad::MeshBounds(Archicad::TriangulateElementMesh(body));
    const std::string extents = FormatFixed(box.maxX - box.minX, 3) + " x " + FormatFixed(box.maxY - box.minY, 3) +
                                " x " + FormatFixed(box.maxZ - box.minZ, 3) + " m, de z = " + FormatFixed(box.minZ, 3) +
                                " a " + FormatFixed(box.maxZ, 3) + " m em relacao a origem da luminaria";
    Log::Report("peca criada: \"" + Utf8FromUniString(result.name) + "\" em " + Utf8FromUniString(result.folder));
    Log::Report("corpo operador (da Laje): " + std::to_string(body.points.size()) + " vertice(s), " + extents);
    if (step != NoError) {
        Log::AlertApiError("Trocar a luminaria pela peca com operador", step);
        Log::Report("a peca foi criada e esta na biblioteca Solvane; a luminaria e a Laje ficaram como estavam.");
    } else {
        std::string line = "outras luminarias com a mesma peca trocadas tambem: " + std::to_string(swapped) + " de " +
                           std::to_string(others.size());
        // The extra clause appears only when some other placement kept the old part.
        if (notSwapped >= 1)
            line +=
                " (" + std::to_string(notSwapped) +
                " nao puderam ser trocadas: camada travada, hotlink ou reserva - continuam com a peca sem operador)";
        Log::Report(line);
        Log::Report("luminaria trocada pela peca com operador e Laje removida (Ctrl+Z desfaz). Para recortar: Projeto "
                    "> Operacoes de Solidos, com o forro / laje como Alvo e a luminaria como Operador. O parametro "
                    "\"seoSplit\" desliga o corpo operador (volta a recortar com a forma da luminaria).");
    }
    HostShowSessionReport();
}

} // namespace

// Runs the command through Log::RunCommand, which reports the message given if it fails with an
// exception.
void EmbedSlabOperatorInLuminaire() {
    Log::RunCommand(EmbedSlabOperator, "erro interno ao embutir o operador");
}

} // namespace Kandelor::Commands
