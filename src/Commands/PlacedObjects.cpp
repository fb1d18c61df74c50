/*
 * Reads placed elements for the light-source commands. It turns the current selection into
 * elements, picks the single Object or Lamp among them, moves an object's triangulated body into
 * the object's own frame, and checks for a named parameter. SelectedLuminaireObject builds on
 * ReadSelectedElements, and ReadObjectPreviewMesh builds on ToLuminaireFrame.
 */
#include "Commands/PlacedObjects.hpp"

#include "AddOn/HostReaders.hpp"
#include "AddOn/Log.hpp"
#include "LibraryParts/BodyMesh.hpp"
#include "LibraryParts/ElementMeshReader.hpp"
#include "LibraryParts/ParameterLists.hpp"
#include "LightSources/SketchUpSurfaces.hpp"

#include "api/ElementFields.hpp"

#include <cmath>

namespace Kandelor::Commands {

bool ReadSelectedElements(std::vector<API_Element>& elements) {
    elements.clear();
    const std::vector<API_Guid> guids = Archicad::SelectedElementGuids();
    // An empty selection returns false; a non-empty one returns true even when no element could be
    // read, and the list is then left empty.
    if (guids.empty())
        return false;
    for (const API_Guid& guid : guids) {
        API_Element element;
        element.header.guid = guid;
        if (HostGetElement(&element) == NoError)
            elements.push_back(element);
    }
    return true;
}

bool SelectedLuminaireObject(API_Element& object, std::string& error) {
    std::vector<API_Element> selected;
    if (!ReadSelectedElements(selected)) {
        error = "Selecione um objeto de luminaria (Objeto ou Iluminacao) antes de rodar o comando.";
        return false;
    }
    std::vector<API_Element> kept;
    for (const API_Element& element : selected)
        if (element.header.typeID == API_ObjectID || element.header.typeID == API_LampID)
            kept.push_back(element);
    // Exactly one Object or Lamp is required; other element types in the selection are ignored, so
    // a lamp selected together with walls still passes.
    if (kept.size() == 1) {
        object = kept.front();
        return true;
    }
    error = kept.empty() ? "Nenhum Objeto ou objeto de Iluminacao na selecao."
                         : "Selecione apenas UM objeto - cada luminaria recebe o seu proprio arquivo IES.";
    return false;
}

void ToLuminaireFrame(const API_Element& object, std::vector<Archicad::Point3D>& points) {
    const API_ObjectType placement = ElementFields::GetObject(object);
    const double z0 = Archicad::StoreyElevation(object.header.floorInd) + placement.level;
    // Rotating by the negative angle undoes the placement: an object at (2; 1) turned 90 degrees
    // maps the project point (2; 2) to (1; 0), one metre along its own x axis.
    const double c = std::cos(-placement.angle), s = std::sin(-placement.angle);
    for (Archicad::Point3D& p : points) {
        const double x = p.x - placement.x, y = p.y - placement.y;
        p = {c * x - s * y, s * x + c * y, p.z - z0};
        // Mirroring is applied after the rotation, in the object's own frame.
        if (placement.mirrored)
            p.x = -p.x;
    }
}

void ReadObjectPreviewMesh(const API_Element& object, PreviewMesh& preview) {
    // The preview is reset first, so a failed read leaves nothing from an earlier object.
    preview = PreviewMesh{};
    Archicad::ElementMesh body;
    if (Archicad::ReadElementMesh(object.header.guid, body, nullptr) != NoError) {
        Log::Report("previa: nao foi possivel ler a geometria do objeto - o dialogo mostra so a fotometria.");
        return;
    }
    preview.mesh = Archicad::TriangulateElementMesh(body);
    ToLuminaireFrame(object, preview.mesh.vertices);
    preview.surfaceColours = Archicad::MeshSurfaceColours(preview.mesh);
}

bool ElementHasParameter(const API_Element& element, const char* name) {
    API_ElementMemo memo;
    // The memo is disposed only after a successful read; the name is searched only when a
    // parameter list is present.
    if (HostGetElementMemo(element.header.guid, &memo, APIMemoMask_AddPars) != NoError)
        return false;
    const bool found = memo.params != nullptr && Archicad::FindAddParByName(memo.params, name) != nullptr;
    HostDisposeElementMemo(&memo);
    return found;
}

} // namespace Kandelor::Commands
