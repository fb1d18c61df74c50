#pragma once
// The catalog's own JSON: a plain value tree, a reader that names the byte where it stopped, and a tab-indented
// writer. Members keep their insertion order, which is the order the writer emits them in.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace Kandelor::Json {

enum class Kind : int { Null = 0, Bool = 1, Number = 2, String = 3, Array = 4, Object = 5 };

struct Member;

struct Value {
    Kind kind = Kind::Null;
    bool boolean = false;
    double number = 0.0;
    std::string text;
    std::vector<Value> items;
    // Key and value pairs; a record of its own so the tree type is complete where the vector is instantiated.
    std::vector<Member> members;

    static Value MakeArray();
    static Value MakeObject();
    static Value MakeBool(bool value);
    static Value MakeNumber(double value);
    static Value MakeString(const std::string& value);

    // Null unless this is an Object holding the key; the first member with the key wins.
    const Value* Find(const std::string& key) const;
    double NumberOr(const std::string& key, double fallback) const;
    std::string StringOr(const std::string& key, const std::string& fallback) const;
    // Replaces the value of an existing key in place, else appends. Does nothing on a value that is no Object.
    void Set(const std::string& key, Value value);
};

struct Member {
    std::string first;
    Value second;
};

struct ParseResult {
    bool ok = false;
    std::string error;
};

// Deepest nesting accepted: the top value is depth 0.
constexpr int MaxDepth = 64;

// The most values a tree may hold at once. The tree costs about 100 bytes a value beyond the text, so this bounds what
// any document read from outside can cost, whatever its size.
constexpr std::size_t DefaultMaxValues = 200000;

// An array too long to hold as a tree: each element of the top object's member `key`, when that member is an array,
// is handed to `take` as soon as it is read and is not kept (the array stays empty in the result). Returning false
// stops the reading with `refusal` as the error.
struct ArrayStream {
    std::string key;
    std::function<bool(Value& item)> take;
    std::string refusal;
};

ParseResult Parse(const std::string& text, Value& out, std::size_t maxValues = DefaultMaxValues,
                  const ArrayStream* stream = nullptr);
// The text of the value and one LF.
std::string Serialize(const Value& value);

} // namespace Kandelor::Json
