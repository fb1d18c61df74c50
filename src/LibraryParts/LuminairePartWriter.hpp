#pragma once

// Turning an existing library part into a luminaire part of the add-on: generated blocks at the top of its scripts,
// the luminaire contract merged into its parameters, written into the add-on library folder.

#include "Photometry/ContractParameter.hpp"
#include "Photometry/IesPhotometry.hpp"
#include "Photometry/LuminaireRecords.hpp"

#include "api/Errors.hpp"
#include "api/GSUniString.hpp"
#include "api/LibraryParts.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace Kandelor::Archicad {

struct LuminairePartRequest {
    std::int32_t sourceIndex = 0;
    Photometry::IesPhotometry photometry;
    Photometry::LuminaireSettings settings;
    GS::UniString name; // empty: "Luminaria IES"
    bool keepSourceParameters = false;
    std::string operatorBlock; // empty keeps the source's own block
    std::vector<Photometry::ContractParameter> parameterValues;
};

struct LuminairePartResult {
    std::int32_t libraryIndex = 0;
    GS::UniString name;
    GS::UniString folder;
    std::vector<std::string> messages; // UTF-8, in the order they arose
};

// 0 only when the part was saved with its parameter section.
GSErrCode CreateLuminairePart(const LuminairePartRequest& request, LuminairePartResult& result);

// The new part's list: kept source parameters, then the contract, then seoSplit when an operator block needs it.
// The source's array handles move into the result (or are freed); the caller frees only the source's own handle.
API_AddParType** MergeLuminaireParameters(API_AddParType** sourceParameters,
                                          const std::vector<Photometry::ContractParameter>& contract,
                                          bool keepSourceParameters, bool hasOperatorBlock, bool dropMat);
bool IsDroppedSourceParameter(const API_AddParType& parameter, bool dropMat);
std::vector<std::string> UnusedStandardParameters(API_AddParType** parameterHandle, const std::string& scriptText);

bool IsHostGeneratedSection(std::uint32_t code);
bool IsTextSection(std::uint32_t code);
std::string SectionCodeText(std::uint32_t code);

} // namespace Kandelor::Archicad
