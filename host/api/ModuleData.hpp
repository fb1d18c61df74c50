#pragma once
// Named blocks of add-on data saved with the project.

#include "api/Errors.hpp"
#include "api/GSUniString.hpp"
#include "api/Memory.hpp"

#include <cstdint>

struct API_ModulData {
    std::int32_t dataVersion = 0;
    std::int16_t platformSign = 0;
    GSHandle dataHdl = nullptr; // exactly the stored bytes; released by the caller
};

// APIERR_BADINDEX when nothing is stored under the name.
GSErrCode HostGetModuleData(const GS::UniString& name, API_ModulData* data);
// Replaces the block under the name (allowed outside undoable steps).
GSErrCode HostStoreModuleData(const GS::UniString& name, std::int32_t dataVersion, std::int16_t platformSign,
                              GSHandle data);
