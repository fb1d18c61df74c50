#include "project/Json.hpp"

#include <gtest/gtest.h>

namespace {

using Host::Value;
namespace Json = Host::Json;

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
    };
    for (const auto& c : cases) {
        Value v = Value("untouched");
        std::string error;
        EXPECT_FALSE(Json::Read(c.text, v, error)) << c.text;
        EXPECT_EQ(error.rfind(c.where, 0), 0u) << c.text << " -> " << error;
        EXPECT_EQ(v, Value("untouched"));
    }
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
