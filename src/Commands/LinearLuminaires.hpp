#pragma once
// LED strips from drawn paths: the linear part of an IES file found or written, one object placed per path.

#include "Commands/LinearDialog.hpp"
#include "Commands/LinearPath.hpp"
#include "LightSources/IesFileChoice.hpp"

#include "api/Errors.hpp"
#include "api/GSUniString.hpp"

#include <cstdint>
#include <string>

namespace Kandelor::Commands {

constexpr int LinearPartNameCount = 50;
constexpr std::size_t MaximumLinearPathPoints = 256;

// The linear part for the chosen file: one of "Solvane Linear - <base name>" and " (2)" .. " (50)" holding the
// same IES text is reused; the first free name gets a new part. APIERR_NAMEALREADYUSED-like refusal
// (LinearNamesExhausted) when all fifty names hold other photometry: no name is ever reused.
GSErrCode EnsureLinearPart(const IesFileChoice& ies, const LinearSettings& settings, std::int32_t& partIndex,
                           bool& created);
// A code of the add-on's own, distinct from every host and part-writer code.
constexpr GSErrCode LinearNamesExhausted = HostErrors::Code(0x810603EAu);

GS::UniString LinearPartName(const GS::UniString& baseName, int n);
bool FindLinearPartByName(const GS::UniString& name, std::int32_t& partIndex);
// The IES text of an existing linear part rebuilt from its parameters; empty when it is not a usable linear part.
std::string LinearPartIesText(std::int32_t partIndex);
// A file's IES text as it reads back from a part's contract, so that it compares equal to LinearPartIesText.
std::string ContractIesText(const Photometry::IesPhotometry& photometry);
std::int32_t LinearSymbolFill();
// Places one object of the part along the path (inside the caller's undoable step).
GSErrCode SetLinearPieceParameters(std::int32_t partIndex, const LinearPath& path, const LinearSettings& settings,
                                   const Photometry::IesPhotometry& ies);
std::string DecimalCommaText(double value, int decimals);

} // namespace Kandelor::Commands
