#pragma once
// The report window's store: every line the add-on wrote, with its alert flag, in order.

#include <functional>
#include <string>
#include <vector>

namespace Host {

struct ReportLine {
    std::string text; // UTF-8, after formatting
    bool alert = false;
    std::string fault; // set when the format held a directive without a matching argument
};

struct ReportWindow {
    std::vector<ReportLine> lines;
    int showCount = 0;
    // Called for each new line (the program prints lines as they come).
    std::function<void(const ReportLine&)> sink;
};

ReportWindow& TheReportWindow();

} // namespace Host
