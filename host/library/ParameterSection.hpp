#pragma once

// The PARD section of a part file: sizes A and B, the details record and the parameter list. Layout (little-endian):
//   "PARD" | u32 version 1 | f64 A | f64 B | 64 bytes details | u32 count
//   | per parameter: the 1600-byte record (value zero for arrays) and, for an array, u64 n + n bytes of its values

#include "api/LibPartDetails.hpp"
#include "api/ParameterList.hpp"

#include <cstddef>
#include <cstdint>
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

// The values an array parameter declares: dim1 rows of dim2 columns, a dim2 of 0 being one column; -1 when a
// dimension is negative. Computed in 64 bits: two 32-bit dimensions cannot overflow it.
std::int64_t DeclaredArrayValues(std::int32_t dim1, std::int32_t dim2);
// The 0-terminated texts in `units` (a last text without its terminator counts too).
std::uint64_t TextArrayCount(const char16_t* units, std::size_t unitCount);
// Whether an array record's values are exactly what its dimensions declare: dim1 x dim2 doubles, or as many texts.
// A record without values (null handle) fits; a simple record always does. Readers refuse a record that does not,
// so every array a reader hands on can be walked by its dimensions.
bool ArrayValuesFit(const API_AddParType& record);

// A copy of a whole parameter list, array handles duplicated; null on allocation failure.
API_AddParType** CopyAddPars(API_AddParType** addPars);

// One line per parameter, for people: index, name, type, flags, dimensions and value.
std::string DescribeAddPars(API_AddParType** addPars);

} // namespace HostLibrary
