#pragma once
// Report and log facility: every command's lines go to the host's report window and to three text files in the
// folder "Solvane" of the user's private temporary folder.

#include "api/Errors.hpp"

#include <string>

namespace Kandelor::Log {

// Appends "HH:MM:SS  text" and a line end to a file of the log folder; emptied first when truncate is set. Only a
// regular file with a single name is written, never waiting on a FIFO. A failed write never stops a command; the
// first one of each command is reported in the report window.
void AppendLine(const std::u16string& fileName, const std::string& text, bool truncate);

void BeginCommandLog(const std::string& title);

void Report(const std::string& text);
void ReportAlert(const std::string& text);
void ReportWith(const std::string& text, bool alert);
void Progress(const std::string& text);

// A command's whole work, run so that no exception leaves it: one is alerted as "<failure>: <what>", or
// "<failure>." when it carries no text.
void RunCommand(void (*body)(), const std::string& failure);

// Every '%' doubled, because the host's report window formats its text printf-style.
std::string EscapePercent(const std::string& text);

std::string ApiErrorName(GSErrCode code);
// 0: nothing. Otherwise reports "<what> failed: <name> (0x<hex>)" and returns the code unchanged.
GSErrCode CheckApiError(const std::string& what, GSErrCode code);
// The same line as an alert, for a step whose failure ends the command: the command has failed, and the host must
// not take it for a success.
GSErrCode AlertApiError(const std::string& what, GSErrCode code);

} // namespace Kandelor::Log
