#pragma once
// Host::Value: the host's generic field bag (null, bool, integer, number, text, array, object). Element fields,
// memo parts and area-specific project data are kept in it, so every area can add fields without changing the
// element record, and the project file stores them as they are.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Host {

class Value {
public:
    enum class Kind { Null, Bool, Int, Number, String, Array, Object };
    using Array = std::vector<Value>;
    using Object = std::map<std::string, Value, std::less<>>;

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : data(b) {}
    Value(int i) : data(std::int64_t(i)) {}
    Value(long i) : data(std::int64_t(i)) {}
    Value(long long i) : data(std::int64_t(i)) {}
    Value(unsigned i) : data(std::int64_t(i)) {}
    Value(unsigned long i) : data(std::int64_t(i)) {}
    Value(unsigned long long i) : data(std::int64_t(i)) {}
    Value(double d) : data(d) {}
    Value(std::string s) : data(std::move(s)) {}
    Value(const char* s) : data(std::string(s)) {}
    Value(std::string_view s) : data(std::string(s)) {}
    Value(Array a) : data(std::move(a)) {}
    Value(Object o) : data(std::move(o)) {}

    static Value MakeArray() { return Value(Array{}); }
    static Value MakeObject() { return Value(Object{}); }

    Kind GetKind() const { return Kind(data.index()); }
    bool IsNull() const { return GetKind() == Kind::Null; }
    bool IsBool() const { return GetKind() == Kind::Bool; }
    bool IsInt() const { return GetKind() == Kind::Int; }
    bool IsNumeric() const { return GetKind() == Kind::Int || GetKind() == Kind::Number; }
    bool IsString() const { return GetKind() == Kind::String; }
    bool IsArray() const { return GetKind() == Kind::Array; }
    bool IsObject() const { return GetKind() == Kind::Object; }

    // Typed reads; a value of another kind gives the fallback (an integer reads as a number too).
    bool AsBool(bool fallback = false) const;
    std::int64_t AsInt(std::int64_t fallback = 0) const;
    double AsNumber(double fallback = 0.0) const;
    std::string AsString(const std::string& fallback = {}) const;
    const Array& AsArray() const;   // empty for a non-array
    const Object& AsObject() const; // empty for a non-object

    // Writable access; a null value becomes an empty array or object first.
    Array& MutableArray();
    Object& MutableObject();

    // Member lookup: a null value for a missing key or a non-object.
    const Value& operator[](std::string_view key) const;
    Value& operator[](std::string_view key);
    bool Has(std::string_view key) const;
    void Erase(std::string_view key);

    // Element of an array: a null value when out of range.
    const Value& At(std::size_t index) const;
    std::size_t Size() const; // elements of an array or members of an object
    void Push(Value v) { MutableArray().push_back(std::move(v)); }

    friend bool operator==(const Value& a, const Value& b) { return a.data == b.data; }

private:
    std::variant<std::monostate, bool, std::int64_t, double, std::string, Array, Object> data;
};

} // namespace Host
