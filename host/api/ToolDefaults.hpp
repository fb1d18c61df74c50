#pragma once
// Tool defaults and the toolbox. Defaults are kept per element type in the project and changed outside undoable
// steps; for Objects and Lamps they hold the default part's index and its parameter list (memo mask 4).

#include "api/Elements.hpp"

#include <string>
#include <vector>

// element->header.typeID selects the tool. The header gets the current storey; the memo (when given) the tool's
// parameter list.
GSErrCode HostGetElementDefaults(API_Element* element, API_ElementMemo* memo);
// Stores the fields named in fieldMask ("" or empty = all) and the memo parts of memoMask. The Object tool takes
// parts of type 4 and 5, the Lamp tool parts of type 5 (APIERR_BADPARS otherwise, APIERR_BADINDEX for no part).
GSErrCode HostChangeElementDefaults(const API_Element& element, const API_ElementMemo* memo,
                                    const std::vector<std::string>& fieldMask, API_MemoMask memoMask);
// Selects the tool of an element type.
GSErrCode HostSetToolBoxMode(API_ElemTypeID type);
