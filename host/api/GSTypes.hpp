#pragma once
// Foundation types of the host: text, GUIDs, arrays.

#include "api/GSArray.hpp"
#include "api/GSGuid.hpp"
#include "api/GSUniString.hpp"
