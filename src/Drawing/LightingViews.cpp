/*
 * Creates or updates the layer combinations and view-map views that show a storey's calculation
 * results or its lighting documentation. EnsureLightingLayerCombinations builds two combinations
 * through EnsureLayerCombination, each a table of layer states that is edited by hiding one list
 * of layers and then showing another. The per-storey floor-plan views name one of those
 * combinations, while the 3D view stores its own layer states instead. Every view helper goes
 * through FindOrCreateNavigatorView, which looks for a view under its current or an older name,
 * then patches what it finds or builds a new view from a prototype item. The created and changed
 * flags tell the caller which of the two happened.
 */
#include "Drawing/LightingViews.hpp"

#include "AddOn/HostReaders.hpp"
#include "Drawing/DrawingPrimitives.hpp"

#include "api/Memory.hpp"

namespace Kandelor::Archicad {

namespace {

// Drawing scale stored in views bound to a combination. A found view that already saves this scale
// keeps its scale untouched.
constexpr std::int32_t CombinationScale = 25;

} // namespace

// Makes sure a combination with this name exists. If it exists and update is false, it is left
// untouched and the result is NoError. A new combination starts from the present state of every
// layer, while an existing one starts from its stored states. Hidden layers are applied before
// shown layers, so a layer listed in both ends up shown. Returns the host error from reading,
// creating or modifying.
GSErrCode EnsureLayerCombination(const std::string& name, const std::vector<API_AttributeIndex>& shown,
                                 const std::vector<API_AttributeIndex>& hidden, bool update) {
    // If only the variant of this name with the other prefix exists, it is renamed now, so the
    // search below finds it instead of a second combination being created.
    RenameLegacyAttribute(API_LayerCombID, U(name));
    API_AttributeHeader header;
    header.typeID = API_LayerCombID;
    // Cut to the host's name limit so the search key matches the name a new combination is stored
    // under.
    header.name = name.substr(0, APIAttrNameMaxBytes);
    const bool exists = HostSearchAttribute(&header) == NoError;
    if (exists && !update)
        return NoError;
    API_Attribute combination;
    API_AttributeDefs defs;
    if (!exists) {
        defs.layerStats.emplace();
        CollectLayerStates(*defs.layerStats);
    } else {
        combination.header.typeID = API_LayerCombID;
        combination.header.index = header.index;
        GSErrCode err = HostGetAttribute(&combination);
        if (err == NoError)
            err = HostGetAttributeDefsExt(API_LayerCombID, header.index, &defs);
        // Defs are released on each early return, just as on the normal path at the end.
        if (err != NoError) {
            HostDisposeAttributeDefs(&defs);
            return err;
        }
        // Without a layer state table the combination can't be edited, so the caller gets
        // APIERR_BADPARS.
        if (!defs.layerStats) {
            HostDisposeAttributeDefs(&defs);
            return APIERR_BADPARS;
        }
    }
    for (API_AttributeIndex layer : hidden)
        SetLayerStateShown(*defs.layerStats, layer, false);
    for (API_AttributeIndex layer : shown)
        SetLayerStateShown(*defs.layerStats, layer, true);
    // The count is taken after the loops because SetLayerStateShown adds any layer missing from
    // the table.
    defs.layerCount = std::int32_t(defs.layerStats->size());
    GSErrCode err;
    if (!exists) {
        combination.header.typeID = API_LayerCombID;
        combination.header.name = header.name;
        err = HostCreateAttribute(&combination, &defs);
    } else {
        // combination still holds the header read above, including its index, so the modify
        // targets the combination that was found.
        err = HostModifyAttribute(&combination, &defs);
    }
    HostDisposeAttributeDefs(&defs);
    return err;
}

// The simulation combination shows isolux, false colour and legend. It hides the three
// documentation layers and the remaining result layers: values and the two 3D false-colour layers.
// The project combination shows the documentation layers plus extraShown and hides all six result
// layers. An error in the first combination stops the second one from being made.
GSErrCode EnsureLightingLayerCombinations(const ResultLayers& layers, const DocumentationLayers& documentation,
                                          const std::vector<API_AttributeIndex>& extraShown, bool update) {
    const std::vector<API_AttributeIndex> simulationShown = {layers.isolux, layers.falseColour, layers.legend};
    std::vector<API_AttributeIndex> simulationHidden = {documentation.circuits, documentation.dimensions,
                                                        documentation.luminaireLegend};
    for (API_AttributeIndex layer : ResultLayerList(layers))
        if (std::find(simulationShown.begin(), simulationShown.end(), layer) == simulationShown.end())
            simulationHidden.push_back(layer);
    if (GSErrCode err = EnsureLayerCombination("Solvane - Simulacao", simulationShown, simulationHidden, update);
        err != NoError)
        return err;
    std::vector<API_AttributeIndex> projectShown = {documentation.circuits, documentation.dimensions,
                                                    documentation.luminaireLegend};
    projectShown.insert(projectShown.end(), extraShown.begin(), extraShown.end());
    return EnsureLayerCombination("Solvane - Projeto", projectShown, ResultLayerList(layers), update);
}

// Searches the storey's floor-plan items in the view map. The same item serves as the search key
// and, when no view matches, as the template for a new view bound to the combination.
GSErrCode EnsureCombinationView(short storey, const GS::UniString& viewName,
                                const std::vector<GS::UniString>& olderNames, const std::string& combination,
                                bool& created, bool& changed) {
    API_NavigatorItem prototype;
    prototype.mapId = API_ViewMapID;
    prototype.itemType = API_StoryNavItem;
    prototype.windowType = APIWind_FloorPlanID;
    prototype.floorNum = storey;
    return FindOrCreateNavigatorView(viewName, olderNames, {prototype}, prototype, nullptr, combination, false, created,
                                     changed, {});
}

// A view found under either older name is renamed to the current one, so each storey keeps a
// single simulation view.
GSErrCode EnsureSimulationView(short storey, bool& created, bool& changed) {
    const GS::UniString name = StoreyName(storey);
    return EnsureCombinationView(storey, U("Luminotécnico Simulação - ") + name,
                                 {U("Luminotécnico - ") + name, U("Luminotecnico - ") + name}, "Solvane - Simulacao",
                                 created, changed);
}

GSErrCode EnsureProjectView(short storey, bool& created, bool& changed) {
    return EnsureCombinationView(storey, U("Luminotécnico Projeto - ") + StoreyName(storey), {}, "Solvane - Projeto",
                                 created, changed);
}

// The 3D view stores its own layer states, with the 3D colour maps shown, instead of naming a
// combination. A new view copies the current projection mode. It is a perspective only when the
// host reports one, and a failed read falls back to axonometry. Both kinds are searched, so a
// later mode change doesn't lead to a second view.
GSErrCode EnsureLighting3DView(const ResultLayers& layers, const std::vector<API_AttributeIndex>& extraShown,
                               bool& created, bool& changed) {
    API_NavigatorItem perspective;
    perspective.mapId = API_ViewMapID;
    perspective.itemType = API_PerspectiveNavItem;
    perspective.windowType = APIWind_3DModelID;
    API_NavigatorItem axonometry = perspective;
    axonometry.itemType = API_AxonometryNavItem;
    bool isPerspective = false;
    const bool read = HostGet3DProjection(&isPerspective) == NoError;
    const API_NavigatorItem prototype = read && isPerspective ? perspective : axonometry;
    return FindOrCreateNavigatorView(U("Luminotécnico 3D"), {}, {perspective, axonometry}, prototype, &layers,
                                     std::nullopt, true, created, changed, extraShown);
}

// Search items are tried in order, and one whose search fails is skipped. The first item named
// viewName or any of olderNames is taken, and the remaining search items are not tried.
GSErrCode FindOrCreateNavigatorView(const GS::UniString& viewName, const std::vector<GS::UniString>& olderNames,
                                    const std::vector<API_NavigatorItem>& searchItems,
                                    const API_NavigatorItem& prototype, const ResultLayers* layers,
                                    const std::optional<std::string>& combination, bool show3D, bool& created,
                                    bool& changed, const std::vector<API_AttributeIndex>& extraShown) {
    created = false;
    changed = false;
    std::optional<API_NavigatorItem> found;
    for (const auto& search : searchItems) {
        std::vector<API_NavigatorItem> items;
        if (HostSearchNavigatorItems(search, &items) != NoError)
            continue;
        for (const auto& item : items) {
            bool match = item.name == viewName;
            for (const auto& older : olderNames)
                match = match || item.name == older;
            if (match) {
                found = item;
                break;
            }
        }
        if (found)
            break;
    }

    if (found) {
        API_NavigatorView view;
        // An existing view that can't be read is left alone and reported as success, with created
        // and changed both false.
        if (HostGetNavigatorView(*found, &view) != NoError)
            return NoError;
        bool dirty = false;
        API_NavigatorItem item = *found;
        // A view found under an older name gets the current name.
        if (item.name != viewName) {
            item.name = viewName;
            dirty = true;
        }
        if (combination) {
            if (!view.saveDScale || view.drawingScale != CombinationScale) {
                view.saveDScale = true;
                view.drawingScale = CombinationScale;
                dirty = true;
            }
            // A combination already set on the view is kept. Only an empty one is filled in, and
            // the view's own layer states are dropped so the combination decides what shows.
            if (view.layerCombination.empty()) {
                view.layerCombination = combination->substr(0, APIAttrNameMaxBytes);
                view.saveLaySet = true;
                view.layerStats.reset();
                dirty = true;
            }
        } else if (view.saveLaySet && view.layerCombination.empty() && view.layerStats && layers) {
            for (API_AttributeIndex layer : ResultLayerList(*layers))
                dirty = SetLayerStateShown(*view.layerStats, layer, ResultLayerShown(layer, *layers, show3D)) || dirty;
            for (API_AttributeIndex layer : extraShown)
                dirty = SetLayerStateShown(*view.layerStats, layer, true) || dirty;
        }
        GSErrCode err = NoError;
        if (dirty) {
            err = HostChangeNavigatorView(item, view);
            // changed is true only when a change was needed and the host accepted it.
            changed = err == NoError;
        }
        // Host memory read with the view is released whether or not the view was written back.
        DisposeNavigatorView(view);
        return err;
    }

    API_NavigatorView view;
    view.saveLaySet = true;
    if (combination) {
        view.layerCombination = combination->substr(0, APIAttrNameMaxBytes);
        view.saveDScale = true;
        view.drawingScale = CombinationScale;
    } else {
        // The new view starts from every layer's current state, so it matches the plan as it is
        // now except for the result and extra layers adjusted below.
        view.layerStats.emplace();
        CollectLayerStates(*view.layerStats);
        if (layers)
            for (API_AttributeIndex layer : ResultLayerList(*layers))
                SetLayerStateShown(*view.layerStats, layer, ResultLayerShown(layer, *layers, show3D));
        for (API_AttributeIndex layer : extraShown)
            SetLayerStateShown(*view.layerStats, layer, true);
    }
    API_NavigatorItem item = prototype;
    item.name = viewName;
    item.customName = true;
    item.mapId = API_ViewMapID;
    // The view is created from a copy of the prototype, renamed and put on the view map. created
    // reflects only the host's answer.
    const GSErrCode err = HostNewNavigatorView(&item, view);
    created = err == NoError;
    return err;
}

// Releases what a view read from the host holds: layer states, the other handle and the model view
// options. Pointers are set to null afterwards, so a second call finds nothing left to free.
void DisposeNavigatorView(API_NavigatorView& view) {
    view.layerStats.reset();
    if (view.otherHandle != nullptr) {
        BMKillHandle(&view.otherHandle);
        view.otherHandle = nullptr;
    }
    if (view.modelViewOptions != nullptr)
        HostFreeModelViewOptions(&view);
    view.modelViewOptions = nullptr;
}

} // namespace Kandelor::Archicad
