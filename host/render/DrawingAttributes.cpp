#include "render/DrawingAttributes.hpp"

#include "project/Project.hpp"

#include <algorithm>

namespace Host::Render {

Rgb DrawingAttributes::Pen(std::int32_t index) const {
    auto it = pens.find(index);
    return it != pens.end() ? it->second : Rgb{0, 0, 0};
}

bool DrawingAttributes::LayerShown(std::int32_t layer) const {
    if (layer <= 0)
        return true;
    if (layerStates) {
        auto it = layerStates->find(layer);
        if (it != layerStates->end())
            return (it->second.lFlags & 1) == 0;
    }
    auto it = layerFlags.find(layer);
    return it == layerFlags.end() || (it->second & 1) == 0;
}

DrawingAttributes ReadDrawingAttributes(const Request& request) {
    DrawingAttributes a;
    const Project& project = TheProject();
    for (const auto& r : project.model.attributes) {
        switch (r.type) {
        case API_LayerID:
            a.layerFlags[r.index] = std::int32_t(r.fields["flags"].AsInt());
            break;
        case API_LinetypeID:
            if (r.fields["kind"].AsInt() == 1)
                for (const auto& item : r.defs["ltypeItems"].AsArray()) {
                    a.dashes[r.index].push_back(std::max(item.At(0).AsNumber(), 0.05));
                    a.dashes[r.index].push_back(std::max(item.At(1).AsNumber(), 0.05));
                }
            break;
        case API_FilltypeID:
            a.solidFills[r.index] = r.fields["subType"].AsInt() == 2;
            break;
        case API_MaterialID: {
            const Value& c = r.fields["surfaceRGB"];
            a.surfaces[r.index] = {c.At(0).AsNumber(0.7), c.At(1).AsNumber(0.7), c.At(2).AsNumber(0.7)};
            a.surfaceNames[r.index] = r.name;
            if (r.fields["ambient"].AsNumber(0.0) >= 100.0 && r.fields["specular"].AsNumber(100.0) <= 0.0)
                a.flatSurfaces.insert(r.index);
            break;
        }
        case API_PenTableID:
            if (r.fields["inEffect"].AsBool() && a.pens.empty())
                for (const auto& p : r.defs["pens"].AsArray())
                    a.pens[std::int32_t(p.At(0).AsInt())] = {p.At(1).AsNumber(), p.At(2).AsNumber(),
                                                             p.At(3).AsNumber()};
            break;
        default:
            break;
        }
    }
    a.fonts = project.fonts;
    a.layerStates = request.layerStates;
    return a;
}

} // namespace Host::Render
