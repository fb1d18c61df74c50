#include "project/Json.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

namespace {

using Host::Value;
namespace Json = Host::Json;

// A document handed over one to three bytes at a time, as a file is read in pieces.
bool ReadInPieces(std::string_view text, Value& out, std::string& error) {
    std::size_t at = 0, step = 0;
    const Json::Source source = [&](char* into, std::size_t capacity) {
        const std::size_t n = std::min({capacity, text.size() - at, std::size_t(1 + step++ % 3)});
        std::memcpy(into, text.data() + at, n);
        at += n;
        return n;
    };
    return Json::Read(source, out, error);
}

TEST(Json, RoundTripKeepsKindsAndText) {
    const char* text = R"({"a": [1, -2, 3.5, 1e300, 0.1, 2.0], "b": {"c": null, "d": true, "e": false},
        "t": "aspas \" barra \\ nova\nlinha \u00e7 \ud83d\udca1 \u0001", "vazio": {}, "lista": []})";
    Value v;
    std::string error;
    ASSERT_TRUE(Json::Read(text, v, error)) << error;
    EXPECT_TRUE(v["a"].At(0).IsInt());
    EXPECT_EQ(v["a"].At(1).AsInt(), -2);
    EXPECT_FALSE(v["a"].At(5).IsInt());
    EXPECT_EQ(v["a"].At(4).AsNumber(), 0.1);
    EXPECT_EQ(v["t"].AsString(), "aspas \" barra \\ nova\nlinha ç \xF0\x9F\x92\xA1 \x01");
    for (bool pretty : {true, false}) {
        Value back;
        ASSERT_TRUE(Json::Read(Json::Write(v, pretty), back, error)) << error;
        EXPECT_EQ(back, v);
    }
    Value pieces;
    ASSERT_TRUE(ReadInPieces(text, pieces, error)) << error;
    EXPECT_EQ(pieces, v);
    EXPECT_EQ(Json::Write(Value(2.0), false), "2.0");
    EXPECT_EQ(Json::Write(Value(std::int64_t(-9007199254740993)), false), "-9007199254740993");
}

TEST(Json, ErrorsNameTheirPlace) {
    struct Case {
        const char* text;
        const char* where;
    } cases[] = {
        {"", "linha 1, coluna 1"},
        {"{\"a\": 1,}", "linha 1, coluna 9"},
        {"{\n  \"a\": tru\n}", "linha 2, coluna 8"},
        {"[1 2]", "linha 1, coluna 4"},
        {"{\"a\": 1, \"a\": 2}", "linha 1, coluna 16"},
        {"01", "linha 1, coluna 3"},
        {"1.", "linha 1, coluna 3"},
        {"\"abc", "linha 1, coluna 5"},
        {"\"\\ud800\"", "linha 1, coluna 8"},
        {"\"\xC3\x28\"", "linha 1, coluna 2"},
        {"\"a\tb\"", "linha 1, coluna 3"},
        {"{} x", "linha 1, coluna 4"},
        {"1e999", "linha 1, coluna 6"},
        {"NaN", "linha 1, coluna 1"},
        {"// c\n{}", "linha 1, coluna 1"},
        {"[\n  1,\n  \"a\\\nb\"]", "linha 4, coluna 1"},
        {"[1,\n 2.5e+0x]", "linha 2, coluna 8"},
    };
    for (const auto& c : cases) {
        Value v = Value("untouched");
        std::string error;
        EXPECT_FALSE(Json::Read(c.text, v, error)) << c.text;
        EXPECT_EQ(error.rfind(c.where, 0), 0u) << c.text << " -> " << error;
        EXPECT_EQ(v, Value("untouched"));
        std::string inPieces;
        EXPECT_FALSE(ReadInPieces(c.text, v, inPieces));
        EXPECT_EQ(inPieces, error);
    }
}

TEST(Json, ValuesKeepTheirContentsThroughCopiesAndMoves) {
    // Texts on both sides of the length kept in place, with a zero byte; scalars of each kind; containers.
    const Value cases[] = {Value(),
                           Value(true),
                           Value(std::int64_t(-9007199254740993)),
                           Value(-0.0),
                           Value(""),
                           Value(std::string_view("quinze bytes \0!", 15)),
                           Value(std::string_view("dezesseis bytes\0", 16)),
                           Value(std::string(300, 'x') + std::string(1, '\0') + "fim"),
                           Value(Value::Array{1, "a", Value::Array{2.5}}),
                           Value(Value::Object{{"chave longa de mais de quinze", "texto longo de mais de quinze"}})};
    for (const Value& original : cases) {
        Value copy = original;
        EXPECT_EQ(copy, original);
        EXPECT_EQ(copy.AsString(), original.AsString());
        Value moved = std::move(copy);
        EXPECT_EQ(moved, original);
        EXPECT_TRUE(copy.IsNull());
        Value assigned = "antes";
        assigned = original;
        EXPECT_EQ(assigned, original);
    }
    EXPECT_EQ(cases[7].AsString().size(), 304u);
    EXPECT_FALSE(Value(1) == Value(1.0)); // kinds differ
    // A value replaced by a part of itself, copied or moved.
    Value nested = Value::Object{{"a", Value::Array{"um texto que não cabe no lugar", 2}}};
    nested = nested["a"];
    EXPECT_EQ(nested, Value(Value::Array{"um texto que não cabe no lugar", 2}));
    nested = std::move(nested.MutableArray()[0]);
    EXPECT_EQ(nested.AsString(), "um texto que não cabe no lugar");
}

TEST(Json, ListsAreReadAtTheirExactSize) {
    Value v;
    std::string error;
    ASSERT_TRUE(Json::Read(R"({"a": [1, 2, 3, [4, 5, 6, 7, 8], [], 9], "b": [[1], [2, 3], "x"]})", v, error));
    const Value& read = v;
    for (const Value* list : {&read["a"], &read["a"].At(3), &read["b"], &read["b"].At(1)})
        EXPECT_EQ(list->AsArray().capacity(), list->AsArray().size());
}

TEST(Json, DepthIsBounded) {
    std::string deep(500, '[');
    deep += std::string(500, ']');
    Value v;
    std::string error;
    EXPECT_FALSE(Json::Read(deep, v, error));
    EXPECT_NE(error.find("aninhamento"), std::string::npos);
    std::string fine(100, '[');
    fine += std::string(100, ']');
    EXPECT_TRUE(Json::Read(fine, v, error)) << error;
}

} // namespace

namespace {

// Random documents (fixed seed): whatever the writer writes, the reader reads back as the same value.
Host::Value RandomValue(std::mt19937& rng, int depth) {
    std::uniform_int_distribution<int> kind(0, depth > 3 ? 4 : 6);
    switch (kind(rng)) {
    case 0:
        return Host::Value();
    case 1:
        return Host::Value(rng() % 2 == 0);
    case 2:
        return Host::Value(std::int64_t(std::uint64_t(rng()) * std::uint64_t(rng()) * (rng() % 2 ? 1u : ~0ull)));
    case 3: {
        const double special[] = {0.0, -0.0, 1e-308, 4.9e-324, 1.7976931348623157e308, 0.1, -2.5e-7, 1e21};
        if (rng() % 3 == 0)
            return Host::Value(special[rng() % std::size(special)]);
        return Host::Value(std::ldexp(double(rng()) / double(rng.max()), int(rng() % 200) - 100));
    }
    case 4: {
        // Bytes of every kind a text may hold: controls, quotes, backslashes, accents, 4-byte characters.
        const char* pieces[] = {"a", "\"", "\\", "/", "\n", "\t", "\x01", "\x1f", "ç", "ã", "€", "\xF0\x9F\x92\xA1",
                                " "};
        std::string s;
        for (int n = int(rng() % 12); n > 0; --n)
            s += pieces[rng() % std::size(pieces)];
        return Host::Value(s);
    }
    case 5: {
        Host::Value a = Host::Value::MakeArray();
        for (int n = int(rng() % 5); n > 0; --n)
            a.Push(RandomValue(rng, depth + 1));
        return a;
    }
    default: {
        Host::Value o = Host::Value::MakeObject();
        for (int n = int(rng() % 5); n > 0; --n)
            o[RandomValue(rng, 9).AsString("k" + std::to_string(rng() % 100))] = RandomValue(rng, depth + 1);
        return o;
    }
    }
}

// Streams a value as a saved project is streamed: objects member by member, lists of containers entry by entry.
void Stream(Json::StreamWriter& w, const Host::Value& v) {
    bool containers = v.IsArray() && v.Size() > 0;
    for (const auto& e : v.AsArray())
        containers = containers && (e.IsArray() || e.IsObject());
    if (v.IsObject()) {
        w.BeginObject();
        for (const auto& [key, member] : v.AsObject()) {
            w.Key(key);
            Stream(w, member);
        }
        w.End();
    } else if (containers) {
        w.BeginArray();
        for (const auto& e : v.AsArray())
            Stream(w, e);
        w.End();
    } else {
        w.Put(v);
    }
}

TEST(Json, RandomDocumentsRoundTrip) {
    std::mt19937 rng(20261212);
    for (int i = 0; i < 300; ++i) {
        const Host::Value v = RandomValue(rng, 0);
        for (bool pretty : {true, false}) {
            const std::string text = Json::Write(v, pretty);
            Host::Value back;
            std::string error;
            ASSERT_TRUE(Json::Read(text, back, error)) << error << "\n" << text;
            EXPECT_EQ(back, v) << text;
            EXPECT_EQ(Json::Write(back, pretty), text);
            Host::Value pieces;
            ASSERT_TRUE(ReadInPieces(text, pieces, error)) << error;
            EXPECT_EQ(pieces, v);
            std::string streamed;
            Json::StreamWriter writer([&](std::string_view piece) { return streamed += piece, true; }, pretty);
            Stream(writer, v);
            EXPECT_TRUE(writer.Finish());
            EXPECT_EQ(streamed, text);
        }
    }
}

} // namespace
