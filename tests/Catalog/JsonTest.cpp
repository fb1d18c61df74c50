/*
 * Tests the catalog's JSON reader and writer. Reader errors must name the message and a 0-based
 * byte offset. Values, nesting depth and value counts are checked with hand-made inputs, and a
 * test suite on disk pins which documents the reader accepts. The writer is checked for its tab
 * layout, its escapes, and numbers written short yet read back to the same double.
 */
#include "Catalog/Json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>

using namespace Kandelor;

namespace {

std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Parses into a throw-away value and keeps only the error text.
std::string ErrorOf(const std::string& text) {
    Json::Value v;
    return Json::Parse(text, v).error;
}

} // namespace

TEST(Json, ReaderErrorsNameTheMessageAndByte) {
    struct Case {
        std::string text;
        std::string error;
    };
    // Offsets point at the byte where reading stopped, counted from 0. A number error points at
    // the number's first byte, as "1e999" and "1.2.3" at byte 0. A byte-order mark after a space
    // is an unexpected value at byte 1.
    const Case cases[] = {
        {"", "fim inesperado (byte 0)"},
        {"   ", "fim inesperado (byte 3)"},
        {" \xEF\xBB\xBF{}", "valor inesperado (byte 1)"},
        {"[1,]", "valor inesperado (byte 3)"},
        {"{\"a\":1,}", "esperava o nome de um membro (byte 7)"},
        {"1 2", "conteudo depois do valor (byte 2)"},
        {"truex", "conteudo depois do valor (byte 4)"},
        {"[truex]", "esperava ',' ou ']' (byte 5)"},
        {"{\"a\" 1}", "esperava ':' (byte 5)"},
        {"{\"a\":1 \"b\"}", "esperava ',' ou '}' (byte 7)"},
        {"\"abc", "texto sem aspas de fechamento (byte 4)"},
        {"\"a\tb\"", "caractere de controle dentro de texto (byte 3)"},
        {"\"\\x\"", "escape invalido (byte 3)"},
        {"\"\\u12\"", "escape \\u incompleto (byte 6)"},
        {"\"\\u12G4\"", "escape \\u invalido (byte 6)"},
        {"\"\\ud83d\"", "par substituto incompleto (byte 7)"},
        {"\"\\ud83d\\u0041\"", "par substituto invalido (byte 13)"},
        {"1e999", "numero invalido (byte 0)"},
        {"[-]", "numero invalido (byte 1)"},
        {"1e", "numero invalido (byte 0)"},
        {"1.2.3", "numero invalido (byte 0)"},
        {"1-2", "numero invalido (byte 0)"},
        {".5", "valor inesperado (byte 0)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorOf(c.text), c.error) << c.text;
}

TEST(Json, ReaderValues) {
    Json::Value v;
    // A byte-order mark is skipped at the very start of the text.
    ASSERT_TRUE(Json::Parse("\xEF\xBB\xBF{}", v).ok);
    EXPECT_EQ(v.kind, Json::Kind::Object);

    // A repeated key keeps one member: the later value replaces the first in place, so "a" stays
    // first and holds 3.
    ASSERT_TRUE(Json::Parse("{\"a\": 1, \"b\": 2, \"a\": 3}", v).ok);
    ASSERT_EQ(v.members.size(), 2u);
    EXPECT_EQ(v.members[0].first, "a");
    EXPECT_EQ(v.members[0].second.number, 3);

    ASSERT_TRUE(Json::Parse("\"\\u00e9\\ud83d\\ude00\\u0000\\udc00\"", v).ok);
    EXPECT_EQ(v.text, std::string("\xC3\xA9\xF0\x9F\x98\x80\0\xED\xB0\x80", 10));

    struct Number {
        const char* text;
        double value;
    };
    // Leading zeros, a missing integer or fraction part and a plus sign in the exponent are all
    // read. 1e-400 underflows to 0, unlike 1e999, which is refused.
    for (Number n : {Number{"007", 7}, {"1.", 1}, {"-.5", -0.5}, {"1e+05", 100000}, {"-0", -0.0}, {"1e-400", 0}}) {
        ASSERT_TRUE(Json::Parse(n.text, v).ok) << n.text;
        EXPECT_EQ(v.number, n.value) << n.text;
    }
}

TEST(Json, NestingLimitHoldsAtAnyDepth) {
    Json::Value v;
    // 65 open brackets are the deepest nesting allowed; the 66th, at byte 65, is refused.
    EXPECT_TRUE(Json::Parse(std::string(65, '[') + std::string(65, ']'), v).ok);
    EXPECT_EQ(ErrorOf(std::string(66, '[') + std::string(66, ']')), "aninhamento profundo demais (byte 65)");
    // Far deeper than any stack could recurse: refused at the limit, not by a crash.
    EXPECT_EQ(ErrorOf(std::string(1000000, '[')), "aninhamento profundo demais (byte 65)");
    // An open brace must be followed by a member name, so the second brace, at byte 1, fails
    // before depth matters.
    EXPECT_EQ(ErrorOf(std::string(500000, '{')), "esperava o nome de um membro (byte 1)");
    std::string objects;
    for (int i = 0; i < 200000; ++i)
        objects += "{\"a\":";
    // Each "{"a":" is 5 bytes, so the 66th brace starts at 65 × 5 = 325.
    EXPECT_EQ(ErrorOf(objects), "aninhamento profundo demais (byte 325)");
}

// Number forms that the reader accepts on purpose although the JSON grammar does not: it converts the whole span
// of number characters as decimal text.
const std::set<std::string> AcceptedNumberForms = {
    "n_number_-01.json",
    "n_number_-2..json",
    "n_number_0.e1.json",
    "n_number_2.e+3.json",
    "n_number_2.e-3.json",
    "n_number_2.e3.json",
    "n_number_neg_int_starting_with_zero.json",
    "n_number_neg_real_without_int_part.json",
    "n_number_real_without_fractional_part.json",
    "n_number_with_leading_zero.json",
};

TEST(Json, TestSuiteCases) {
    const std::filesystem::path folder = std::filesystem::path(SOLVANE_TESTDATA_DIR) / "json-test-suite/test_parsing";
    ASSERT_TRUE(std::filesystem::is_directory(folder));
    int yes = 0, no = 0;
    std::set<std::string> acceptedNo;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        std::string text = ReadAll(entry.path());
        Json::Value v;
        Json::ParseResult r = Json::Parse(text, v); // i_ cases only must not crash
        // y_ files must be read, n_ files must be refused unless listed in AcceptedNumberForms,
        // and i_ files may go either way.
        if (name.rfind("y_", 0) == 0) {
            ++yes;
            EXPECT_TRUE(r.ok) << name << ": " << r.error;
            if (r.ok) { // what was read writes and reads back to the same text
                std::string once = Json::Serialize(v);
                Json::Value again;
                ASSERT_TRUE(Json::Parse(once, again).ok) << name;
                EXPECT_EQ(Json::Serialize(again), once) << name;
            }
        } else if (name.rfind("n_", 0) == 0) {
            ++no;
            // An n_ file that parses is collected and compared with the accepted list at the end.
            // A refusal must still carry a byte offset.
            if (r.ok)
                acceptedNo.insert(name);
            else
                EXPECT_NE(r.error.find(" (byte "), std::string::npos) << name;
        }
    }
    // The counts fix the folder's contents, so a file added or lost fails here.
    EXPECT_EQ(yes, 95);
    EXPECT_EQ(no, 188);
    EXPECT_EQ(acceptedNo, AcceptedNumberForms);
}

TEST(Json, WriterLayout) {
    Json::Value o = Json::Value::MakeObject();
    o.Set("a", Json::Value::MakeArray());
    o.Set("b", Json::Value::MakeNumber(2));
    // One tab per level, a space after each colon and a newline after the whole value. An empty
    // object or array is written on one line.
    EXPECT_EQ(Json::Serialize(o), "{\n\t\"a\": [],\n\t\"b\": 2\n}\n");
    EXPECT_EQ(Json::Serialize(Json::Value::MakeObject()), "{}\n");

    Json::Value nested = Json::Value::MakeArray();
    nested.items.push_back(Json::Value::MakeBool(true));
    Json::Value inner = Json::Value::MakeObject();
    inner.Set("x", Json::Value());
    nested.items.push_back(inner);
    EXPECT_EQ(Json::Serialize(nested), "[\n\ttrue,\n\t{\n\t\t\"x\": null\n\t}\n]\n");

    EXPECT_EQ(Json::Serialize(Json::Value::MakeString(std::string("\t\"\\\x01\x08\x0c/\x7f\xC3\xA9"))),
              "\"\\t\\\"\\\\\\u0001\\u0008\\u000c/\x7f\xC3\xA9\"\n");
}

TEST(Json, WriterNumbersAreShortestAndReadBack) {
    struct Case {
        double value;
        const char* text;
    };
    // The cases match picking the shorter of plain and exponent form, plain on a tie. 100000 (6
    // chars) becomes 1e+05 (5), 1200000 ties with 1.2e+06 and stays plain, and 0.0001 (6) becomes
    // 1e-04 (5).
    const Case cases[] = {{1, "1"},
                          {0.5, "0.5"},
                          {0.001, "0.001"},
                          {0.0001, "1e-04"},
                          {10000, "10000"},
                          {100000, "1e+05"},
                          {1200000, "1200000"},
                          {12000000, "1.2e+07"},
                          {123456, "123456"},
                          {0.1, "0.1"},
                          {-0.0, "-0"},
                          {1e300, "1e+300"},
                          {5e-324, "5e-324"},
                          {0.30000000000000004, "0.30000000000000004"}};
    for (const auto& c : cases) {
        EXPECT_EQ(Json::Serialize(Json::Value::MakeNumber(c.value)), std::string(c.text) + "\n");
        Json::Value back;
        ASSERT_TRUE(Json::Parse(c.text, back).ok) << c.text;
        EXPECT_EQ(back.number, c.value) << c.text;
    }
    // Infinity and NaN have no JSON form and are written as null.
    EXPECT_EQ(Json::Serialize(Json::Value::MakeNumber(std::numeric_limits<double>::infinity())), "null\n");
    EXPECT_EQ(Json::Serialize(Json::Value::MakeNumber(std::nan(""))), "null\n");
}

TEST(Json, ValuesAreBoundedAndLongObjectsKeepTheirKeyRule) {
    std::string array = "[";
    for (int i = 0; i < 1000; ++i)
        array += i > 0 ? ",1" : "1";
    array += "]";
    Json::Value v;
    // 1000 numbers plus the array itself make 1001 values, so a limit of 1001 reads the text and a
    // limit of 1000 refuses it.
    EXPECT_TRUE(Json::Parse(array, v, 1001).ok);
    Json::ParseResult refused = Json::Parse(array, v, 1000);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.error.rfind("valores demais", 0), 0u) << refused.error;

    // A streamed list holds one element at a time, so its length is not bounded by the values limit.
    std::vector<double> seen;
    // The callback returns false once it holds 999 items, which ends the parse as a failure after
    // the 999th element.
    Json::ArrayStream stream{"lista",
                             [&](Json::Value& item) {
                                 seen.push_back(item.number);
                                 return seen.size() < 999;
                             },
                             "chega"};
    ASSERT_TRUE(Json::Parse("{\"a\": 1, \"lista\": " + array + "}", v, 10, &stream).ok == false);
    EXPECT_EQ(seen.size(), 999u);
    seen.clear();
    stream.take = [&](Json::Value& item) {
        seen.push_back(item.number);
        return true;
    };
    // With a limit of only 10 values, 1000 streamed items pass, and the members around the list
    // are still read.
    ASSERT_TRUE(Json::Parse("{\"a\": 1, \"lista\": " + array + ", \"b\": [2]}", v, 10, &stream).ok);
    EXPECT_EQ(seen.size(), 1000u);
    ASSERT_EQ(v.members.size(), 3u);
    // A streamed list stays in the result as an empty array.
    EXPECT_TRUE(v.Find("lista")->items.empty());
    EXPECT_EQ(v.Find("b")->items.size(), 1u);

    // Past the first members a repeated key still replaces the first one in place.
    std::string object = "{";
    for (int i = 0; i < 40; ++i)
        object += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ",";
    object += "\"k3\": 300, \"k30\": 3000}";
    ASSERT_TRUE(Json::Parse(object, v).ok);
    ASSERT_EQ(v.members.size(), 40u);
    EXPECT_EQ(v.members[3].second.number, 300);
    EXPECT_EQ(v.members[30].second.number, 3000);
}
