#include "AddOn/Log.hpp"

#include "api/GSUniString.hpp"
#include "api/PlatformFiles.hpp"
#include "api/Report.hpp"

#include <array>
#include <charconv>
#include <ctime>
#include <filesystem>

namespace Kandelor::Log {

namespace {
const std::u16string ReportFile = u"relatorio.txt";
const std::u16string ProgressFile = u"progresso.txt";
const std::u16string HistoryFile = u"historico.txt";

// A log file that could not be written is said once per command, not on every line nor never.
bool writeFailureReported = false;

std::string LocalTimeText() {
    std::time_t now = std::time(nullptr);
    const std::tm* local = std::localtime(&now); // user-interface thread only
    if (local == nullptr)
        return "00:00:00";
    char buffer[16];
    std::size_t n = std::strftime(buffer, sizeof buffer, "%H:%M:%S", local);
    return std::string(buffer, n);
}

std::string LowerHex(GSErrCode code) {
    char buffer[16];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, static_cast<std::uint32_t>(code), 16);
    return std::string(buffer, r.ptr);
}
} // namespace

void AppendLine(const std::u16string& fileName, const std::string& text, bool truncate) {
    std::filesystem::path folder;
    std::string error;
    const std::string line = LocalTimeText() + "  " + text + "\n";
    const bool written =
        Platform::PrivateTemporarySubfolder("Solvane", folder, error) &&
        Platform::WriteFileNoFollow(folder / std::filesystem::path(fileName), line,
                                    truncate ? Platform::WriteMode::Truncate : Platform::WriteMode::Append, error);
    if (!written && !writeFailureReported) {
        writeFailureReported = true;
        HostWriteReport(
            GS::UniString(EscapePercent("Solvane: o registro não pôde ser gravado: " + error), GS::CC_Default), false);
    }
}

void BeginCommandLog(const std::string& title) {
    writeFailureReported = false;
    const std::string line = "=== " + title;
    AppendLine(ProgressFile, line, true);
    AppendLine(ReportFile, line, true);
    AppendLine(HistoryFile, line, false);
}

void Report(const std::string& text) {
    ReportWith(text, false);
}
void ReportAlert(const std::string& text) {
    ReportWith(text, true);
}

void ReportWith(const std::string& text, bool alert) {
    // The window first, so the user sees the line even when the log files cannot be written.
    HostWriteReport(GS::UniString(EscapePercent("Solvane: " + text), GS::CC_Default), alert);
    AppendLine(ReportFile, text, false);
    AppendLine(HistoryFile, text, false);
}

void Progress(const std::string& text) {
    AppendLine(ProgressFile, text, false);
}

std::string EscapePercent(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 4);
    for (char c : text) {
        out.push_back(c);
        if (c == '%')
            out.push_back('%');
    }
    return out;
}

std::string ApiErrorName(GSErrCode code) {
    struct Named {
        GSErrCode code;
        const char* name;
    };
    static constexpr std::array<Named, 14> names{{
        {NoError, "NoError"},
        {APIERR_GENERAL, "APIERR_GENERAL"},
        {APIERR_MEMFULL, "APIERR_MEMFULL"},
        {APIERR_CANCEL, "APIERR_CANCEL"},
        {APIERR_BADID, "APIERR_BADID"},
        {APIERR_BADINDEX, "APIERR_BADINDEX"},
        {APIERR_BADPARS, "APIERR_BADPARS"},
        {APIERR_BADPOLY, "APIERR_BADPOLY"},
        {APIERR_BADDATABASE, "APIERR_BADDATABASE"},
        {APIERR_NOPLAN, "APIERR_NOPLAN"},
        {APIERR_NOTMINE, "APIERR_NOTMINE"},
        {APIERR_REFUSEDCMD, "APIERR_REFUSEDCMD"},
        {APIERR_READONLY, "APIERR_READONLY"},
        {APIERR_NEEDSUNDOSCOPE, "APIERR_NEEDSUNDOSCOPE"},
    }};
    for (const Named& n : names)
        if (n.code == code)
            return n.name;
    return "unknown error 0x" + LowerHex(code);
}

namespace {
GSErrCode ReportApiError(const std::string& what, GSErrCode code, bool alert) {
    if (code == NoError)
        return NoError;
    ReportWith(what + " failed: " + ApiErrorName(code) + " (0x" + LowerHex(code) + ")", alert);
    return code;
}
} // namespace

GSErrCode CheckApiError(const std::string& what, GSErrCode code) {
    return ReportApiError(what, code, false);
}

GSErrCode AlertApiError(const std::string& what, GSErrCode code) {
    return ReportApiError(what, code, true);
}

void RunCommand(void (*body)(), const std::string& failure) {
    try {
        body();
    } catch (const std::exception& e) {
        ReportAlert(failure + ": " + e.what());
    } catch (...) {
        ReportAlert(failure + ".");
    }
}

} // namespace Kandelor::Log
