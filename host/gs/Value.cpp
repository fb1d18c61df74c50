#include "api/HostValue.hpp"

#include <cstring>

namespace Host {

namespace {
const Value NullValue{};
const Value::Array EmptyArray{};
const Value::Object EmptyObject{};

// A long text: its length, then its bytes, in one allocation of just that size.
char* NewText(std::string_view s) {
    char* block = new char[sizeof(std::uint64_t) + s.size()];
    const std::uint64_t size = s.size();
    std::memcpy(block, &size, sizeof size);
    if (!s.empty())
        std::memcpy(block + sizeof size, s.data(), s.size());
    return block;
}

std::string_view TextOf(const char* block) {
    std::uint64_t size = 0;
    std::memcpy(&size, block, sizeof size);
    return {block + sizeof size, std::size_t(size)};
}
} // namespace

void Value::SetScalar(Kind kind, std::int64_t bits) {
    std::memcpy(bytes, &bits, sizeof bits);
    tag = std::uint8_t(kind);
}

void Value::SetPointer(Kind kind, const void* pointer) {
    std::memcpy(bytes, &pointer, sizeof pointer);
    tag = std::uint8_t(kind);
}

void* Value::Pointer() const {
    void* pointer = nullptr;
    std::memcpy(&pointer, bytes, sizeof pointer);
    return pointer;
}

std::int64_t Value::Bits() const {
    std::int64_t bits = 0;
    std::memcpy(&bits, bytes, sizeof bits);
    return bits;
}

Value::Value(double d) {
    std::int64_t bits = 0;
    std::memcpy(&bits, &d, sizeof d);
    SetScalar(Kind::Number, bits);
}

Value::Value(std::string_view s) {
    if (s.size() <= sizeof bytes) {
        if (!s.empty())
            std::memcpy(bytes, s.data(), s.size());
        tag = std::uint8_t(std::uint8_t(Kind::String) | ShortText | (s.size() << 4));
    } else {
        SetPointer(Kind::String, NewText(s));
    }
}

// An empty array or object holds no allocation until something is put in it: lists of empty ones stay small.
Value::Value(Array a) {
    SetPointer(Kind::Array, a.empty() && a.capacity() == 0 ? nullptr : new Array(std::move(a)));
}

Value::Value(Object o) {
    SetPointer(Kind::Object, o.empty() ? nullptr : new Object(std::move(o)));
}

Value::Value(const Value& other) {
    switch (other.GetKind()) {
    case Kind::String:
        if (other.tag & ShortText) {
            std::memcpy(bytes, other.bytes, sizeof bytes);
            tag = other.tag;
        } else {
            SetPointer(Kind::String, NewText(other.AsStringView()));
        }
        break;
    case Kind::Array:
        SetPointer(Kind::Array, other.Pointer() == nullptr ? nullptr : new Array(other.AsArray()));
        break;
    case Kind::Object:
        SetPointer(Kind::Object, other.Pointer() == nullptr ? nullptr : new Object(other.AsObject()));
        break;
    default:
        std::memcpy(bytes, other.bytes, sizeof bytes);
        tag = other.tag;
    }
}

Value::Value(Value&& other) noexcept {
    std::memcpy(bytes, other.bytes, sizeof bytes);
    tag = other.tag;
    other.tag = 0;
}

Value& Value::operator=(const Value& other) {
    if (this != &other) {
        Value copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Value& Value::operator=(Value&& other) noexcept {
    if (this != &other) {
        // The other value may live inside this one (v = std::move(v["a"])): take it before releasing.
        unsigned char taken[sizeof bytes];
        std::memcpy(taken, other.bytes, sizeof bytes);
        const std::uint8_t takenTag = other.tag;
        other.tag = 0;
        Release();
        std::memcpy(bytes, taken, sizeof bytes);
        tag = takenTag;
    }
    return *this;
}

void Value::Release() noexcept {
    switch (GetKind()) {
    case Kind::String:
        if (!(tag & ShortText))
            delete[] static_cast<char*>(Pointer());
        break;
    case Kind::Array:
        delete static_cast<Array*>(Pointer());
        break;
    case Kind::Object:
        delete static_cast<Object*>(Pointer());
        break;
    default:
        break;
    }
    tag = 0;
}

bool operator==(const Value& a, const Value& b) {
    if (a.GetKind() != b.GetKind())
        return false;
    switch (a.GetKind()) {
    case Value::Kind::Null:
        return true;
    case Value::Kind::Bool:
    case Value::Kind::Int:
        return a.Bits() == b.Bits();
    case Value::Kind::Number:
        return a.AsNumber() == b.AsNumber();
    case Value::Kind::String:
        return a.AsStringView() == b.AsStringView();
    case Value::Kind::Array:
        return a.AsArray() == b.AsArray();
    case Value::Kind::Object:
        return a.AsObject() == b.AsObject();
    }
    return false;
}

bool Value::AsBool(bool fallback) const {
    return IsBool() ? Bits() != 0 : fallback;
}

std::int64_t Value::AsInt(std::int64_t fallback) const {
    if (IsInt())
        return Bits();
    if (GetKind() == Kind::Number) {
        double d = AsNumber();
        if (d >= -9.2e18 && d <= 9.2e18 && double(std::int64_t(d)) == d)
            return std::int64_t(d);
    }
    return fallback;
}

double Value::AsNumber(double fallback) const {
    if (IsInt())
        return double(Bits());
    if (GetKind() == Kind::Number) {
        double d = 0;
        std::memcpy(&d, bytes, sizeof d);
        return d;
    }
    return fallback;
}

std::string_view Value::AsStringView() const {
    if (!IsString())
        return {};
    if (tag & ShortText)
        return {reinterpret_cast<const char*>(bytes), std::size_t(tag >> 4)};
    return TextOf(static_cast<const char*>(Pointer()));
}

std::string Value::AsString(const std::string& fallback) const {
    return IsString() ? std::string(AsStringView()) : fallback;
}

const Value::Array& Value::AsArray() const {
    const void* pointer = IsArray() ? Pointer() : nullptr;
    return pointer != nullptr ? *static_cast<const Array*>(pointer) : EmptyArray;
}
const Value::Object& Value::AsObject() const {
    const void* pointer = IsObject() ? Pointer() : nullptr;
    return pointer != nullptr ? *static_cast<const Object*>(pointer) : EmptyObject;
}

Value::Array& Value::MutableArray() {
    if (!IsArray() || Pointer() == nullptr) {
        Release();
        SetPointer(Kind::Array, new Array());
    }
    return *static_cast<Array*>(Pointer());
}

Value::Object& Value::MutableObject() {
    if (!IsObject() || Pointer() == nullptr) {
        Release();
        SetPointer(Kind::Object, new Object());
    }
    return *static_cast<Object*>(Pointer());
}

const Value& Value::operator[](std::string_view key) const {
    if (!IsObject())
        return NullValue;
    const Object& o = AsObject();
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
    return IsObject() && AsObject().contains(key);
}

void Value::Erase(std::string_view key) {
    if (!IsObject())
        return;
    Object& o = MutableObject();
    auto it = o.find(key);
    if (it != o.end())
        o.erase(it);
}

const Value& Value::At(std::size_t index) const {
    if (!IsArray())
        return NullValue;
    const Array& a = AsArray();
    return index < a.size() ? a[index] : NullValue;
}

std::size_t Value::Size() const {
    if (IsArray())
        return AsArray().size();
    if (IsObject())
        return AsObject().size();
    return 0;
}

} // namespace Host
