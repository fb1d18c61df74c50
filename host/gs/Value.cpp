#include "api/HostValue.hpp"

namespace Host {

namespace {
const Value NullValue{};
const Value::Array EmptyArray{};
const Value::Object EmptyObject{};
} // namespace

bool Value::AsBool(bool fallback) const {
    return IsBool() ? std::get<bool>(data) : fallback;
}

std::int64_t Value::AsInt(std::int64_t fallback) const {
    if (IsInt())
        return std::get<std::int64_t>(data);
    if (GetKind() == Kind::Number) {
        double d = std::get<double>(data);
        if (d >= -9.2e18 && d <= 9.2e18 && double(std::int64_t(d)) == d)
            return std::int64_t(d);
    }
    return fallback;
}

double Value::AsNumber(double fallback) const {
    if (IsInt())
        return double(std::get<std::int64_t>(data));
    if (GetKind() == Kind::Number)
        return std::get<double>(data);
    return fallback;
}

std::string Value::AsString(const std::string& fallback) const {
    return IsString() ? std::get<std::string>(data) : fallback;
}

const Value::Array& Value::AsArray() const {
    return IsArray() ? std::get<Array>(data) : EmptyArray;
}
const Value::Object& Value::AsObject() const {
    return IsObject() ? std::get<Object>(data) : EmptyObject;
}

Value::Array& Value::MutableArray() {
    if (!IsArray())
        data = Array{};
    return std::get<Array>(data);
}

Value::Object& Value::MutableObject() {
    if (!IsObject())
        data = Object{};
    return std::get<Object>(data);
}

const Value& Value::operator[](std::string_view key) const {
    if (!IsObject())
        return NullValue;
    const Object& o = std::get<Object>(data);
    auto it = o.find(key);
    return it == o.end() ? NullValue : it->second;
}

Value& Value::operator[](std::string_view key) {
    Object& o = MutableObject();
    auto it = o.find(key);
    if (it == o.end())
        it = o.emplace(std::string(key), Value{}).first;
    return it->second;
}

bool Value::Has(std::string_view key) const {
    return IsObject() && std::get<Object>(data).contains(key);
}

void Value::Erase(std::string_view key) {
    if (!IsObject())
        return;
    Object& o = std::get<Object>(data);
    auto it = o.find(key);
    if (it != o.end())
        o.erase(it);
}

const Value& Value::At(std::size_t index) const {
    if (!IsArray())
        return NullValue;
    const Array& a = std::get<Array>(data);
    return index < a.size() ? a[index] : NullValue;
}

std::size_t Value::Size() const {
    if (IsArray())
        return std::get<Array>(data).size();
    if (IsObject())
        return std::get<Object>(data).size();
    return 0;
}

} // namespace Host
