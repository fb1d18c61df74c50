#pragma once
// The diagnostics' report: each line goes to the report window at once and into a list, which is written to a
// plain text file in the log folder when the command ends, so the user can send it on.

#include "api/GSUniString.hpp"

#include <string>
#include <vector>

namespace Kandelor::Diagnostics {

using ReportLineList = std::vector<std::string>;

// Reports the text (Log::Report), then keeps it in the list.
void ReportLine(ReportLineList& lines, const std::string& text);

// Writes the lines, each ended by a line feed, to the named file of the folder "Solvane" in the private temporary
// folder, replacing it. Returns the file's full path, or empty text when the file could not be written whole.
std::string WriteDiagnosticFile(const ReportLineList& lines, const std::string& fileName);

// A host text in the report's character set (UTF-8 on this platform).
std::string ToLocalText(const GS::UniString& text);

// "(x, y, z)" with three decimals each.
std::string FormatTriple(double x, double y, double z);

} // namespace Kandelor::Diagnostics
