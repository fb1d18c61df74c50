#include "Catalog/CatalogAddress.hpp"

#include <gtest/gtest.h>

using namespace Kandelor::Catalog;

TEST(CatalogAddress, NormalizesTypedAddresses) {
    const std::string raw = "https://raw.githubusercontent.com/";
    struct Case {
        std::string typed;
        std::string base;
    };
    const Case cases[] = {
        {"\"https://x.org/cat\"\r\n", "https://x.org/cat/"},
        {" \"' ' ", ""},
        {"D:\\Catalogos\\Luminarias\\catalogo.json", "D:\\Catalogos\\Luminarias"},
        {"D:\\Catalogos\\Luminarias\\", "D:\\Catalogos\\Luminarias\\"},
        {"catalogo.json", "catalogo.json"},
        {"/srv/meucatalogo.json", "/srv/meu"},
        {"https://x.org/cat/CATALOGO.JSON?x=1#top", "https://x.org/cat/"},
        {"HTTPS://X.org/Cat", "HTTPS://X.org/Cat/"},
        {"https://github.com/owner/repo", raw + "owner/repo/main/"},
        {"https://www.github.com/owner/repo.git", raw + "owner/repo/main/"},
        {"https://github.com/owner/repo/tree/dev/catalogo", raw + "owner/repo/dev/catalogo/"},
        {"https://github.com/owner/repo/Tree/dev", raw + "owner/repo/main/"},
        {"http://github.com/owner", "http://github.com/owner/"},
        // Credentials never reach the base, which is shown, logged and stored.
        {"https://ana:segredo@x.org/cat/", "https://x.org/cat/"},
        {"https://token@github.com/owner/repo", raw + "owner/repo/main/"},
        {"https://x.org/a@b/", "https://x.org/a@b/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NormalizeCatalogAddress(c.typed), c.base) << c.typed;
    EXPECT_TRUE(IsHttpAddress("HtTp://a"));
    EXPECT_FALSE(IsHttpAddress(" http://a"));
}

TEST(CatalogAddress, JoinsPaths) {
    EXPECT_EQ(JoinCatalogPath("https://x.org/c/", "pacotes/a b/produto.json"),
              "https://x.org/c/pacotes/a%20b/produto.json");
    EXPECT_EQ(JoinCatalogPath("https://x.org/c", "/a#?%"), "https://x.org/c/a#?%");
    EXPECT_EQ(JoinCatalogPath("/srv/cat", "/pacotes/x/y.gsm"), "/srv/cat/pacotes/x/y.gsm");
    EXPECT_EQ(JoinCatalogPath("/srv/cat/", "pacotes/x"), "/srv/cat/pacotes/x");
}

TEST(CatalogAddress, SafePackageIds) {
    for (const char* id : {"lumi-co/spot-2", "a.b/c_d"})
        EXPECT_TRUE(IsSafePackagePath(id)) << id;
    for (const char* id : {"", "lumi-co", "lumi-co/spot/2", "../x", "lumi-co/..", "lumi co/x", "lumi-co/spot\\2",
                           "l\xC3\xBA/x", "/x", "x/", ".hidden/x"})
        EXPECT_FALSE(IsSafePackagePath(id)) << id;
}

TEST(CatalogAddress, BlockNamesAndFiles) {
    struct Case {
        const char* name;
        const char* base;
    };
    for (Case c : {Case{"Spot_2", "Spot"},
                   {"Spot_2_3", "Spot"},
                   {"Spot_v2", "Spot_v2"},
                   {"Spot_", "Spot_"},
                   {"_12", "_12"},
                   {"Spot__2", "Spot_"},
                   {" Luz _2 ", "Luz"}})
        EXPECT_EQ(BaseBlockName(c.name), c.base) << c.name;
    Product p;
    p.bloco = "Luz: Sala_2_5";
    EXPECT_EQ(SanitizeFileName(p), "Luz- Sala.gsm");
    p.bloco = ". . ";
    p.id = "lumi-co/spot-2";
    EXPECT_EQ(SanitizeFileName(p), "spot-2.gsm");
}

TEST(CatalogAddress, ManufacturersAndFilter) {
    auto make = [](const char* maker, const char* lamp) {
        Product p;
        p.fabricante = maker;
        p.lampada = lamp;
        p.descricao = "A\xC3\xA7\xC3\xA3o";
        return p;
    };
    std::vector<Product> products = {make("Zeta", ""),
                                     make("\xC3\x81"
                                          "baco",
                                          "LED 3000K"),
                                     make("abaco", ""), make("", "")};
    EXPECT_EQ(ManufacturerList(products), (std::vector<std::string>{"(sem fabricante)",
                                                                    "\xC3\x81"
                                                                    "baco",
                                                                    "Zeta"}));
    EXPECT_TRUE(MatchesFilter(products[2],
                              "\xC3\x81"
                              "baco",
                              ""));
    EXPECT_FALSE(MatchesFilter(products[0],
                               "\xC3\x81"
                               "baco",
                               ""));
    EXPECT_TRUE(MatchesFilter(products[3], "(sem fabricante)", ""));
    EXPECT_TRUE(MatchesFilter(products[1], "", "led 30"));
    EXPECT_TRUE(MatchesFilter(products[0], "", "acao"));
    EXPECT_FALSE(MatchesFilter(products[0], "", "acao led"));
    Product newer;
    newer.archicad = 30;
    EXPECT_FALSE(IsForHostVersion(newer, 29));
    newer.archicad = 27;
    EXPECT_TRUE(IsForHostVersion(newer, 29));
}

TEST(CatalogAddress, MacroCalls) {
    struct Case {
        std::string script;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"CALL \"Base A\" PARAMETERS ALL", {"Base A"}},
        {"call 'x'\ncall `y`\nCALL 'x'", {"x", "y"}},
        {"! CALL \"c\"\nTEXT2 0,0,\"CALL 'd'\"", {}},
        {"CALL ! comment\n  \"e\"", {"e"}},
        {"CALL 1 \"f\"\ncall2 \"g\"", {}},
        {"CALL \"  \" CALL \"h", {"h"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindMacroCalls(c.script), c.names) << c.script;
}
