#pragma once
// The one text form of a host GUID that every key and every log line of the add-on uses, so keys written by one
// reader match those of another.

#include "api/GSGuid.hpp"

#include <string>

namespace Kandelor::Archicad {

// The host's own text of the GUID, as UTF-8.
std::string GuidText(const API_Guid& guid);
// The same text; the project readers name it so.
std::string GuidToUtf8(const API_Guid& guid);

} // namespace Kandelor::Archicad
