#include "api/Fonts.hpp"
#include "api/Views.hpp"
#include "project/Project.hpp"

#include <charconv>

using namespace Host;

namespace {

Value StatsToValue(const std::optional<GS::HashTable<API_AttributeIndex, API_LayerStat>>& stats) {
    if (!stats)
        return {};
    Value table = Value::MakeObject();
    for (const auto& [index, stat] : *stats)
        table[std::to_string(index)] = Value::Array{int(stat.lFlags), stat.conClassId};
    return table;
}

std::optional<GS::HashTable<API_AttributeIndex, API_LayerStat>> StatsFromValue(const Value& v) {
    if (!v.IsObject())
        return std::nullopt;
    GS::HashTable<API_AttributeIndex, API_LayerStat> table;
    for (const auto& [key, stat] : v.AsObject()) {
        API_AttributeIndex index = 0;
        std::from_chars(key.data(), key.data() + key.size(), index);
        table[index] = {std::int16_t(stat.At(0).AsInt()), std::int32_t(stat.At(1).AsInt())};
    }
    return table;
}

ViewRecord* FindView(const API_Guid& guid) {
    for (auto& v : TheProject().views)
        if (v.guid == guid)
            return &v;
    return nullptr;
}

API_NavigatorItem ItemOf(const ViewRecord& r) {
    API_NavigatorItem item;
    item.mapId = API_ViewMapID;
    item.itemType = r.itemType;
    item.windowType = r.windowType;
    item.floorNum = r.floorNum;
    item.name = GS::UniString(r.name, GS::CC_UTF8);
    item.customName = r.customName;
    item.guid = r.guid;
    return item;
}

void Apply(ViewRecord& r, const API_NavigatorView& view) {
    r.saveLaySet = view.saveLaySet;
    r.layerCombination = view.layerCombination;
    r.layerStats = StatsToValue(view.layerStats);
    r.saveDScale = view.saveDScale;
    r.drawingScale = view.drawingScale;
}

} // namespace

GSErrCode HostSearchNavigatorItems(const API_NavigatorItem& search, std::vector<API_NavigatorItem>* items) {
    if (SwitchedOff("HostSearchNavigatorItems"))
        return APIERR_NOTOFFERED;
    if (items == nullptr)
        return APIERR_BADPARS;
    items->clear();
    if (search.mapId != API_ViewMapID)
        return NoError;
    for (const auto& r : TheProject().views) {
        if (r.itemType != search.itemType || r.windowType != search.windowType)
            continue;
        if (r.itemType == API_StoryNavItem && r.floorNum != search.floorNum)
            continue;
        items->push_back(ItemOf(r));
    }
    return NoError;
}

GSErrCode HostGetNavigatorView(const API_NavigatorItem& item, API_NavigatorView* view) {
    if (SwitchedOff("HostGetNavigatorView"))
        return APIERR_NOTOFFERED;
    if (view == nullptr)
        return APIERR_BADPARS;
    const ViewRecord* r = FindView(item.guid);
    if (r == nullptr)
        return APIERR_BADID;
    *view = API_NavigatorView{};
    view->saveLaySet = r->saveLaySet;
    view->layerCombination = r->layerCombination;
    view->layerStats = StatsFromValue(r->layerStats);
    view->saveDScale = r->saveDScale;
    view->drawingScale = r->drawingScale;
    view->otherHandle = BMAllocateHandle(0, ALLOCATE_CLEAR, 0);
    view->modelViewOptions = new Value(Value::MakeObject());
    return NoError;
}

GSErrCode HostChangeNavigatorView(const API_NavigatorItem& item, const API_NavigatorView& view) {
    if (SwitchedOff("HostChangeNavigatorView"))
        return APIERR_NOTOFFERED;
    ViewRecord* r = FindView(item.guid);
    if (r == nullptr)
        return APIERR_BADID;
    if (view.layerCombination.size() > APIAttrNameMaxBytes || item.name.IsEmpty())
        return APIERR_BADPARS;
    r->name = item.name.ToCStr(GS::CC_UTF8);
    Apply(*r, view);
    return NoError;
}

GSErrCode HostNewNavigatorView(API_NavigatorItem* item, const API_NavigatorView& view) {
    if (SwitchedOff("HostNewNavigatorView"))
        return APIERR_NOTOFFERED;
    if (item == nullptr || item->mapId != API_ViewMapID || item->name.IsEmpty() ||
        view.layerCombination.size() > APIAttrNameMaxBytes)
        return APIERR_BADPARS;
    if (item->itemType == API_StoryNavItem && FindStorey(item->floorNum) == nullptr)
        return APIERR_BADPARS;
    ViewRecord r;
    r.guid = GS::NewGuid();
    r.itemType = item->itemType;
    r.windowType = item->windowType;
    r.floorNum = item->floorNum;
    r.name = item->name.ToCStr(GS::CC_UTF8);
    r.customName = item->customName;
    Apply(r, view);
    TheProject().views.push_back(r);
    item->guid = r.guid;
    return NoError;
}

GSErrCode HostFreeModelViewOptions(API_NavigatorView* view) {
    if (view == nullptr)
        return APIERR_BADPARS;
    delete view->modelViewOptions;
    view->modelViewOptions = nullptr;
    return NoError;
}

GSErrCode HostZoomToElements(const std::vector<API_Guid>& guids) {
    if (SwitchedOff("HostZoomToElements"))
        return APIERR_NOTOFFERED;
    for (const auto& g : guids)
        if (FindElement(g) == nullptr)
            return APIERR_BADID;
    TheSession().zooms.push_back(guids);
    return NoError;
}

GSErrCode HostShowAllIn3D() {
    if (SwitchedOff("HostShowAllIn3D"))
        return APIERR_NOTOFFERED;
    ++TheSession().showAllIn3DCalls;
    return NoError;
}

GSErrCode HostGet3DProjection(bool* isPerspective) {
    if (SwitchedOff("HostGet3DProjection"))
        return APIERR_NOTOFFERED;
    if (isPerspective == nullptr)
        return APIERR_BADPARS;
    *isPerspective = TheProject().perspective3D;
    return NoError;
}

GSErrCode HostSearchFont(const GS::UniString& name, API_FontIndex* index) {
    if (SwitchedOff("HostSearchFont"))
        return APIERR_NOTOFFERED;
    if (index == nullptr)
        return APIERR_BADPARS;
    const std::string wanted = name.ToCStr(GS::CC_UTF8);
    const auto& fonts = TheProject().fonts;
    for (std::size_t i = 0; i < fonts.size(); ++i)
        if (fonts[i] == wanted) {
            *index = API_FontIndex(i + 1);
            return NoError;
        }
    return APIERR_BADINDEX;
}
