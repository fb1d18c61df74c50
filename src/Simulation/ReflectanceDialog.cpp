#include "Simulation/ReflectanceDialog.hpp"

#include "AddOn/AddOnMain.hpp"
#include "AddOn/DialogItems.hpp"
#include "AddOn/TextFormat.hpp"

#include "api/Resources.hpp"

#include <cmath>

namespace Kandelor::Commands {

namespace {

enum Item : std::int16_t {
    Header = 1,
    SurfaceList = 4,
    SurfaceName = 5,
    ReflectanceLabel = 6,
    ReflectanceEdit = 7,
    UseEstimateButton = 8,
    EstimateText = 9,
    GlassCheck = 11,
    FirstGlassItem = 12,
    TransmittanceEdit = 13,
    FrontEdit = 15,
    BackEdit = 17,
    LastGlassItem = 17,
    GlassHelp = 18,
    StoreCheck = 19,
    CalculateButton = 20,
    CancelButton = 21,
};

// A typed value must move by at least this much to count as a correction.
constexpr double kChangeThreshold = 0.0006;

GS::UniString Text(const std::string& utf8) {
    return GS::UniString(utf8, GS::CC_UTF8);
}

double OneDecimalPercent(double value) {
    return std::round(value * 1000.0) / 10.0;
}

std::string WholePercent(double value) {
    return FormatFixed(value * 100.0, 0);
}

} // namespace

std::string ReflectanceValueText(const Simulation::ReflectanceValues& values) {
    if (!values.glass)
        return WholePercent(values.reflectance) + " %";
    return "T " + WholePercent(values.transmittance) + " R " + WholePercent(values.frontReflectance) + "/" +
           WholePercent(values.backReflectance);
}

std::string ReflectanceOriginText(std::int32_t origin) {
    switch (origin) {
    case Simulation::OriginEstimated:
        return "estimada pela cor";
    case Simulation::OriginOrientation:
        return "padrao (orientacao)";
    case Simulation::OriginStored:
        return "corrigida antes";
    case Simulation::OriginCorrectedNow:
        return "corrigida agora";
    default:
        return "";
    }
}

ReflectanceDialog::ReflectanceDialog(const std::vector<Simulation::SurfaceReflectance>& given)
    : DG::ModalDialog(HostGetOwnResourceModule(), ResourceId), rows(given) {
    items = BindDialog(*this);

    DG::StaticText(*this, Header)
        .SetText(Text(std::to_string(rows.size()) +
                      " superficie(s) na cena. Selecione uma linha para corrigir a refletancia."));
    DG::StaticText(*this, GlassHelp)
        .SetText(
            Text("Vidro: valores LUMINOSOS do catalogo, incidencia normal - TL = Tvis = VT; RL = Rvis = VR. Nao use "
                 "Ts, g, FS nem SHGC (sao energeticos). RL interna: luz vinda do ambiente; externa: vinda de fora. "
                 "RL 8 % nos dois lados = vidro incolor (reflexao fisica do Radiance, cresce em angulo rasante)."));
    DG::SingleSelListBox list(*this, SurfaceList);
    list.SetTabFieldCount(5);
    list.SetTabFieldProperties(1, 0, 270, DG::SingleSelListBox::Left, DG::SingleSelListBox::EndTruncate);
    list.SetTabFieldProperties(2, 270, 345, DG::SingleSelListBox::Right, DG::SingleSelListBox::NoTruncate);
    list.SetTabFieldProperties(3, 345, 425, DG::SingleSelListBox::Right, DG::SingleSelListBox::NoTruncate);
    list.SetTabFieldProperties(4, 425, 495, DG::SingleSelListBox::Right, DG::SingleSelListBox::NoTruncate);
    list.SetTabFieldProperties(5, 495, 650, DG::SingleSelListBox::Left, DG::SingleSelListBox::EndTruncate);
    const char* headers[] = {"Superficie", "Area m2", "Estimada", "Usada", "Origem"};
    for (std::int16_t column = 1; column <= 5; ++column)
        list.SetHeaderItemText(column, Text(headers[column - 1]));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        list.AppendItem();
        FillRow(i);
    }
    DG::CheckBox(*this, StoreCheck).Check();
    if (!rows.empty())
        list.SelectItem(1);
    ShowSelection();
}

ReflectanceDialog::~ReflectanceDialog() {
    UnbindDialog(*this);
}

void ReflectanceDialog::FillRow(std::size_t index) {
    const Simulation::SurfaceReflectance& row = rows[index];
    DG::SingleSelListBox list(*this, SurfaceList);
    const std::int16_t line = std::int16_t(index + 1);
    list.SetTabItemText(line, 1, Text(row.name));
    list.SetTabItemText(line, 2, Text(FormatFixed(row.area, 2)));
    list.SetTabItemText(line, 3, Text(ReflectanceValueText(row.estimated)));
    list.SetTabItemText(line, 4, Text(ReflectanceValueText(row.used)));
    list.SetTabItemText(line, 5, Text(ReflectanceOriginText(row.origin)));
}

int ReflectanceDialog::SelectedRow() const {
    std::int16_t line = DG::SingleSelListBox(*this, SurfaceList).GetSelectedItem();
    if (line < 1 || std::size_t(line) > rows.size())
        return -1;
    return line - 1;
}

void ReflectanceDialog::ShowSelection() {
    const int index = SelectedRow();
    DG::Item(*this, UseEstimateButton).SetStatus(index >= 0);
    DG::Item(*this, GlassCheck).SetStatus(index >= 0);
    if (index < 0) {
        for (std::int16_t item : {ReflectanceLabel, ReflectanceEdit})
            DG::Item(*this, item).Disable();
        for (std::int16_t item = FirstGlassItem; item <= LastGlassItem; ++item)
            DG::Item(*this, item).Disable();
        DG::StaticText(*this, SurfaceName).SetText(GS::UniString());
        DG::StaticText(*this, EstimateText).SetText(GS::UniString());
        return;
    }
    const Simulation::SurfaceReflectance& row = rows[std::size_t(index)];
    DG::StaticText(*this, SurfaceName).SetText(Text(row.name));
    DG::RealEdit(*this, ReflectanceEdit).SetValue(OneDecimalPercent(row.used.reflectance));
    DG::RealEdit(*this, TransmittanceEdit)
        .SetValue(OneDecimalPercent(row.used.glass ? row.used.transmittance : row.estimated.transmittance));
    DG::RealEdit(*this, FrontEdit).SetValue(OneDecimalPercent(row.used.frontReflectance));
    DG::RealEdit(*this, BackEdit).SetValue(OneDecimalPercent(row.used.backReflectance));
    DG::CheckBox(*this, GlassCheck).SetState(row.used.glass);
    DG::Item(*this, ReflectanceLabel).SetStatus(!row.used.glass);
    DG::Item(*this, ReflectanceEdit).SetStatus(!row.used.glass);
    for (std::int16_t item = FirstGlassItem; item <= LastGlassItem; ++item)
        DG::Item(*this, item).SetStatus(row.used.glass);
    std::string estimate;
    if (row.colourKnown) {
        auto channel = [](double v) { return std::to_string(std::lround(v * 255.0)); };
        estimate = "Estimativa pela cor RGB " + channel(row.colour.red) + ", " + channel(row.colour.green) + ", " +
                   channel(row.colour.blue) + " (transparencia " + FormatFixed(row.colour.transparency * 100.0, 0) +
                   " %) -> refletancia " + FormatFixed(row.estimated.reflectance * 100.0, 0) + " %" +
                   (row.estimated.glass ? ", vidro" : "") +
                   ". A cor de uma Superficie e escolhida para o render, nao medida: confira com o fabricante quando "
                   "puder.";
    } else {
        estimate =
            "Faces sem Superficie no modelo 3D: valor padrao pela orientacao (piso 20 %, parede 50 %, teto 70 %).";
    }
    DG::StaticText(*this, EstimateText).SetText(Text(estimate));
}

void ReflectanceDialog::PanelOpened(const DG::PanelOpenEvent&) {
    SetTitle(Text("Solvane: refletancias das superficies"));
}

void ReflectanceDialog::ListBoxSelectionChanged(const DG::ListBoxSelectionEvent&) {
    ShowSelection();
}

void ReflectanceDialog::RealEditChanged(const DG::RealEditChangeEvent& event) {
    const int index = SelectedRow();
    if (index < 0)
        return;
    Simulation::SurfaceReflectance& row = rows[std::size_t(index)];
    const std::int16_t source = event.GetSource()->GetId();
    double* field = nullptr;
    if (source == ReflectanceEdit)
        field = &row.used.reflectance;
    else if (row.used.glass && source == TransmittanceEdit)
        field = &row.used.transmittance;
    else if (row.used.glass && source == FrontEdit)
        field = &row.used.frontReflectance;
    else if (row.used.glass && source == BackEdit)
        field = &row.used.backReflectance;
    if (field == nullptr)
        return;
    const double value = DG::RealEdit(*this, source).GetValue() / 100.0;
    if (std::fabs(value - *field) < kChangeThreshold)
        return;
    *field = value;
    row.origin = Simulation::OriginCorrectedNow;
    FillRow(std::size_t(index));
}

void ReflectanceDialog::CheckItemChanged(const DG::CheckItemChangeEvent& event) {
    if (event.GetSource()->GetId() != GlassCheck)
        return;
    const int index = SelectedRow();
    if (index < 0)
        return;
    Simulation::SurfaceReflectance& row = rows[std::size_t(index)];
    const bool glass = DG::CheckBox(*this, GlassCheck).IsChecked();
    if (glass == row.used.glass)
        return;
    row.used.glass = glass;
    if (glass) {
        if (row.used.transmittance <= 0.0)
            row.used.transmittance = row.estimated.glass ? row.estimated.transmittance : 0.8;
        if (!row.estimated.glass)
            row.used.frontReflectance = row.used.backReflectance = 0.08;
    }
    row.origin = Simulation::OriginCorrectedNow;
    FillRow(std::size_t(index));
    ShowSelection();
}

void ReflectanceDialog::ButtonClicked(const DG::ButtonClickEvent& event) {
    switch (event.GetSource()->GetId()) {
    case UseEstimateButton:
        if (int index = SelectedRow(); index >= 0) {
            Simulation::UseEstimatedReflectance(rows[std::size_t(index)]);
            FillRow(std::size_t(index));
            ShowSelection();
        }
        break;
    case CalculateButton:
        storeCorrections = DG::CheckBox(*this, StoreCheck).IsChecked();
        PostCloseRequest(Accept);
        break;
    case CancelButton:
        PostCloseRequest(Cancel);
        break;
    default:
        break;
    }
}

} // namespace Kandelor::Commands
