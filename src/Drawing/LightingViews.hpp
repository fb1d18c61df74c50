/*
 * Declares the functions that create or update the two layer combinations used for lighting and
 * the view-map views bound to them. These are a simulation and a project floor-plan view per
 * storey, each naming a combination, and one 3D view that keeps its own layer states. Each Ensure
 * function returns the host error and, where it has the flags, reports through created and changed
 * what it did to the view.
 */
#pragma once
// The layer combinations that show the results or the documentation, and the views of the view map bound to them.

#include "Drawing/ResultAttributes.hpp"

#include "api/Views.hpp"

#include <optional>
#include <string>
#include <vector>

namespace Kandelor::Archicad {

// With update false, an existing combination is left exactly as it is.
GSErrCode EnsureLayerCombination(const std::string& name, const std::vector<API_AttributeIndex>& shown,
                                 const std::vector<API_AttributeIndex>& hidden, bool update);
GSErrCode EnsureLightingLayerCombinations(const ResultLayers& layers, const DocumentationLayers& documentation,
                                          const std::vector<API_AttributeIndex>& extraShown, bool update);
GSErrCode EnsureSimulationView(short storey, bool& created, bool& changed);
GSErrCode EnsureProjectView(short storey, bool& created, bool& changed);
GSErrCode EnsureLighting3DView(const ResultLayers& layers, const std::vector<API_AttributeIndex>& extraShown,
                               bool& created, bool& changed);
GSErrCode EnsureCombinationView(short storey, const GS::UniString& viewName,
                                const std::vector<GS::UniString>& olderNames, const std::string& combination,
                                bool& created, bool& changed);
// searchItems can cover several item kinds; the first matching view found is used, and prototype
// is used only when none matches.
GSErrCode FindOrCreateNavigatorView(const GS::UniString& viewName, const std::vector<GS::UniString>& olderNames,
                                    const std::vector<API_NavigatorItem>& searchItems,
                                    const API_NavigatorItem& prototype, const ResultLayers* layers,
                                    const std::optional<std::string>& combination, bool show3D, bool& created,
                                    bool& changed, const std::vector<API_AttributeIndex>& extraShown);
void DisposeNavigatorView(API_NavigatorView& view);

} // namespace Kandelor::Archicad
