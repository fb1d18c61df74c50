#pragma once
// Removing what an earlier calculation left on the add-on's layers, inside the caller's undoable step.

#include "Drawing/ResultAttributes.hpp"

#include "api/Elements.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <set>

namespace Kandelor::Archicad {

// Elements removed per element type (polyline, text, line, fill, Morph).
using RemovedCounts = std::map<API_ElemTypeID, std::uint32_t>;

// The element types removed, in the order they are gathered.
const std::vector<API_ElemTypeID>& RemovedElementTypes();

// Every polyline, text, line, fill and Morph of the current database whose layer passes the test, limited to the
// storeys given (none: every storey), deleted in one host call. count gets how many were to go; perType (when
// given) how many of each type. Nothing is reported here: the removal is undone with a step that fails, so the
// caller reports RemovedElementsLine once its step succeeded.
GSErrCode DeleteElementsOnLayers(const std::function<bool(API_AttributeIndex)>& onLayer, const std::set<short>& storeys,
                                 std::uint32_t& count, RemovedCounts* perType = nullptr);
GSErrCode ClearLayer(API_AttributeIndex layer, const std::set<short>& storeys, std::uint32_t& count,
                     RemovedCounts* perType = nullptr);
GSErrCode ClearResultLayers(const ResultLayers& layers, const std::set<short>& storeys, std::uint32_t& count,
                            RemovedCounts* perType = nullptr);

// "N polilinha(s), N texto(s), ..." of the types that had any; empty when nothing was removed.
std::string RemovedCountsText(const RemovedCounts& counts);
// "elementos anteriores removidos das camadas Solvane: " and the counts; empty when nothing was removed.
std::string RemovedElementsLine(const RemovedCounts& counts);

} // namespace Kandelor::Archicad
