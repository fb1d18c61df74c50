#include "app/InfoCommands.hpp"

#include "app/Runner.hpp"

#include "api/Resources.hpp"
#include "project/AddOnLoader.hpp"
#include "project/AddOnRegistry.hpp"
#include "project/ResourceModule.hpp"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <limits>
#include <sstream>
#include <vector>

namespace App {

namespace {

// A menu item's text without its shortcut and icon marks (" ^E3 ^ES ... ^10006").
std::string ItemName(const std::string& text) {
    const std::size_t mark = text.find(" ^");
    return mark == std::string::npos ? text : text.substr(0, mark);
}

std::string Number(double value) {
    if (value == std::floor(value) && std::fabs(value) < 1e15)
        return std::to_string(static_cast<long long>(value));
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << value;
    return text.str();
}

} // namespace

int ListCommands(std::ostream& out) {
    if (!StartAddOn(false))
        return ExitInput;
    const Host::ResourceModule& resources = Host::TheResourceModule();
    struct Row {
        std::string menuTitle;
        std::int32_t menu = 0, item = 0;
        std::int16_t command = 0;
        std::string name;
    };
    std::vector<Row> rows;
    for (const auto& menu : Host::TheAddOnRegistry().menus) {
        auto list = resources.stringLists.find(menu.menuResID);
        if (list == resources.stringLists.end() || list->second.size() < 3)
            continue;
        for (std::size_t i = 2; i < list->second.size(); ++i) {
            const auto item = std::int32_t(i - 1);
            rows.push_back({list->second[1], menu.menuResID, item, Host::AddOnMenuItemCommand(menu.menuResID, item),
                            ItemName(list->second[i])});
        }
    }
    Host::UnloadAddOn();
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.menuTitle < b.menuTitle; });
    out << "Comandos (solvane run PROJETO --command ID, ou --menu RECURSO:ITEM):\n";
    out << "  ID     MENU      NOME\n";
    std::string title;
    for (const Row& row : rows) {
        if (row.menuTitle != title) {
            title = row.menuTitle;
            out << "  " << title << "\n";
        }
        std::ostringstream menu;
        menu << row.menu << ':' << row.item;
        out << "  " << std::left << std::setw(6) << row.command << ' ' << std::setw(9) << menu.str() << ' ' << row.name
            << "\n";
    }
    return ExitOk;
}

int ShowDialogs(std::optional<std::int32_t> dialog, std::ostream& out) {
    std::string error;
    // The resources beside the add-on, as the running program reads them.
    Host::LoadAddOn(AddOnModulePath(), error);
    const Host::ResourceModule& resources = Host::TheResourceModule();
    if (!resources.loaded) {
        Complain("recursos do complemento ilegíveis: " + resources.error);
        Host::UnloadAddOn();
        return ExitInput;
    }
    if (!dialog) {
        out << "Diálogos e paletas (solvane dialogs ID mostra os itens):\n";
        for (const auto& [id, d] : resources.dialogs)
            out << "  " << id << "  " << std::left << std::setw(7)
                << (d["kind"].AsString() == "palette" ? "paleta" : "diálogo") << "  " << d["title"].AsString() << "\n";
        Host::UnloadAddOn();
        return ExitOk;
    }
    auto found = resources.dialogs.find(*dialog);
    if (found == resources.dialogs.end()) {
        Complain("não há diálogo " + std::to_string(*dialog) + " (veja solvane dialogs)");
        Host::UnloadAddOn();
        return ExitInput;
    }
    const Host::Value& d = found->second;
    const bool palette = d["kind"].AsString() == "palette";
    out << (palette ? "Paleta " : "Diálogo ") << *dialog << ": " << d["title"].AsString() << "\n";
    if (!palette)
        out << "Botão padrão: " << d["defaultButton"].AsInt(1) << "; botão cancelar: " << d["cancelButton"].AsInt(2)
            << "\n";
    for (const auto& [id, other] : resources.dialogs)
        for (std::size_t i = 0; i < other["items"].Size(); ++i)
            if (other["items"].At(i)["opens"].AsInt(0) == *dialog)
                out << "Aberto pelo botão " << (i + 1) << " do diálogo " << id << " (roteiro próprio em \"dialogs\", "
                    << "usado quando ele abre).\n";
    out << "Itens (\"item\" no arquivo de respostas). Os valores iniciais vêm do comando ao abrir o diálogo: "
           "solvane run os mostra, item a item, quando ele abre. Uma resposta que não pode ser feita (item oculto, "
           "desativado, de outro tipo ou inexistente, linha fora da lista) para o comando sem gravar o projeto.\n";
    const auto& items = d["items"].AsArray();
    std::string label;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Host::Value& item = items[i];
        const std::string type = item["type"].AsString();
        std::ostringstream line;
        line << "  " << std::right << std::setw(3) << (i + 1) << "  " << std::left << std::setw(11) << type;
        const std::string text = item["text"].AsString();
        // A field's label is the text just before it.
        if (i > 0 && items[i - 1]["type"].AsString() != "text")
            label.clear();
        if (type == "text" || type == "groupBox") {
            label = text;
            if (!text.empty())
                line << "  \"" << text << "\"";
            else
                line << "  (texto preenchido pelo comando)";
        } else if (type == "separator" || (type == "icon" && i + 1 == items.size())) {
            continue;
        } else {
            if (!text.empty())
                line << "  \"" << text << "\"";
            else if (!label.empty() && type != "button" && type != "iconButton" && type != "userItem")
                line << "  [" << label << "]";
            if (item.Has("min") || item.Has("max"))
                line << "  faixa " << (item.Has("min") ? Number(item["min"].AsNumber()) : "-") << " a "
                     << (item.Has("max") ? Number(item["max"].AsNumber()) : "-");
            if (item.Has("maxLength"))
                line << "  até " << item["maxLength"].AsInt() << " caracteres";
            if (type == "checkBox" && item.Has("checked"))
                line << "  padrão " << (item["checked"].AsBool() ? "marcado" : "desmarcado");
            if (!palette && std::int64_t(i + 1) == d["defaultButton"].AsInt(1))
                line << "  (botão padrão)";
            if (!palette && std::int64_t(i + 1) == d["cancelButton"].AsInt(2))
                line << "  (cancelar)";
            if (item.Has("opens"))
                line << "  abre o diálogo " << item["opens"].AsInt() << " (solvane dialogs " << item["opens"].AsInt()
                     << ")";
        }
        if (item.Has("shownWhenChecked"))
            line << "  (só aparece com o item " << item["shownWhenChecked"].AsInt() << " marcado)";
        if (type == "popUp" && !item.Has("rows"))
            line << "  (linhas preenchidas pelo comando com os dados do projeto)";
        const std::string help = item["help"].AsString();
        if (!help.empty())
            line << "  - " << help;
        out << line.str() << "\n";
        for (std::size_t r = 0; r < item["rows"].Size(); ++r)
            out << "         \"select\": " << (r + 1) << "  \"" << item["rows"].At(r).AsString() << "\"\n";
    }
    out << "Ações: text (textEdit), value (realEdit, lengthEdit, posIntEdit), check (checkBox), select e doubleClick "
           "(popUp, listBox; linhas a partir de 1), press (button, iconButton), mouseDown/mouseUp/doubleClickAt "
           "(userItem)\n";
    Host::UnloadAddOn();
    return ExitOk;
}

} // namespace App
