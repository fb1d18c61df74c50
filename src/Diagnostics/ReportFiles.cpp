/*
 * Collects diagnostic report lines and writes them to a file. ReportLine logs each line and keeps
 * it in the list. WriteDiagnosticFile joins the list and writes it into the private temporary
 * subfolder. The other two helpers format host text and coordinate triples for those lines.
 */
#include "Diagnostics/ReportFiles.hpp"

#include "AddOn/Log.hpp"
#include "AddOn/TextFormat.hpp"

#include "api/PlatformFiles.hpp"

namespace Kandelor::Diagnostics {

void ReportLine(ReportLineList& lines, const std::string& text) {
    Log::Report(text);
    lines.push_back(text);
}

std::string WriteDiagnosticFile(const ReportLineList& lines, const std::string& fileName) {
    // A name holding '/', or one that is "." or "..", is refused so the file stays inside the
    // folder. An empty name is refused too; each refusal is signalled by the empty return.
    if (fileName.empty() || fileName.find('/') != std::string::npos || fileName == "." || fileName == "..")
        return {};
    std::filesystem::path folder;
    std::string error;
    if (!Platform::PrivateTemporarySubfolder("Solvane", folder, error))
        return {};
    std::string bytes;
    for (const auto& line : lines) {
        bytes += line;
        bytes += '\n';
    }
    const std::filesystem::path file = folder / fileName;
    if (!Platform::WriteFileNoFollow(file, bytes, Platform::WriteMode::Truncate, error))
        return {};
    return file.string();
}

std::string ToLocalText(const GS::UniString& text) {
    return text.ToCStr(GS::CC_Default);
}

std::string FormatTriple(double x, double y, double z) {
    return std::string("(") + Commands::FormatFixed(x, 3) + ", " + Commands::FormatFixed(y, 3) + ", " +
           Commands::FormatFixed(z, 3) + ")";
}

} // namespace Kandelor::Diagnostics
