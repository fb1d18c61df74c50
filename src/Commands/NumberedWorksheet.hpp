#pragma once
// New worksheets with a numbered reference id (UGR01, QDL01, ...), unique among the project's worksheets.

#include "api/Errors.hpp"
#include "api/GSUniString.hpp"

#include <optional>
#include <set>
#include <string>

namespace Kandelor::Commands {

// The first of prefix01 .. prefix999 not among the ids; none when all are taken.
std::optional<std::string> FreeWorksheetReference(const std::string& prefix, const std::set<std::string>& taken);

// Creates the worksheet, makes it current and sets its scale to 1:50. When every number is taken it creates
// nothing, says so in an alert and returns APIERR_GENERAL.
GSErrCode CreateNumberedWorksheet(const std::string& prefix, const GS::UniString& name, std::string& referenceId);

} // namespace Kandelor::Commands
