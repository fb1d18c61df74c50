#include "library/ToolClick.hpp"

#include "api/ElementFields.hpp"
#include "api/ToolDefaults.hpp"
#include "api/Undo.hpp"
#include "library/LibraryHost.hpp"
#include "project/Project.hpp"
#include "project/ProjectFile.hpp"

#include <cmath>
#include <numbers>

namespace HostLibrary {

ClickResult ClickWithArmedTool(const ToolClick& click, API_Guid& placed, std::string& error) {
    Host::Project& project = Host::TheProject();
    const Host::Project& view = project;
    const auto type = static_cast<API_ElemTypeID>(view.areas["toolboxMode"].AsInt(0));
    if (type != API_ObjectID && type != API_LampID) {
        error = "nenhuma ferramenta Objeto ou Iluminação está armada com uma peça";
        return ClickResult::Refused;
    }
    const std::int16_t storey = click.storey.value_or(project.currentStorey);
    bool storeyFound = false;
    for (const auto& s : project.storeys)
        storeyFound = storeyFound || s.index == storey;
    if (!storeyFound) {
        error = "não há pavimento " + std::to_string(storey);
        return ClickResult::Refused;
    }
    if (!std::isfinite(click.x) || !std::isfinite(click.y) || !std::isfinite(click.angleDegrees) ||
        (click.level && !std::isfinite(*click.level))) {
        error = "posição não finita";
        return ClickResult::Refused;
    }
    API_Element element{};
    element.header.typeID = type;
    API_ElementMemo memo{};
    if (GSErrCode err = HostGetElementDefaults(&element, &memo); err != NoError) {
        HostDisposeElementMemo(&memo);
        error = "as definições da ferramenta não puderam ser lidas (código " + std::to_string(err) + ")";
        return ClickResult::Refused;
    }
    API_ObjectType object = ElementFields::GetObject(element);
    const LoadedPart* part = PartAt(Library(), object.libInd);
    if (part == nullptr || part->missing) {
        HostDisposeElementMemo(&memo);
        error = "a ferramenta " + std::string(type == API_LampID ? "Iluminação" : "Objeto") + " não tem peça";
        return ClickResult::Refused;
    }
    object.x = click.x;
    object.y = click.y;
    object.angle = click.angleDegrees * std::numbers::pi / 180.0;
    if (click.level)
        object.level = *click.level;
    ElementFields::SetObject(element, object);
    // Degrees turned to radians overflow for the largest numbers a file may give.
    if (std::string why; !Host::ProjectFile::CheckElementValues(element.fields, Host::Value(), "", why)) {
        HostDisposeElementMemo(&memo);
        error = "o elemento inserido não poderia ser gravado (" + why + ")";
        return ClickResult::Unstorable;
    }
    element.header.floorInd = storey;
    // The user clicks in the plan of that storey.
    project.currentWindow = API_WindowInfo{APIWind_FloorPlanID, 0, {}};
    project.currentStorey = storey;
    const GSErrCode err =
        HostCallUndoableCommand(GS::UniString("Inserir"), [&] { return HostCreateElement(&element, &memo); });
    HostDisposeElementMemo(&memo);
    if (err != NoError) {
        error = "o elemento não pôde ser criado (código " + std::to_string(err) + ")";
        return ClickResult::Refused;
    }
    placed = element.header.guid;
    return ClickResult::Placed;
}

} // namespace HostLibrary
