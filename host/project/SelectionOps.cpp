#include "api/Selection.hpp"
#include "project/Project.hpp"

using namespace Host;

GSErrCode HostGetSelection(API_SelectionInfo* info, std::vector<API_Neig>* items, bool onlyEditable,
                           bool ignorePartialSelection) {
    if (SwitchedOff("HostGetSelection"))
        return APIERR_NOTOFFERED;
    if (info == nullptr || items == nullptr)
        return APIERR_BADPARS;
    items->clear();
    for (const auto& guid : TheProject().selection) {
        const ElementRecord* record = FindElement(guid);
        if (record == nullptr)
            continue; // deleted since it was selected
        if (onlyEditable && (record->hotlinked || record->reservedByOther))
            continue;
        items->push_back({guid});
    }
    (void)ignorePartialSelection; // the stand-in has no partial selection
    *info = API_SelectionInfo{};
    info->typeID = items->empty() ? 0 : 1;
    info->sel_nElem = std::int32_t(items->size());
    info->marquee = BMAllocateHandle(0, 0, 0);
    return NoError;
}
