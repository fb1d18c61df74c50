#pragma once
// The fonts the host offers, by name.

#include "api/Errors.hpp"
#include "api/GSUniString.hpp"

#include <cstdint>

using API_FontIndex = std::int32_t;

// The font's index (from 1); APIERR_BADINDEX when the host has no font of that name (compared exactly).
GSErrCode HostSearchFont(const GS::UniString& name, API_FontIndex* index);
