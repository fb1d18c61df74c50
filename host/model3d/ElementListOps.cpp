// Listing a view's elements stands above the 3D model: the section elements of a section, elevation or interior
// elevation follow the model, so they are brought in step before they are listed.

#include "api/Elements.hpp"
#include "model3d/SectionElements.hpp"
#include "project/Project.hpp"

#include <algorithm>
#include <vector>

using namespace Host;

GSErrCode HostGetElementList(API_ElemTypeID type, std::vector<API_Guid>* guids, std::uint32_t filterFlags) {
    if (SwitchedOff("HostGetElementList"))
        return APIERR_NOTOFFERED;
    if (guids == nullptr)
        return APIERR_BADPARS;
    guids->clear();
    const std::int32_t database = CurrentDatabase();
    if (type == API_SectElemID && database != 0)
        Model3D::SyncSectionElements(database);
    const Project& project = TheProject();
    std::vector<const ElementRecord*> found;
    for (const auto& [guid, record] : project.model.elements) {
        if (record.head.typeID != type || record.database != database)
            continue;
        if ((filterFlags & APIFilt_OnActFloor) && record.head.floorInd != project.currentStorey)
            continue;
        if ((filterFlags & APIFilt_InRenovationFilter) && record.renovationHidden)
            continue;
        found.push_back(&record);
    }
    std::sort(found.begin(), found.end(), [](auto* a, auto* b) { return a->serial < b->serial; });
    for (const auto* r : found)
        guids->push_back(r->head.guid);
    return NoError;
}
