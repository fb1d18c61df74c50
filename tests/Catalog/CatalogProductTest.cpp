/*
 * Tests product records and the catalog index built from them: the exact JSON layout WriteProduct
 * produces, how ReadProduct falls back on wrong types, and ParseCatalogIndex's format, safety and
 * size checks. It also covers the sort and version rules, slugs and package folder names, and the
 * escaping of control characters in report lines. Complete makes the minimal product these readers
 * accept, and Parsed turns text into a Json::Value. Many tests write products with
 * WriteCatalogIndex and read them back, so writer and reader are checked against each other.
 */
#include "Catalog/CatalogProduct.hpp"

#include <gtest/gtest.h>

using namespace Kandelor;
using namespace Kandelor::Catalog;

namespace {

// An id plus a gsm entry under pacotes/<id> with a 64-character digest; tests change single fields
// of it.
Product Complete(const std::string& id) {
    Product p;
    p.id = id;
    p.gsm = {"pacotes/" + id + "/b.gsm", 10, std::string(64, 'a')};
    return p;
}

// Uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions returning
// void; on failure the default Value is returned.
Json::Value Parsed(const std::string& text) {
    Json::Value v;
    EXPECT_TRUE(Json::Parse(text, v).ok) << text;
    return v;
}

} // namespace

// Efficacy is never set, yet 123.4 is written, close to 1234.55 / 10.00049; 100000 bytes is
// written as 1e+05. Unset strings, zeros, archicad 29 and the empty ies and curva entries are all
// written, in a fixed key order with tab indentation.
TEST(CatalogProduct, WritesTheFileLayout) {
    Product p = Complete("lumi-co/spot");
    p.versao = 2;
    p.atualizado = "2026-03-07";
    p.fabricante = "Lumi Co";
    p.fluxo_lm = 1234.55;
    p.potencia_w = 10.00049;
    p.largura_m = 0.1;
    p.bloco = "Spot";
    p.macros = {"Base A"};
    p.gsm.bytes = 100000;
    EXPECT_EQ(Json::Serialize(WriteProduct(p)), "{\n"
                                                "\t\"id\": \"lumi-co/spot\",\n"
                                                "\t\"versao\": 2,\n"
                                                "\t\"atualizado\": \"2026-03-07\",\n"
                                                "\t\"fabricante\": \"Lumi Co\",\n"
                                                "\t\"catalogo\": \"\",\n"
                                                "\t\"descricao\": \"\",\n"
                                                "\t\"lampada\": \"\",\n"
                                                "\t\"fluxo_lm\": 1234.6,\n"
                                                "\t\"potencia_w\": 10,\n"
                                                "\t\"eficacia_lm_w\": 123.4,\n"
                                                "\t\"abertura\": {\n"
                                                "\t\t\"largura_m\": 0.1,\n"
                                                "\t\t\"comprimento_m\": 0,\n"
                                                "\t\t\"altura_m\": 0\n"
                                                "\t},\n"
                                                "\t\"bloco\": \"Spot\",\n"
                                                "\t\"archicad\": 29,\n"
                                                "\t\"arquivos\": {\n"
                                                "\t\t\"gsm\": {\n"
                                                "\t\t\t\"caminho\": \"pacotes/lumi-co/spot/b.gsm\",\n"
                                                "\t\t\t\"bytes\": 1e+05,\n"
                                                "\t\t\t\"sha256\": \"" +
                                                    std::string(64, 'a') +
                                                    "\"\n"
                                                    "\t\t},\n"
                                                    "\t\t\"ies\": {\n"
                                                    "\t\t\t\"caminho\": \"\",\n"
                                                    "\t\t\t\"bytes\": 0,\n"
                                                    "\t\t\t\"sha256\": \"\"\n"
                                                    "\t\t},\n"
                                                    "\t\t\"curva\": {\n"
                                                    "\t\t\t\"caminho\": \"\",\n"
                                                    "\t\t\t\"bytes\": 0,\n"
                                                    "\t\t\t\"sha256\": \"\"\n"
                                                    "\t\t}\n"
                                                    "\t},\n"
                                                    "\t\"macros\": [\n"
                                                    "\t\t\"Base A\"\n"
                                                    "\t]\n"
                                                    "}\n");
}

TEST(CatalogProduct, RoundTripAndFallbacks) {
    Product p = Complete("a/b");
    p.ra = 82;
    p.imagem = {"pacotes/a/b/imagem.png", 5, "ff"};
    p.descricao = "Luminária";
    Product back;
    ASSERT_TRUE(ReadProduct(Parsed(Json::Serialize(WriteProduct(p))), back));
    EXPECT_EQ(back.ra, 82);
    EXPECT_EQ(back.imagem.caminho, p.imagem.caminho);
    EXPECT_EQ(back.descricao, p.descricao);
    EXPECT_EQ(back.gsm.bytes, 10);

    // Wrong types fall back instead of failing: versao 2.9 reads as 2, a missing archicad gives
    // 29, a numeric fabricante gives "", the string bytes "7" gives 0, and the number 1 in macros
    // is dropped.
    ASSERT_TRUE(ReadProduct(Parsed(R"({"id":"a/b","versao":2.9,"abertura":3,"fabricante":5,
      "arquivos":{"gsm":{"caminho":"pacotes/a/b/x.gsm","bytes":"7"}},"macros":["m",1,"n"]})"),
                            back));
    EXPECT_EQ(back.versao, 2);
    EXPECT_EQ(back.archicad, 29);
    EXPECT_EQ(back.fabricante, "");
    EXPECT_EQ(back.gsm.bytes, 0);
    EXPECT_EQ(back.macros, (std::vector<std::string>{"m", "n"}));
    // An empty id, no gsm entry, or a top level that is not an object refuses the whole product.
    EXPECT_FALSE(ReadProduct(Parsed(R"({"id":"","arquivos":{"gsm":{"caminho":"x"}}})"), back));
    EXPECT_FALSE(ReadProduct(Parsed(R"({"id":"a/b"})"), back));
    EXPECT_FALSE(ReadProduct(Parsed("[]"), back));
    // The number writer's exponent form reads back as the same size.
    ASSERT_TRUE(
        ReadProduct(Parsed(R"({"id":"a/b","versao":1e+05,"arquivos":{"gsm":{"caminho":"p","bytes":1e+05}}})"), back));
    EXPECT_EQ(back.gsm.bytes, 100000);
    EXPECT_EQ(back.versao, 100000);
}

// Parse errors give the byte offset. A missing or non-array produtos asks whether the address is a
// catalog. Format 2 is newer than the supported 1 and is refused, while 1.5 and -3 are accepted.
TEST(CatalogProduct, IndexReading) {
    struct Case {
        std::string text;
        bool ok;
        std::string error;
    };
    const Case cases[] = {
        {"[1,]", false, "catalogo.json invalido: valor inesperado (byte 3)"},
        {"[]", false, "catalogo.json sem a lista de produtos - o endereco aponta mesmo para um catalogo do Solvane?"},
        {R"({"produtos":{}})", false,
         "catalogo.json sem a lista de produtos - o endereco aponta mesmo para um catalogo do Solvane?"},
        {R"({"formato":2,"produtos":[]})", false,
         "este catalogo usa o formato 2, mais novo que o deste Solvane (1). Atualize o Solvane."},
        {R"({"formato":1.5,"produtos":[]})", true, ""},
        {R"({"formato":-3,"produtos":[]})", true, ""},
    };
    for (const auto& c : cases) {
        CatalogIndex index = ParseCatalogIndex(c.text);
        EXPECT_EQ(index.ok, c.ok) << c.text;
        EXPECT_EQ(index.error, c.error) << c.text;
    }

    // The first entry has no id and the second no digest, so only a/d is kept. Both are counted in
    // ignored, but neither is listed in unsafe.
    CatalogIndex index = ParseCatalogIndex(R"({"formato":1,"atualizado":"2025-03-01","produtos":[
    {"arquivos":{"gsm":{"caminho":"pacotes/a/b/b.gsm","sha256":"ab"}}},
    {"id":"a/c","arquivos":{"gsm":{"caminho":"pacotes/a/c/c.gsm"}}},
    {"id":"a/d","arquivos":{"gsm":{"caminho":"pacotes/a/d/d.gsm","sha256":"ab"}}}]})");
    ASSERT_TRUE(index.ok);
    EXPECT_EQ(index.atualizado, "2025-03-01");
    ASSERT_EQ(index.products.size(), 1u);
    EXPECT_EQ(index.products[0].id, "a/d");
    EXPECT_EQ(index.ignored, 2);
    EXPECT_TRUE(index.unsafe.empty());
}

// Ids and file paths that could reach outside their folders are refused at index reading, with a line to report.
TEST(CatalogProduct, IndexRefusesUnsafePaths) {
    // Covers traversal, absolute, three-part, backslash, dot-led, dot-ended, spaced and non-ASCII
    // ids. Each is paired with a valid product, so exactly one survives and the report line quotes
    // the bad id.
    const char* unsafeIds[] = {"../x", "a/..", "/etc/x", "a/b/c", "a\\b", "a/.b", "a/b.", "a b/c", "l\xC3\xBA/x"};
    for (const char* id : unsafeIds) {
        Product p = Complete("a/b");
        p.id = id;
        CatalogIndex index = ParseCatalogIndex(Json::Serialize(WriteCatalogIndex({p, Complete("ok/fine")}, "")));
        ASSERT_TRUE(index.ok);
        ASSERT_EQ(index.products.size(), 1u) << id;
        EXPECT_EQ(index.ignored, 1);
        ASSERT_EQ(index.unsafe.size(), 1u);
        EXPECT_NE(index.unsafe[0].find(id), std::string::npos);
    }
    // Set on the ies entry, so paths of files other than gsm are checked too. Covers traversal,
    // absolute and drive-letter paths, an empty segment, a trailing slash, a prefix other than
    // pacotes, backslashes and a dots-only name.
    const char* unsafePaths[] = {"../b.gsm",      "pacotes/../../b.gsm", "/abs/b.gsm", "pacotes/a//b.gsm", "pacotes/",
                                 "outra/a/b.gsm", "pacotes/a/b\\c.gsm",  "C:/x.gsm",   "pacotes/a/..."};
    for (const char* path : unsafePaths) {
        Product p = Complete("a/b");
        p.ies.caminho = path;
        CatalogIndex index = ParseCatalogIndex(Json::Serialize(WriteCatalogIndex({p}, "")));
        EXPECT_TRUE(index.products.empty()) << path;
        EXPECT_EQ(index.unsafe.size(), 1u) << path;
    }
}

TEST(CatalogProduct, SortOrderAndVersionRule) {
    auto make = [](const char* maker, const char* id) {
        Product p = Complete(id);
        p.fabricante = maker;
        return p;
    };
    // Makers compare without regard to ASCII case, so "abc" sorts before "ABD". "Zeta" sorting
    // before "Ábaco" fits a byte comparison, since ToLower leaves the \xC3 lead byte unchanged.
    // The id breaks ties, and a pair differing only in maker case is not less.
    EXPECT_TRUE(ProductLess(make("abc", "x/1"), make("ABD", "x/1")));
    EXPECT_TRUE(ProductLess(make("Zeta", "x/1"), make("\xC3\x81"
                                                      "baco",
                                                      "x/1")));
    EXPECT_TRUE(ProductLess(make("a", "x/1"), make("a", "x/2")));
    EXPECT_FALSE(ProductLess(make("a", "x/1"), make("A", "x/1")));
    Json::Value index = WriteCatalogIndex({make("b", "b/1"), make("a", "a/1")}, "2026-01-02");
    // formato is the first key, and products are written in sorted order, so a/1 precedes b/1.
    EXPECT_EQ(index.members[0].first, "formato");
    EXPECT_EQ(index.Find("produtos")->items[0].StringOr("id", ""), "a/1");

    auto existing = [](int versao, const std::string& sha) {
        Product p = Complete("a/b");
        p.versao = versao;
        p.gsm.sha256 = sha;
        return WriteProduct(p);
    };
    const std::string d1(64, '1'), d2(64, '2');
    // With no existing record the version is 1, and a same digest keeps the version. A new digest
    // adds one, and 0 or -5 is raised to 1 before the step, giving 2. Digests compare without
    // case, and a non-object record counts as absent.
    EXPECT_EQ(NextProductVersion(nullptr, d1), 1);
    Json::Value v3 = existing(3, d1), v0 = existing(0, d1), vm5 = existing(-5, d1);
    EXPECT_EQ(NextProductVersion(&v3, d1), 3);
    EXPECT_EQ(NextProductVersion(&v3, d2), 4);
    EXPECT_EQ(NextProductVersion(&v0, d2), 2);
    EXPECT_EQ(NextProductVersion(&vm5, d2), 2);
    Json::Value upper = existing(3, std::string(64, 'A'));
    EXPECT_EQ(NextProductVersion(&upper, std::string(64, 'a')), 3);
    Json::Value broken = Json::Value::MakeArray();
    EXPECT_EQ(NextProductVersion(&broken, d1), 1);

    Product p = Complete("a/b");
    // Returns 0 for an empty digest, 1 when it matches the gsm digest ignoring case, and 2 when it
    // differs.
    EXPECT_EQ(CompareBlockHash(p, ""), 0);
    EXPECT_EQ(CompareBlockHash(p, std::string(64, 'A')), 1);
    EXPECT_EQ(CompareBlockHash(p, d1), 2);
}

TEST(CatalogProduct, SlugsAndPackageFolders) {
    struct SlugCase {
        std::string text;
        size_t max;
        std::string slug;
    };
    const std::string word45(45, 'a');
    // Accents are transliterated (ß to ss, Æ to ae, þ to th), other symbols and emoji are dropped,
    // runs of separators become one hyphen, and edges are trimmed. At max 50, 45 a's plus "-bbbb"
    // fill 50 characters exactly. At 46 the cut would end in a hyphen, which is dropped. A
    // truncated UTF-8 lead byte vanishes.
    const SlugCase slugs[] = {
        {"Lumin\xC3\xA1ria LED 3000K / 230V", 50, "luminaria-led-3000k-230v"},
        {"  --A\xC3\xA7\xC3\xA3o!!  ", 50, "acao"},
        {"Stra\xC3\x9F"
         "e \xC3\x97 Gr\xC3\xB6\xC3\x9F"
         "e",
         50, "strasse-grosse"},
        {word45 + " bbbbbbbbbb", 50, word45 + "-bbbb"},
        {word45 + " bbbbbbbbbb", 46, word45},
        {"\xC3\x86on \xC3\xBE\xC3\xBF\xC3\xB7x", 50, "aeon-thy-x"},
        {"\xE2\x82\xAC"
         "5 \xF0\x9F\x98\x80"
         "a",
         50, "5-a"},
        {"a\xC3", 50, "a"},
    };
    for (const auto& c : slugs)
        EXPECT_EQ(Slug(c.text, c.max), c.slug) << c.text;

    // The maker becomes the first part and "sem-fabricante" when empty. The model parts are
    // joined, the IES file's stem is used when they are empty, and "luminaria" when all are empty.
    // A non-empty second argument (" AB-12 ") is used in place of the name.
    EXPECT_EQ(PackageFolderName("Lumi Co.", "", "Spot_2", "LED 10W", "x.ies"), "lumi-co/spot-2-led-10w");
    EXPECT_EQ(PackageFolderName("", "", "", "", "D:\\Dados\\Downlight.IES"), "sem-fabricante/downlight");
    EXPECT_EQ(PackageFolderName("", "", "", "", ""), "sem-fabricante/luminaria");
    EXPECT_EQ(PackageFolderName("X", " AB-12 ", "Nome", "", ""), "x/ab-12");
    EXPECT_EQ(PackageFolderPath("a/b"), "pacotes/a/b");
    // Only the last extension is removed, and a name that is only an extension stays whole.
    EXPECT_EQ(FileStem("a/b/Luz.2.ies"), "Luz.2");
    EXPECT_EQ(FileStem(".ies"), ".ies");
    EXPECT_EQ(Trim(" \t\r\n"), "");
    // Only ASCII letters are lowered; multibyte UTF-8 passes through unchanged.
    EXPECT_EQ(ToLower("AbC\xC3\x81"), "abc\xC3\x81");
}

// A hostile index must not cost more than a bounded amount of memory: the product list is read one entry at a time,
// whatever else the text holds is bounded in values, and products past the cap are counted, not kept.
TEST(CatalogProduct, LargeIndexIsBoundedInValuesAndProducts) {
    auto entry = [](size_t i) {
        char id[16];
        // Ids are p000000 onward. In each entry's text, "a/" plus the id starts at offset 7 and is
        // 9 characters long, which the substr below relies on.
        std::snprintf(id, sizeof id, "p%06zu", i);
        return std::string(R"({"id":"a/)") + id + R"(","arquivos":{"gsm":{"caminho":"pacotes/a/)" + id +
               R"(/b.gsm","sha256":")" + std::string(64, 'a') + "\"}}}";
    };
    std::string text = R"({"formato":1,"produtos":[)";
    // Seven entries past the cap are parsed and counted in beyondLimit, not kept; the last kept
    // product is entry MaxIndexProducts - 1.
    const size_t count = MaxIndexProducts + 7;
    for (size_t i = 0; i < count; ++i)
        text += (i > 0 ? "," : "") + entry(i);
    text += "]}";
    CatalogIndex index = ParseCatalogIndex(text);
    ASSERT_TRUE(index.ok) << index.error;
    EXPECT_EQ(index.products.size(), MaxIndexProducts);
    EXPECT_EQ(index.beyondLimit, 7);
    EXPECT_EQ(index.products.back().id, entry(MaxIndexProducts - 1).substr(7, 9));

    // Values outside the streamed list, or one entry holding too many, stop the reading.
    std::string flat = R"({"formato":1,"outros":[)";
    std::string wide = R"({"formato":1,"produtos":[{"id":"a/b","macros":[)";
    // Both texts hold DefaultMaxValues numbers plus their containers: flat holds them outside the
    // product list, and wide holds them inside one entry's macros, and each is refused.
    for (size_t i = 0; i < Json::DefaultMaxValues; ++i) {
        flat += i > 0 ? ",0" : "0";
        wide += i > 0 ? ",0" : "0";
    }
    flat += R"(],"produtos":[]})";
    wide += "]}]}";
    for (const std::string* t : {&flat, &wide}) {
        CatalogIndex refused = ParseCatalogIndex(*t);
        EXPECT_FALSE(refused.ok);
        EXPECT_NE(refused.error.find("valores demais"), std::string::npos) << refused.error;
        EXPECT_TRUE(refused.products.empty());
    }
    // Refused entries are counted; only the first lines of them are kept for the report.
    std::string unsafe = R"({"produtos":[)";
    // Fifty more refused entries than lines kept: ignored counts every one, while unsafe stops at
    // MaxUnsafeLines.
    for (size_t i = 0; i < MaxUnsafeLines + 50; ++i)
        unsafe += std::string(i > 0 ? "," : "") +
                  R"({"id":"../x","arquivos":{"gsm":{"caminho":"pacotes/a/b.gsm","sha256":"ab"}}})";
    unsafe += "]}";
    CatalogIndex refusedEntries = ParseCatalogIndex(unsafe);
    ASSERT_TRUE(refusedEntries.ok);
    EXPECT_EQ(refusedEntries.ignored, static_cast<std::int32_t>(MaxUnsafeLines + 50));
    EXPECT_EQ(refusedEntries.unsafe.size(), MaxUnsafeLines);
    // A list of more entries than any real index holds is refused as a whole.
    std::string many = R"({"produtos":[0)";
    // One leading 0 plus MaxIndexEntries more gives MaxIndexEntries + 1 entries, which refuses the
    // whole list with a byte offset.
    for (size_t i = 0; i < MaxIndexEntries; ++i)
        many += ",0";
    CatalogIndex tooMany = ParseCatalogIndex(many + "]}");
    EXPECT_FALSE(tooMany.ok);
    EXPECT_EQ(tooMany.error.rfind("catalogo.json invalido: entradas demais (byte ", 0), 0u) << tooMany.error;
}

// Catalog texts reach the report window and the terminal: control characters are shown, never acted on.
TEST(CatalogProduct, ControlCharactersInRefusedIdsAreShownVisibly) {
    EXPECT_EQ(VisibleText("a\x1b[2Jb\r\nc\x7f\xc2\x9b"
                          "d\xc3\xa9"),
              "a\\x1B[2Jb\\x0D\\x0Ac\\x7F\\u009Bd\xc3\xa9");
    Product p = Complete("a/b");
    // A terminal title sequence in an id: the id is refused, and the report line shows the
    // sequence escaped instead of raw.
    p.id = "\x1b]0;titulo\x07/x";
    CatalogIndex index = ParseCatalogIndex(Json::Serialize(WriteCatalogIndex({p}, "")));
    ASSERT_EQ(index.unsafe.size(), 1u);
    EXPECT_EQ(index.unsafe[0], "Catalogo: entrada recusada, id \"\\x1B]0;titulo\\x07/x\" sai da pasta do pacote.");
}
