#pragma once
// Host::Value: the host's generic field bag (null, bool, integer, number, text, array, object). Element fields,
// memo parts and area-specific project data are kept in it, so every area can add fields without changing the
// element record, and the project file stores them as they are. A value takes 16 bytes: a scalar or a text of up to
// 15 bytes in place, a longer text, an array or an object behind one owned pointer, so that large projects stay
// small in memory.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Host {

class Value {
public:
    enum class Kind { Null, Bool, Int, Number, String, Array, Object };
    using Array = std::vector<Value>;
    using Object = std::map<std::string, Value, std::less<>>;

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) { SetScalar(Kind::Bool, std::int64_t(b)); }
    Value(int i) { SetScalar(Kind::Int, std::int64_t(i)); }
    Value(long i) { SetScalar(Kind::Int, std::int64_t(i)); }
    Value(long long i) { SetScalar(Kind::Int, std::int64_t(i)); }
    Value(unsigned i) { SetScalar(Kind::Int, std::int64_t(i)); }
    Value(unsigned long i) { SetScalar(Kind::Int, std::int64_t(i)); }
    Value(unsigned long long i) { SetScalar(Kind::Int, std::int64_t(i)); }
    Value(double d);
    Value(const std::string& s) : Value(std::string_view(s)) {}
    Value(const char* s) : Value(std::string_view(s)) {}
    Value(std::string_view s);
    Value(Array a);
    Value(Object o);

    Value(const Value& other);
    Value(Value&& other) noexcept;
    Value& operator=(const Value& other);
    Value& operator=(Value&& other) noexcept;
    ~Value() { Release(); }

    static Value MakeArray() { return Value(Array{}); }
    static Value MakeObject() { return Value(Object{}); }

    Kind GetKind() const { return Kind(tag & 0x07); }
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
    std::string_view AsStringView() const; // empty for a non-text; valid while the value is unchanged
    const Array& AsArray() const;          // empty for a non-array
    const Object& AsObject() const;        // empty for a non-object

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

    friend bool operator==(const Value& a, const Value& b);

private:
    // Bytes 0-7: the scalar or the pointer (a long text is a block of its 8-byte length and its bytes); bytes 0-14:
    // a short text. The last byte: the kind in its low 3 bits, then a flag for a short text and its length.
    alignas(8) unsigned char bytes[15] = {};
    std::uint8_t tag = 0;

    static constexpr std::uint8_t ShortText = 0x08;
    void SetScalar(Kind kind, std::int64_t bits);
    void SetPointer(Kind kind, const void* pointer);
    void* Pointer() const;
    std::int64_t Bits() const;
    void Release() noexcept;
};

static_assert(sizeof(Value) == 16);

} // namespace Host
