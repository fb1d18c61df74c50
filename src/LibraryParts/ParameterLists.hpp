#pragma once

// Library-part parameter lists: the host's API_AddParType handles to and from the add-on's contract parameters.

#include "Photometry/ContractParameter.hpp"

#include "api/GSUniString.hpp"
#include "api/ParameterList.hpp"

#include <functional>
#include <string>
#include <vector>

namespace Kandelor::Archicad {

// Records in a host parameter list; 0 for a null handle.
std::int64_t CountAddPars(API_AddParType** handle);
API_AddParType* AddParAt(API_AddParType** handle, std::int64_t i);

// The names that make up the luminaire contract, built once.
const std::vector<std::string>& ContractParameterNames();
bool IsContractParameterName(const char* name);

std::vector<Photometry::ContractParameter> ConvertAddPars(API_AddParType** handle,
                                                          const std::function<bool(const char*)>& filter);
// The contract parameters of a list, in list order.
std::vector<Photometry::ContractParameter> FromAddPars(API_AddParType** handle);
// The parameters whose names equal one of `names` exactly.
std::vector<Photometry::ContractParameter> FromAddPars(API_AddParType** handle, const std::vector<std::string>& names);

// Fills a cleared record from one contract parameter; sets no other field, the index included.
void ToAddPar(const Photometry::ContractParameter& parameter, API_AddParType& record);

// Writes each parameter into the same-named record, keeping the record's index and flags; returns the names the list
// does not hold, in the order of `parameters`.
std::vector<std::string> ApplyContractParameters(API_AddParType** handle,
                                                 const std::vector<Photometry::ContractParameter>& parameters);

// The part's own parameters first, then the visible contract parameters in contract order, the surface parameters
// (overrideSurfaces first) and the hidden contract parameters.
void SortAddParsByContract(API_AddParType** handle, const std::vector<Photometry::ContractParameter>& parameters);

// "mat" followed only by digits, or one of the standard parameters that generated parts declare.
bool IsSurfaceParameterName(const std::string& name);

std::string ToUtf8(const GS::UniString& text);
GS::UniString ToUniString(const std::string& text);
// Copies at most n - 1 UTF-16 units and always terminates; for n below 2 only the terminator.
void CopyToUcsBuffer(const GS::UniString& text, char16_t* buffer, int n);

// The first record whose name equals `name` exactly, or null.
API_AddParType* FindAddParByName(API_AddParType** handle, const char* name);

} // namespace Kandelor::Archicad
