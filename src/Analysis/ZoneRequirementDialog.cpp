#include "Analysis/ZoneRequirementDialog.hpp"

#include "AddOn/AddOnMain.hpp"
#include "AddOn/DialogItems.hpp"
#include "AddOn/TextFormat.hpp"
#include "Analysis/RequirementRows.hpp"

#include "api/Resources.hpp"

namespace Kandelor::Commands {

namespace {

enum Item : std::int16_t {
    Intro = 1,
    EditionPopUp = 6,
    ZoneList = 7,
    SectionLabel = 8,
    SectionPopUp = 9,
    ActivityLabel = 10,
    ActivityPopUp = 11,
    EmLabel = 12,
    EmEdit = 13,
    U0Label = 14,
    U0Edit = 15,
    UseForAllButton = 16,
    TableValues = 17,
    Explanation = 18,
    ContinueButton = 19,
    CancelButton = 20,
    ScreensLabel = 21,
    ScreensPopUp = 22,
};

constexpr const char* NoActivityText = "Não verificar esta Zona";
constexpr const char* AutomaticWithScreens = "Automático (pela atividade: telas classes I e II)";
constexpr const char* AutomaticWithoutScreens = "Automático (pela atividade: sem telas)";

GS::UniString Text(const std::string& utf8) {
    return GS::UniString(utf8, GS::CC_UTF8);
}

void SetPopUpRows(DG::PopUp& popUp, const std::vector<std::string>& rows) {
    popUp.DeleteItem(0);
    for (const std::string& row : rows) {
        popUp.AppendItem();
        popUp.SetItemText(popUp.GetItemCount(), Text(row));
    }
}

const Simulation::StandardActivity* RowOf(const std::string& activity) {
    return activity.empty() ? nullptr : Simulation::FindStandardActivity(activity);
}

std::int32_t ScreenClassOfItem(std::int16_t item) {
    switch (item) {
    case 2:
        return 0;
    case 3:
        return 1;
    case 4:
        return 3;
    default:
        return -1;
    }
}

std::int16_t ItemOfScreenClass(std::int32_t screenClass) {
    switch (screenClass) {
    case 0:
        return 2;
    case 1:
        return 3;
    case 3:
        return 4;
    default:
        return 1;
    }
}

} // namespace

ZoneRequirementDialog::ZoneRequirementDialog(const std::vector<Simulation::ZoneTaskEntry>& given,
                                             Simulation::ReferenceStandard edition)
    : DG::ModalDialog(HostGetOwnResourceModule(), ResourceId), entries(given), standard(edition) {
    items = BindDialog(*this);

    DG::StaticText(*this, Intro)
        .SetText(Text("Atividade de cada Zona, da tabela da seção 5 da norma. A norma e as escolhas ficam salvas no "
                      "projeto."));
    DG::StaticText(*this, SectionLabel).SetText(Text("Seção:"));
    DG::StaticText(*this, Explanation)
        .SetText(
            Text("Em: iluminância média mantida mínima (o cálculo já inclui o fator de manutenção). U0 = Emin / Em "
                 "na área de tarefa: a norma pede no mínimo 0,7 para qualquer atividade. A NBR é adoção idêntica da "
                 "ISO/CIE 8995-1:2002 - os valores são os mesmos; a escolha só muda a referência citada no desenho. "
                 "O cálculo verifica também o UGR, o Ra das lâmpadas e a luminância para telas (4.10); "
                 "refletâncias e fator de manutenção entram como recomendação."));

    DG::PopUp editions(*this, EditionPopUp);
    SetPopUpRows(editions, {std::string(Simulation::ReferenceStandardName(0)) + " (Brasil)",
                            std::string(Simulation::ReferenceStandardName(1)) + " (internacional)"});
    editions.SelectItem(standard == Simulation::ReferenceStandard::Iso ? 2 : 1);

    std::vector<std::string> sections;
    for (const Simulation::StandardCategory& category : Simulation::StandardCategories())
        sections.push_back(std::to_string(category.number) + ". " + category.name);
    DG::PopUp sectionPopUp(*this, SectionPopUp);
    SetPopUpRows(sectionPopUp, sections);

    DG::PopUp screens(*this, ScreensPopUp);
    SetPopUpRows(screens, {AutomaticWithoutScreens, "Não há telas", "Telas classes I e II - luminância até 1000 cd/m²",
                           "Telas classe III - luminância até 200 cd/m²"});

    DG::SingleSelListBox list(*this, ZoneList);
    list.SetTabFieldCount(4);
    list.SetTabFieldProperties(1, 0, 190, DG::SingleSelListBox::Left, DG::SingleSelListBox::EndTruncate, false);
    list.SetTabFieldProperties(2, 190, 500, DG::SingleSelListBox::Left, DG::SingleSelListBox::EndTruncate, false);
    list.SetTabFieldProperties(3, 500, 575, DG::SingleSelListBox::Right, DG::SingleSelListBox::NoTruncate, false);
    list.SetTabFieldProperties(4, 575, 650, DG::SingleSelListBox::Right, DG::SingleSelListBox::NoTruncate, false);
    list.SetHeaderItemText(1, Text("Zona"));
    list.SetHeaderItemText(2, Text("Atividade"));
    list.SetHeaderItemText(3, Text("Em mín."));
    list.SetHeaderItemText(4, Text("U0 mín."));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        list.AppendItem();
        RefreshZoneRow(i);
    }
    if (!entries.empty())
        list.SelectItem(1);
    ShowSelectedZone();
}

ZoneRequirementDialog::~ZoneRequirementDialog() {
    UnbindDialog(*this);
}

std::string ZoneRequirementDialog::ZoneListText(const Simulation::ZoneTaskEntry& entry) {
    const Simulation::StandardActivity* row = RowOf(entry.task.activity);
    if (!row)
        return "(não verificar)";
    std::string text = std::to_string(row->tableNumber) + ". " + row->task;
    if (entry.suggestedByName)
        text += " (sugerida pelo nome)";
    return text;
}

void ZoneRequirementDialog::RefreshZoneRow(std::size_t index) {
    const Simulation::ZoneTaskEntry& entry = entries[index];
    DG::SingleSelListBox list(*this, ZoneList);
    const std::int16_t row = std::int16_t(index + 1);
    const bool none = entry.task.activity.empty();
    list.SetTabItemText(row, 1, Text(entry.zoneName));
    list.SetTabItemText(row, 2, Text(ZoneListText(entry)));
    list.SetTabItemText(row, 3, Text(none ? "-" : FormatFixed(entry.task.requiredEm, 0) + " lx"));
    list.SetTabItemText(row, 4, Text(none ? "-" : FormatFixedComma(entry.task.requiredU0, 2)));
}

void ZoneRequirementDialog::FillActivityPopup(std::int32_t category) {
    currentCategory = category;
    activityRows.clear();
    std::vector<std::string> rows{NoActivityText};
    for (const Simulation::StandardActivity& activity : Simulation::StandardActivityTable()) {
        if (activity.tableNumber != category)
            continue;
        activityRows.push_back(&activity);
        rows.push_back(std::string(activity.task) + "  (" + FormatFixed(activity.requiredEm, 0) + " lx)");
    }
    DG::PopUp popUp(*this, ActivityPopUp);
    SetPopUpRows(popUp, rows);
    popUp.SelectItem(1);
    const auto& categories = Simulation::StandardCategories();
    std::int16_t selected = 0;
    for (std::size_t i = 0; i < categories.size(); ++i)
        if (categories[i].number == category)
            selected = std::int16_t(i + 1);
    DG::PopUp(*this, SectionPopUp).SelectItem(selected);
}

int ZoneRequirementDialog::SelectedZoneIndex() const {
    std::int16_t row = DG::SingleSelListBox(*this, ZoneList).GetSelectedItem();
    if (row < 1 || std::size_t(row) > entries.size())
        return -1;
    return row - 1;
}

void ZoneRequirementDialog::ShowSelectedZone() {
    const int index = SelectedZoneIndex();
    const bool selected = index >= 0;
    const bool withActivity = selected && !entries[std::size_t(index)].task.activity.empty();
    for (std::int16_t item : {SectionLabel, SectionPopUp, ActivityLabel, ActivityPopUp, UseForAllButton})
        DG::Item(*this, item).SetStatus(selected);
    for (std::int16_t item : {EmLabel, EmEdit, U0Label, U0Edit, ScreensLabel, ScreensPopUp})
        DG::Item(*this, item).SetStatus(withActivity);
    if (!selected) {
        DG::StaticText(*this, TableValues).SetText(GS::UniString());
        return;
    }
    const Simulation::ZoneTaskEntry& entry = entries[std::size_t(index)];
    const Simulation::StandardActivity* row = RowOf(entry.task.activity);
    std::int32_t category = row ? row->tableNumber : currentCategory;
    if (category == 0 && !Simulation::StandardCategories().empty())
        category = Simulation::StandardCategories().front().number;
    FillActivityPopup(category);
    std::int16_t activityItem = 1;
    for (std::size_t i = 0; i < activityRows.size(); ++i)
        if (activityRows[i] == row)
            activityItem = std::int16_t(i + 2);
    DG::PopUp(*this, ActivityPopUp).SelectItem(activityItem);
    DG::RealEdit(*this, EmEdit).SetValue(entry.task.requiredEm);
    DG::RealEdit(*this, U0Edit).SetValue(entry.task.requiredU0);

    Simulation::ZoneTask automatic = entry.task;
    automatic.screenClass = -1;
    DG::PopUp screens(*this, ScreensPopUp);
    screens.SetItemText(
        1, Text(Simulation::EffectiveScreenClass(automatic) == 1 ? AutomaticWithScreens : AutomaticWithoutScreens));
    screens.SelectItem(ItemOfScreenClass(entry.task.screenClass));
    DescribeActivity(entry.task.activity);
}

void ZoneRequirementDialog::DescribeActivity(const std::string& activity) {
    const Simulation::StandardActivity* row = RowOf(activity);
    if (!row) {
        DG::StaticText(*this, TableValues).SetText(GS::UniString());
        return;
    }
    std::string text = "Tabela da norma: Em " + std::to_string(static_cast<long long>(row->requiredEm)) + " lx";
    text += row->ugrLimit < 1 ? std::string(", UGRL -") : ", UGRL " + std::to_string(row->ugrLimit);
    text += ", Ra " + std::to_string(row->requiredRa);
    if (row->note && *row->note)
        text += std::string(".  Observações: ") + row->note;
    DG::StaticText(*this, TableValues).SetText(Text(text));
}

void ZoneRequirementDialog::PanelOpened(const DG::PanelOpenEvent&) {
    SetTitle(Text("Solvane: verificação pela NBR ISO/CIE 8995-1 / ISO/CIE 8995-1"));
}

void ZoneRequirementDialog::ListBoxSelectionChanged(const DG::ListBoxSelectionEvent&) {
    ShowSelectedZone();
}

void ZoneRequirementDialog::PopUpChanged(const DG::PopUpChangeEvent& event) {
    const std::int16_t source = event.GetSource()->GetId();
    const int index = SelectedZoneIndex();
    if (source == EditionPopUp) {
        standard = DG::PopUp(*this, EditionPopUp).GetSelectedItem() == 2 ? Simulation::ReferenceStandard::Iso
                                                                         : Simulation::ReferenceStandard::Nbr;
    } else if (source == SectionPopUp) {
        const auto& categories = Simulation::StandardCategories();
        std::int16_t item = DG::PopUp(*this, SectionPopUp).GetSelectedItem();
        if (item >= 1 && std::size_t(item) <= categories.size())
            FillActivityPopup(categories[std::size_t(item - 1)].number);
        DG::PopUp activities(*this, ActivityPopUp);
        activities.SelectItem(1);
        if (index >= 0) {
            const Simulation::StandardActivity* row = RowOf(entries[std::size_t(index)].task.activity);
            for (std::size_t i = 0; i < activityRows.size(); ++i)
                if (activityRows[i] == row)
                    activities.SelectItem(std::int16_t(i + 2));
        }
    } else if (source == ScreensPopUp && index >= 0) {
        Simulation::ZoneTaskEntry& entry = entries[std::size_t(index)];
        entry.task.screenClass = ScreenClassOfItem(DG::PopUp(*this, ScreensPopUp).GetSelectedItem());
        entry.suggestedByName = false;
    } else if (source == ActivityPopUp && index >= 0) {
        Simulation::ZoneTaskEntry& entry = entries[std::size_t(index)];
        std::int16_t item = DG::PopUp(*this, ActivityPopUp).GetSelectedItem();
        std::string key;
        if (item >= 2 && std::size_t(item - 2) < activityRows.size())
            key = activityRows[std::size_t(item - 2)]->sectionId;
        if (key == entry.task.activity && !entry.suggestedByName)
            return;
        entry.task = Simulation::MakeZoneTask(key);
        entry.suggestedByName = false;
        RefreshZoneRow(std::size_t(index));
        ShowSelectedZone();
    }
}

void ZoneRequirementDialog::RealEditChanged(const DG::RealEditChangeEvent& event) {
    const int index = SelectedZoneIndex();
    if (index < 0 || entries[std::size_t(index)].task.activity.empty())
        return;
    Simulation::ZoneTaskEntry& entry = entries[std::size_t(index)];
    const std::int16_t source = event.GetSource()->GetId();
    if (source == EmEdit)
        entry.task.requiredEm = DG::RealEdit(*this, EmEdit).GetValue();
    else if (source == U0Edit)
        entry.task.requiredU0 = DG::RealEdit(*this, U0Edit).GetValue();
    else
        return;
    entry.suggestedByName = false;
    RefreshZoneRow(std::size_t(index));
}

void ZoneRequirementDialog::ButtonClicked(const DG::ButtonClickEvent& event) {
    switch (event.GetSource()->GetId()) {
    case ContinueButton:
        PostCloseRequest(Accept);
        break;
    case CancelButton:
        PostCloseRequest(Cancel);
        break;
    case UseForAllButton: {
        const int index = SelectedZoneIndex();
        if (index < 0)
            return;
        const Simulation::ZoneTask chosen = entries[std::size_t(index)].task;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            entries[i].task.activity = chosen.activity;
            entries[i].task.requiredEm = chosen.requiredEm;
            entries[i].task.requiredU0 = chosen.requiredU0;
            entries[i].task.screenClass = chosen.screenClass;
            entries[i].suggestedByName = false;
            RefreshZoneRow(i);
        }
        break;
    }
    default:
        break;
    }
}

} // namespace Kandelor::Commands
