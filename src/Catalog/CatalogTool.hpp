#pragma once
// Making an installed catalog block the luminaire of the host's Lamp tool (or, failing that, the Object tool), with
// the plan symbol of a placed luminaire of the same type when there is one.
#include "Photometry/ContractParameter.hpp"

#include "api/Elements.hpp"
#include "api/Errors.hpp"
#include "api/ParameterList.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace Kandelor::Commands {

std::string ContractParameterText(const std::vector<Photometry::ContractParameter>& parameters, const char* name);
// The identity key of a part's or element's luminaire type; empty when all four texts are empty.
std::string LibraryPartTypeKey(API_AddParType** parameters);
// The plan-symbol parameters of a placed luminaire of the same type as the given list, or none.
std::vector<Photometry::ContractParameter> ReadPlacedLuminaires(API_AddParType** parameters);
GSErrCode SetToolDefaultsToPart(std::int32_t libraryPartIndex, API_ElemTypeID elementType, bool withParameters);
GSErrCode ActivateToolWithPart(std::int32_t libraryPartIndex);

} // namespace Kandelor::Commands
