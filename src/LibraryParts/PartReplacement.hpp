#pragma once

// Pointing a placed luminaire at another library part, its parameter values carried over by name.

#include "api/Elements.hpp"
#include "api/GSUniString.hpp"
#include "api/ParameterList.hpp"

#include <cstdint>

namespace Kandelor::Archicad {

// Inside the caller's undoable step only. The element becomes a lamp of the new part: a lamp is changed in place,
// anything else is replaced by a new lamp and deleted. Unless copyAllValues, the contract parameters keep the new
// part's values except the circuit ones. newGuid is the element that now carries the part, null on failure; a
// failure never leaves both the old and the new element.
GSErrCode ReplaceLuminairePart(const API_Element& element, std::int32_t libraryIndex, API_Guid& newGuid,
                               bool copyAllValues);

// Copies the value when both records have the same type and type modifier (arrays: the same dimensions too).
void CopyParameterValue(const API_AddParType& from, API_AddParType& to);

// The part's name, or "?" when the host cannot read the part.
GS::UniString LibraryPartName(std::int32_t libraryIndex);

// The project's first solid fill (fill subtype 2) in the host's order; 0 when there is none.
std::int32_t SolidFillIndex();

} // namespace Kandelor::Archicad
