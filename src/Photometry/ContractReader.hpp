#pragma once

// Rebuilding a luminaire's photometry and settings from the contract parameters of its library part.

#include "Photometry/ContractParameter.hpp"
#include "Photometry/IesPhotometry.hpp"
#include "Photometry/LuminaireRecords.hpp"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Kandelor::Photometry {

// Contract versions 1 to ContractVersion are read alike.
inline constexpr std::int32_t OldestContractVersion = 1;

struct ContractReadResult {
    bool ok = false;
    std::string error;                 // the first failure's message
    std::int32_t contractVersion = 0;  // kept once read, also when out of range
    bool outOfRange = false;           // the failure is a value beyond what the calculation holds, read whole
    std::vector<std::string> warnings; // values read otherwise than the part writes them, naming the field
};

// The list being read and the result the reading functions write their failure into.
struct ContractReadContext {
    const std::vector<ContractParameter>& parameters;
    ContractReadResult& result;
};

// The photometry is reset first; use it only when ok is true, or when outOfRange: then it is read whole and only
// the commands that read the value named in the error must leave it aside.
ContractReadResult ReadContractParameters(const std::vector<ContractParameter>& parameters, IesPhotometry& photometry);

// Never fails: missing parameters leave the defaults.
LuminaireSettings ReadLuminaireSettings(const std::vector<ContractParameter>& parameters);

// The first parameter of exactly this name, or null.
const ContractParameter* FindContractParameter(const std::vector<ContractParameter>& parameters,
                                               const std::string& name);

bool ReadNumberParameter(ContractReadContext& context, const std::string& name, double& out);
bool ReadIntegerParameter(ContractReadContext& context, const std::string& name, std::int32_t& out);
bool ReadTableParameter(ContractReadContext& context, const std::string& name, std::vector<double>& out);
bool ReadTableParameterOfSize(ContractReadContext& context, const std::string& name, std::size_t count,
                              std::vector<double>& out);
void ReadNumberIfPresent(const std::vector<ContractParameter>& parameters, const std::string& name, double& out);
bool FailContractRead(ContractReadContext& context, const std::string& message);
// Every number finite, the angle lists non-empty and strictly ascending (the counts are checked as they are read),
// and the intensities within what the calculation holds.
bool CheckContractPhotometry(ContractReadContext& context, const IesPhotometry& photometry);

// Nearest integer, halves away from zero; values beyond the 32-bit range are held at its ends and a value that is
// not a number reads as 0.
std::int32_t RoundToInt32(double value);

// The keyword list that kdIesKeywords rows describe: "[KEY] value", continued by "[MORE] " rows.
std::vector<IesKeyword> ParseKeywordLines(const std::vector<std::string>& lines);

} // namespace Kandelor::Photometry
