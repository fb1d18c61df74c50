#pragma once
// The host's report window. HostWriteReport formats its text printf-style: "%%" prints '%', "%s" takes a text
// argument, "%d" an integer argument; any other directive, or one without an argument, is a fault recorded in the
// line (it shows text that reached the host unescaped).

#include "api/Errors.hpp"
#include "api/GSUniString.hpp"

#include <cstdint>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

using HostReportArg = std::variant<std::int64_t, std::string>;

GSErrCode HostWriteReportArgs(const GS::UniString& format, bool withAlert, const std::vector<HostReportArg>& args);

namespace HostReportDetail {
template <class T> HostReportArg ToArg(const T& value) {
    if constexpr (std::is_integral_v<T>)
        return std::int64_t(value);
    else if constexpr (std::is_same_v<T, GS::UniString>)
        return value.ToCStr(GS::CC_UTF8);
    else
        return std::string(value);
}
} // namespace HostReportDetail

template <class... Args> GSErrCode HostWriteReport(const GS::UniString& format, bool withAlert, const Args&... args) {
    return HostWriteReportArgs(format, withAlert, {HostReportDetail::ToArg(args)...});
}

// Brings up the report window with the lines reported so far.
GSErrCode HostShowSessionReport();
