#include "AddOn/HostReaders.hpp"

#include "api/ElementFields.hpp"
#include "api/Elements.hpp"
#include "api/Folders.hpp"
#include "api/Selection.hpp"
#include "api/Storeys.hpp"

#include <string>

namespace Kandelor::Archicad {

std::filesystem::path GetAddOnFolder() {
    IO::Location location;
    if (HostGetOwnLocation(&location) != NoError)
        return {};
    std::filesystem::path file;
    if (location.ToPath(&file) != NoError)
        return {};
    return file.parent_path();
}

bool FindStoreyElevation(std::int16_t index, double& elevation) {
    API_StoryInfo info;
    if (HostGetStoreySettings(&info) != NoError)
        return false;
    for (const auto& storey : info.data)
        if (storey.index == index) {
            elevation = storey.level;
            return true;
        }
    return false;
}

double StoreyElevation(std::int16_t index) {
    double elevation = 0.0;
    return FindStoreyElevation(index, elevation) ? elevation : 0.0;
}

bool FindStoreyName(std::int16_t index, GS::UniString& name) {
    API_StoryInfo info;
    if (HostGetStoreySettings(&info) != NoError)
        return false;
    for (const auto& storey : info.data)
        if (storey.index == index) {
            name = storey.uName;
            return true;
        }
    return false;
}

GS::UniString StoreyName(std::int16_t index) {
    GS::UniString name;
    if (FindStoreyName(index, name) && !name.IsEmpty())
        return name;
    return GS::UniString("Pavimento " + std::to_string(index), GS::CC_UTF8);
}

std::vector<API_Element> SelectedElements() {
    API_SelectionInfo info;
    std::vector<API_Neig> items;
    const GSErrCode err = HostGetSelection(&info, &items, false, true);
    BMKillHandle(&info.marquee);
    std::vector<API_Element> elements;
    if (err != NoError)
        return elements;
    for (const API_Neig& item : items) {
        API_Element element;
        element.header.guid = item.guid;
        if (HostGetElement(&element) != NoError)
            continue;
        if (element.header.typeID == API_SectElemID) {
            const API_Guid parent = ElementFields::GetSectElem(element).parentGuid;
            element = API_Element{};
            element.header.guid = parent;
            if (HostGetElement(&element) != NoError)
                continue;
        }
        elements.push_back(std::move(element));
    }
    return elements;
}

std::vector<API_Guid> SelectedElementGuids() {
    std::vector<API_Guid> guids;
    for (const API_Element& element : SelectedElements())
        guids.push_back(element.header.guid);
    return guids;
}

} // namespace Kandelor::Archicad

namespace Kandelor::Commands {

FloorPlanGuard::FloorPlanGuard() {
    if (HostGetCurrentWindow(&previous) != NoError)
        return;
    API_WindowInfo floorPlan;
    floorPlan.typeID = APIWind_FloorPlanID;
    switched = HostChangeWindow(&floorPlan) == NoError;
}

FloorPlanGuard::~FloorPlanGuard() {
    if (switched && previous.typeID != APIWind_FloorPlanID)
        HostChangeWindow(&previous);
}

} // namespace Kandelor::Commands
