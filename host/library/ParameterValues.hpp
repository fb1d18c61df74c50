#pragma once

// Parameter lists as host values, so that the project file keeps the parameters of placed objects and lamps, and
// the tool defaults, in a form people can read.

#include "api/HostValue.hpp"
#include "api/ParameterList.hpp"

namespace HostLibrary {

Host::Value AddParsToValue(API_AddParType** addPars);
// A new list (the caller releases it). APIERR_BADPARS when the value is not a sound parameter list (a project file
// whose array sizes disagree with its values), APIERR_MEMFULL when memory is short.
GSErrCode LoadAddPars(const Host::Value& value, API_AddParType**& addPars);
// The same, true on success.
bool AddParsFromValue(const Host::Value& value, API_AddParType**& addPars);

// Makes the element memo keep its parameter list (memo mask 4) through this codec.
void RegisterParameterMemoCodec();

} // namespace HostLibrary
