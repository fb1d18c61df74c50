// The texts and icons the user sees for each command: the menu resources and the toolbar tooltips must name the
// command the table routes them to, letter for letter.

#include "AddOn/AddOnMain.hpp"
#include "AddOn/MenuCommands.hpp"
#include "AddOn/ToolbarPalette.hpp"
#include "Support/TempEnv.hpp"
#include "api/Resources.hpp"
#include "testing/AddOnFixture.hpp"
#include "testing/HostFixture.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace K = Kandelor;
namespace Fixture = Host::Fixture;

namespace {

struct CommandText {
    const char* text;
    std::int32_t icon; // light mode; dark mode is 100 higher
};

const std::map<std::uint16_t, CommandText> Texts = {
    {32520, {"Catalogo online de luminarias...", 10022}},
    {32519, {"Exportar luminarias selecionadas para o catalogo...", 10021}},
    {32504, {"Importar luminaria (SketchUp + IES)...", 10002}},
    {32503, {"Adicionar fotometria IES ao objeto selecionado...", 10003}},
    {32513, {"Converter polilinha / spline em luminaria linear (fita de LED)...", 10005}},
    {32514, {"Embutir operador de corte na luminaria (Laje selecionada)", 10004}},
    {32521, {"Distribuir luminarias na Zona...", 10023}},
    {32505, {"Calcular iluminacao (Zonas selecionadas ou do pavimento)", 10006}},
    {32507, {"Calcular plano vertical (Corte ativo)", 10007}},
    {32509, {"Calcular paredes (Elevacao Interior ativa)", 10008}},
    {32511, {"Inserir observador UGR (posicao de trabalho)", 10009}},
    {32508, {"Configuracoes do motor de simulacao...", 10012}},
    {32516, {"Simbolos em planta...", 10020}},
    {32517, {"Circuitos e interruptores...", 10018}},
    {32515, {"Cotas de luminotecnico...", 10017}},
    {32512, {"Quadro de luminarias (Folha de Trabalho)", 10010}},
    {32510, {"Tabela UGR das luminarias selecionadas", 10011}},
    {32518, {"Gerar vistas (Simulacao e Projeto)", 10019}},
    {32523, {"Mostrar / ocultar a barra de ferramentas", 10025}},
    {32500, {"Diagnostico: luminarias selecionadas", 10013}},
    {32501, {"Diagnostico: criar camada de teste", 10014}},
    {32502, {"Verificar instalacao do Radiance...", 10015}},
    {32506, {"Diagnostico: coordenadas do corte ativo", 10016}},
};

const std::map<std::uint16_t, std::string> SubmenuTitles = {
    {32531, "1. Catalogo de luminarias"}, {32530, "2. Novas fontes de luz"},
    {32532, "3. Distribuicao"},           {32533, "4. Calculo"},
    {32536, "5. Documentacao"},           {32534, "6. Analise e tabelas"},
};

std::string MenuString(std::int32_t menu, std::int32_t index) {
    GS::UniString s;
    EXPECT_TRUE(RSGetIndString(&s, menu, index, HostGetOwnResourceModule())) << menu << ":" << index;
    return s.ToCStr(GS::CC_UTF8);
}

class MenuTextsTest : public testing::Test {
protected:
    void SetUp() override { Fixture::ResetHost(); }
    void TearDown() override {
        K::UnregisterToolbarPalette();
        Fixture::ResetHost();
    }
    TestSupport::TempEnv temp;
};

TEST_F(MenuTextsTest, EveryMenuItemNamesTheCommandItRuns) {
    for (const auto& row : K::MenuCommandTable) {
        for (std::int32_t offset : {0, 1000}) {
            const std::int32_t menu = row.menuResId + offset;
            ASSERT_EQ(RSGetStringCount(menu, HostGetOwnResourceModule()), row.itemCount + 2) << menu;
            EXPECT_EQ(MenuString(menu, 1), "Solvane");
            const std::string title = MenuString(menu, 2);
            if (auto known = SubmenuTitles.find(row.menuResId); known != SubmenuTitles.end())
                EXPECT_EQ(title, known->second) << menu;
            else
                EXPECT_EQ(title.rfind("7. ", 0), 0u) << title;
            for (std::int32_t item = 1; item <= row.itemCount; ++item) {
                const std::uint16_t command = row.commandIds[std::size_t(item) - 1];
                const CommandText& expected = Texts.at(command);
                EXPECT_EQ(MenuString(menu, item + 2), std::string(expected.text) + " ^E3 ^ES ^EE ^EI ^ED ^ET ^" +
                                                          std::to_string(expected.icon + (offset ? 100 : 0)))
                    << menu << ":" << item;
                EXPECT_EQ(K::MenuCommandId(menu, item), std::int16_t(command));
            }
        }
    }
}

TEST_F(MenuTextsTest, EveryToolbarButtonShowsTheIconAndTooltipOfItsCommand) {
    K::ShowToolbarPalette();
    Host::PanelState* palette = Fixture::FindPalette(K::ToolbarPaletteGuid());
    ASSERT_NE(palette, nullptr);
    for (const auto& row : K::ToolbarButtonTable) {
        const CommandText& expected = Texts.at(row.commandId);
        std::string tooltip = expected.text;
        if (tooltip.ends_with("..."))
            tooltip.resize(tooltip.size() - 3);
        const Host::ItemState* item = palette->Item(std::int16_t(row.item));
        ASSERT_NE(item, nullptr) << row.item;
        EXPECT_EQ(item->tooltip, tooltip) << row.item;
        EXPECT_EQ(row.iconId, expected.icon) << row.item;
        EXPECT_EQ(item->icon, expected.icon) << row.item;
    }
}

} // namespace
