#pragma once

// The PARD section of a part file: sizes A and B, the details record and the parameter list. Layout (little-endian):
//   "PARD" | u32 version 1 | f64 A | f64 B | 64 bytes details | u32 count
//   | per parameter: the 1600-byte record (value zero for arrays) and, for an array, u64 n + n bytes of its values

#include "api/LibPartDetails.hpp"
#include "api/ParameterList.hpp"

#include <string>
#include <string_view>

namespace HostLibrary {

struct ParameterSection {
    double a = 1.0;
    double b = 1.0;
    API_LibPartDetails details;
    API_AddParType** addPars = nullptr; // owned by whoever decoded it; release with HostDisposeAddPars
};

std::string EncodeParameterSection(API_AddParType** addPars, double a, double b, const API_LibPartDetails& details);
// Checks every length against the bytes left; on failure nothing is allocated that outlives the call.
bool DecodeParameterSection(std::string_view bytes, ParameterSection& section, std::string& error);

// A copy of a whole parameter list, array handles duplicated; null on allocation failure.
API_AddParType** CopyAddPars(API_AddParType** addPars);

// One line per parameter, for people: index, name, type, flags, dimensions and value.
std::string DescribeAddPars(API_AddParType** addPars);

} // namespace HostLibrary
