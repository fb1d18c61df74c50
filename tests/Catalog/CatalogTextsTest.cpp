/*
 * Checks the Portuguese texts of the catalog panel against exact expected strings: the status line
 * after a load, the preview lines of one product, and the short state label of a product.
 */
#include "Catalog/CatalogPalette.hpp"

#include <gtest/gtest.h>

using namespace Kandelor;

TEST(CatalogTexts, StatusLineAfterALoad) {
    Catalog::CatalogIndex index;
    index.ok = true;
    index.products.resize(3);
    index.atualizado = "2025-03-01";
    index.ignored = 1;
    // Three products, 2 makers, 1 entry already in the project and 1 ignored entry fill every part
    // of the line, and the catalog date is added only when it is set.
    EXPECT_EQ(Commands::LoadedStatusText("", index, 2, 1),
              "3 produto(s) de 2 fabricante(s), catálogo de 2025-03-01; 1 já no projeto; 1 entrada(s) incompleta(s) "
              "ignorada(s).");
    index.atualizado.clear();
    index.ignored = 0;
    // The prefix is kept exactly as given. With no date and zero ignored entries, those parts drop
    // out, and here the count of entries already in the project is also zero.
    EXPECT_EQ(Commands::LoadedStatusText("Sem acesso ao catálogo (x): mostrando a cópia salva. ", index, 2, 0),
              "Sem acesso ao catálogo (x): mostrando a cópia salva. 3 produto(s) de 2 fabricante(s).");
}

TEST(CatalogTexts, ProductPanelLines) {
    Catalog::Product p;
    p.fabricante = "Lumi Co";
    p.lampada = "LED";
    p.ra = 80;
    p.fluxo_lm = 1500;
    p.potencia_w = 12.5;
    p.versao = 3;
    p.atualizado = "2026-01-02";
    p.gsm.bytes = 524288;
    // Efficacy is worked from flux and power, 1500 / 12.5 = 120.0 lm/W. Size is worked from bytes,
    // 524288 / 1048576 = 0.50 MB. Both use a decimal comma.
    EXPECT_EQ(Commands::ProductPreviewLines(p, 1), "Fabricante: Lumi Co\n"
                                                   "Lâmpada: LED\n"
                                                   "Ra (IRC): 80\n"
                                                   "Fluxo: 1500 lm   Potência: 12,50 W\n"
                                                   "Eficácia: 120,0 lm/W\n"
                                                   "Versão 3 de 2026-01-02, 0,50 MB\n"
                                                   "Já está no projeto.\n");
    Catalog::Product bare;
    bare.archicad = 30;
    bare.macros = {"m"};
    // An empty product drops the maker, lamp and efficacy lines, shows Ra 0 as not informed, and
    // shows version 1. State 2 asks to replace the copy in the project, and the macros and
    // Archicad 30 warnings follow.
    EXPECT_EQ(Commands::ProductPreviewLines(bare, 2), "Ra (IRC): não informado\n"
                                                      "Fluxo: 0 lm   Potência: 0,00 W\n"
                                                      "Versão 1, 0,00 MB\n"
                                                      "O projeto tem outra versão: ao escolher, ela é trocada pela do "
                                                      "catálogo.\n"
                                                      "Atenção: chama macros que não vêm no pacote.\n"
                                                      "Feito no Archicad 30: não abre nesta versão.\n");
    EXPECT_EQ(Commands::ProductStateText(0), "");
    EXPECT_EQ(Commands::ProductStateText(1), "no projeto");
    EXPECT_EQ(Commands::ProductStateText(2), "atualizar");
}
