#pragma once
// A record's fields listed once serve both directions: a function template `XFields(io, record)` calls
// io("name", record.member) for each field, with a FieldReader (reading a project's Host::Value) or a FieldWriter.

#include "api/HostValue.hpp"

#include <concepts>
#include <cstdint>
#include <string>

namespace Host {

// A missing or mistyped field leaves the member as it was: the record's default.
struct FieldReader {
    const Value& fields;
    void operator()(const char* name, double& v) const { v = fields[name].AsNumber(v); }
    void operator()(const char* name, bool& v) const { v = fields[name].AsBool(v); }
    void operator()(const char* name, std::string& v) const { v = fields[name].AsString(v); }
    template <std::integral I> void operator()(const char* name, I& v) const { v = I(fields[name].AsInt(v)); }
};

struct FieldWriter {
    Value& fields;
    void operator()(const char* name, double v) const { fields[name] = v; }
    void operator()(const char* name, bool v) const { fields[name] = v; }
    void operator()(const char* name, const std::string& v) const { fields[name] = v; }
    template <std::integral I> void operator()(const char* name, I v) const { fields[name] = std::int64_t(v); }
};

} // namespace Host
