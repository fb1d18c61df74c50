#pragma once
// The add-on's own resources (strings, icons, dialogs), read from its resource module: the "resources" folder of the
// add-on (see host/README.md). Resources are data, not code.

#include "api/Errors.hpp"
#include "api/GSUniString.hpp"

#include <cstdint>

using GSResModule = std::int32_t;
constexpr GSResModule InvalidResModule = 0;
// Resource ids are 16-bit unsigned at the host (menus go up to 33536); held in 32 bits here.
using GSResID = std::int32_t;

// The add-on's own resource module.
GSResModule HostGetOwnResourceModule();

// String `index` (from 1) of string-list resource resID; false when there is no such list or string.
bool RSGetIndString(GS::UniString* string, GSResID resID, std::int32_t index, GSResModule module);
// Number of strings in a string-list resource (0 when it does not exist).
std::int32_t RSGetStringCount(GSResID resID, GSResModule module);
// Whether an icon resource exists.
bool RSHasIcon(std::int16_t iconID, GSResModule module);
