#include "project/ReportWindow.hpp"
#include "api/Report.hpp"

#include <charconv>

namespace Host {

ReportWindow& TheReportWindow() {
    static ReportWindow window;
    return window;
}

} // namespace Host

GSErrCode HostWriteReportArgs(const GS::UniString& format, bool withAlert, const std::vector<HostReportArg>& args) {
    const std::string text = format.ToCStr(GS::CC_Default);
    Host::ReportLine line;
    line.alert = withAlert;
    std::size_t next = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            line.text.push_back(text[i]);
            continue;
        }
        char directive = i + 1 < text.size() ? text[i + 1] : '\0';
        ++i;
        if (directive == '%') {
            line.text.push_back('%');
        } else if ((directive == 's' || directive == 'd') && next < args.size()) {
            const HostReportArg& arg = args[next++];
            if (directive == 's' && std::holds_alternative<std::string>(arg)) {
                line.text += std::get<std::string>(arg);
            } else if (directive == 'd' && std::holds_alternative<std::int64_t>(arg)) {
                char buffer[24];
                auto r = std::to_chars(buffer, buffer + sizeof buffer, std::get<std::int64_t>(arg));
                line.text.append(buffer, r.ptr);
            } else {
                line.fault = std::string("argumento de tipo errado para %") + directive;
            }
        } else {
            // Keep the raw text visible and remember the fault: such a line reached the host unescaped.
            line.text.push_back('%');
            if (directive != '\0')
                line.text.push_back(directive);
            else
                --i;
            if (line.fault.empty())
                line.fault = directive == 's' || directive == 'd' ? std::string("diretiva sem argumento")
                                                                  : std::string("diretiva desconhecida %") + directive;
        }
    }
    Host::ReportWindow& window = Host::TheReportWindow();
    window.lines.push_back(line);
    if (window.sink)
        window.sink(window.lines.back());
    return NoError;
}

GSErrCode HostShowSessionReport() {
    ++Host::TheReportWindow().showCount;
    return NoError;
}
