#include "Drawing/ResultRemoval.hpp"

#include <string>

namespace Kandelor::Archicad {

const std::vector<API_ElemTypeID>& RemovedElementTypes() {
    static const std::vector<API_ElemTypeID> types = {API_PolyLineID, API_TextID, API_LineID, API_HatchID, API_MorphID};
    return types;
}

GSErrCode DeleteElementsOnLayers(const std::function<bool(API_AttributeIndex)>& onLayer, const std::set<short>& storeys,
                                 std::uint32_t& count, RemovedCounts* perType) {
    count = 0;
    if (perType)
        perType->clear();
    std::vector<API_Guid> doomed;
    RemovedCounts counts;
    for (API_ElemTypeID type : RemovedElementTypes()) {
        std::vector<API_Guid> guids;
        if (HostGetElementList(type, &guids) != NoError)
            guids.clear();
        for (const auto& guid : guids) {
            API_Element element;
            element.header.guid = guid;
            if (HostGetElement(&element) != NoError)
                continue;
            if (!onLayer(element.header.layer))
                continue;
            if (!storeys.empty() && !storeys.contains(element.header.floorInd))
                continue;
            doomed.push_back(guid);
            ++counts[type];
        }
    }
    if (doomed.empty())
        return NoError;
    count = std::uint32_t(doomed.size());
    if (perType)
        *perType = counts;
    return HostDeleteElements(doomed);
}

GSErrCode ClearLayer(API_AttributeIndex layer, const std::set<short>& storeys, std::uint32_t& count,
                     RemovedCounts* perType) {
    return DeleteElementsOnLayers([layer](API_AttributeIndex l) { return l == layer; }, storeys, count, perType);
}

GSErrCode ClearResultLayers(const ResultLayers& layers, const std::set<short>& storeys, std::uint32_t& count,
                            RemovedCounts* perType) {
    return DeleteElementsOnLayers([&layers](API_AttributeIndex l) { return IsResultLayer(l, layers); }, storeys, count,
                                  perType);
}

std::string RemovedElementsLine(const RemovedCounts& counts) {
    const std::string text = RemovedCountsText(counts);
    return text.empty() ? text : "elementos anteriores removidos das camadas Solvane: " + text;
}

std::string RemovedCountsText(const RemovedCounts& counts) {
    static const std::map<API_ElemTypeID, const char*> names = {{API_PolyLineID, " polilinha(s)"},
                                                                {API_TextID, " texto(s)"},
                                                                {API_LineID, " linha(s)"},
                                                                {API_HatchID, " preenchimento(s)"},
                                                                {API_MorphID, " Morph(s)"}};
    std::string text;
    for (API_ElemTypeID type : RemovedElementTypes()) {
        auto it = counts.find(type);
        if (it == counts.end() || it->second == 0)
            continue;
        if (!text.empty())
            text += ", ";
        text += std::to_string(it->second) + names.at(type);
    }
    return text;
}

} // namespace Kandelor::Archicad
