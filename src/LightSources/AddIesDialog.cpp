#include "LightSources/AddIesDialog.hpp"

#include "AddOn/AddOnMain.hpp"
#include "AddOn/TextFormat.hpp"
#include "LibraryParts/BodyMesh.hpp"
#include "Photometry/Identification.hpp"
#include "Photometry/Utf8Text.hpp"

#include "api/Resources.hpp"

#include <cmath>

namespace Kandelor::Commands {

namespace {

// Shared by every use of the dialog until the host quits; written only when the user presses "Criar".
struct RememberedPlacement {
    double maintenanceFactor = 0.8;
    double c0Rotation = 0.0;
    double tiltAngle = 0.0;
    double tiltDirection = 0.0;
};
RememberedPlacement& Remembered() {
    static RememberedPlacement values;
    return values;
}

std::string DashWhenEmpty(const std::string& text) {
    return text.empty() ? std::string("-") : text;
}

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::string FluxLineText(const Photometry::IesPhotometry& photometry) {
    const double flux = Photometry::TotalLuminousFlux(photometry);
    std::string text;
    if (flux < 0)
        text = "Fluxo: nao calculado (fotometria tipo A/B)";
    else
        text = "Fluxo (da tabela): " + FormatFixed(flux, 0) +
               " lm     Pico: " + FormatFixed(Photometry::PeakIntensity(photometry), 0) + " cd";
    if (photometry.inputWatts > 0) {
        text += "     Potencia: " + FormatFixed(photometry.inputWatts, 1) + " W";
        if (flux > 0)
            text += "     Eficacia: " + FormatFixed(flux / photometry.inputWatts, 0) + " lm/W";
    }
    return text;
}

std::string TableLineText(const Photometry::IesPhotometry& photometry, std::size_t warningCount) {
    const double toMillimetres = Photometry::UnitsToMetres(photometry.unitsType) * 1000.0;
    std::string text = "Tabela: " + std::to_string(photometry.verticalAngles.size()) + " x " +
                       std::to_string(photometry.horizontalAngles.size()) + " angulos     Abertura declarada: " +
                       FormatFixed(std::fabs(photometry.length) * toMillimetres, 0) + " x " +
                       FormatFixed(std::fabs(photometry.width) * toMillimetres, 0) + " x " +
                       FormatFixed(std::fabs(photometry.height) * toMillimetres, 0) + " mm";
    if (photometry.width < 0 || photometry.length < 0)
        text += " (redonda)";
    if (warningCount > 0)
        text += "     Avisos: " + std::to_string(warningCount);
    return text;
}

} // namespace

AddIesDialog::AddIesDialog(const GS::UniString& sourceObjectName, const GS::UniString& iesFileName,
                           const Photometry::IesPhotometry& photometryIn, const std::vector<std::string>& iesWarnings,
                           const GS::UniString& defaultName, const PreviewMesh& previewIn)
    : DG::ModalDialog(HostGetOwnResourceModule(), ResourceId), photometry(photometryIn), preview(previewIn),
      defaultPartName(defaultName), objectLine(*this, ObjectLine), fileLine(*this, FileLine),
      keywordLine(*this, KeywordLine), fluxLine(*this, FluxLine), tableLine(*this, TableLine),
      hintText(*this, HintText), legendText(*this, LegendText), catalogLabel(*this, CatalogLabel),
      descriptionLabel(*this, DescriptionLabel),
      lampLabel(*this, LampLabel), captions{DG::StaticText(*this, FrontCaption), DG::StaticText(*this, SideCaption),
                                            DG::StaticText(*this, PlanCaption)},
      previews{DG::UserItem(*this, FrontPreview), DG::UserItem(*this, SidePreview), DG::UserItem(*this, PlanPreview)},
      partNameEdit(*this, PartNameEdit), manufacturerEdit(*this, ManufacturerEdit), catalogEdit(*this, CatalogEdit),
      descriptionEdit(*this, DescriptionEdit), lampEdit(*this, LampEdit), maintenanceEdit(*this, MaintenanceEdit),
      centreXEdit(*this, CentreXEdit), centreYEdit(*this, CentreYEdit), centreZEdit(*this, CentreZEdit),
      c0Edit(*this, C0Edit), tiltEdit(*this, TiltEdit), tiltDirectionEdit(*this, TiltDirectionEdit),
      flangeEdit(*this, FlangeEdit), colourRenderingEdit(*this, ColourRenderingEdit), baseButton(*this, BaseButton),
      centreButton(*this, CentreButton), topButton(*this, TopButton), createButton(*this, CreateButton),
      cancelButton(*this, CancelButton) {
    hasGeometry = !preview.mesh.triangles.empty();
    if (hasGeometry)
        objectBounds = Archicad::MeshBounds(preview.mesh);
    settings.iesFileName = iesFileName.ToCStr(GS::CC_UTF8);

    ApplyDarkModeHeaderIcon(*this);
    AttachToAllItems(*this);
    Attach(static_cast<DG::PanelObserver&>(*this));

    objectLine.SetText(GS::UniString("Objeto de origem: ") + sourceObjectName);
    fileLine.SetText(GS::UniString("Arquivo IES: ") + iesFileName);
    keywordLine.SetText(ToUniString(
        "No arquivo: fabricante " +
        DashWhenEmpty(Photometry::ToValidUtf8(Photometry::KeywordValue(photometry, "MANUFAC"))) + "     catálogo " +
        DashWhenEmpty(Photometry::ToValidUtf8(Photometry::KeywordValue(photometry, "LUMCAT")))));

    const Photometry::LuminaireIdentification identification = Photometry::IdentificationFromKeywords(photometry);
    manufacturerEdit.SetText(ToUniString(identification.manufacturer));
    catalogEdit.SetText(ToUniString(identification.catalogCode));
    descriptionEdit.SetText(ToUniString(identification.description));
    lampEdit.SetText(ToUniString(identification.lamp));
    catalogLabel.SetText(GS::UniString("Código de catálogo:", GS::CC_UTF8));
    descriptionLabel.SetText(GS::UniString("Nome da luminária:", GS::CC_UTF8));
    lampLabel.SetText(GS::UniString("Lâmpada:", GS::CC_UTF8));
    colourRenderingEdit.SetValue(Photometry::ColourRenderingFromKeywords(photometry));

    fluxLine.SetText(ToUniString(FluxLineText(photometry)));
    tableLine.SetText(ToUniString(TableLineText(photometry, iesWarnings.size())));

    partNameEdit.SetText(defaultPartName);
    const RememberedPlacement& remembered = Remembered();
    maintenanceEdit.SetValue(remembered.maintenanceFactor);
    c0Edit.SetValue(remembered.c0Rotation);
    tiltEdit.SetValue(remembered.tiltAngle);
    tiltDirectionEdit.SetValue(remembered.tiltDirection);
    settings.c0Rotation = c0Edit.GetValue();
    settings.tiltAngle = tiltEdit.GetValue();
    settings.tiltDirection = tiltDirectionEdit.GetValue();

    if (hasGeometry)
        SetPhotometricCentre((objectBounds.minX + objectBounds.maxX) / 2, (objectBounds.minY + objectBounds.maxY) / 2,
                             objectBounds.minZ);
    else
        SetPhotometricCentre(0.0, 0.0, 0.0);

    for (DG::Button* button : {&baseButton, &centreButton, &topButton})
        button->SetStatus(hasGeometry);

    for (std::int32_t index = 0; index < 3; ++index)
        UpdatePreviewCaption(index);

    legendText.SetText(ToUniString(
        "Vermelho: curva IES (na planta, a " + FormatFixed(Photometry::BeamHalfAngle(photometry), 0) +
        " graus do eixo)\nAzul: abertura declarada no IES\nVerde: centro e eixo do facho\nLaranja: direcao do C0 "
        "(planta)\nMarrom: face do forro\n\nRoda do mouse: zoom no cursor. Arrastar: mover.\nDuplo clique: "
        "enquadrar tudo. O titulo mostra\na escala e a posicao do cursor (cm).\n\nInclinacao: para luminarias "
        "orientaveis; a direcao e medida em planta a partir do eixo X do objeto."));

    hintText.SetText(hasGeometry
                         ? GS::UniString("O centro fotometrico e o centro da abertura luminosa. Ajuste ate o "
                                         "retangulo azul ficar sobre a face de onde a luz sai (num embutido, a face "
                                         "de baixo).")
                         : GS::UniString("Geometria do objeto nao lida - a previa mostra so a fotometria. O centro "
                                         "e medido a partir da origem do objeto."));
}

AddIesDialog::~AddIesDialog() {
    Detach(static_cast<DG::PanelObserver&>(*this));
    DetachFromAllItems(*this);
}

void AddIesDialog::ForgetRememberedValues() {
    Remembered() = RememberedPlacement{};
}

GS::UniString AddIesDialog::ToUniString(const std::string& text) {
    return GS::UniString(Photometry::ToValidUtf8(text), GS::CC_UTF8);
}

void AddIesDialog::PanelOpened(const DG::PanelOpenEvent&) {
    SetTitle("Adicionar fotometria IES");
}

void AddIesDialog::SetPhotometricCentre(double x, double y, double z) {
    centreXEdit.SetValue(x * 100.0);
    centreYEdit.SetValue(y * 100.0);
    centreZEdit.SetValue(z * 100.0);
    ReadPlacementEdits();
}

void AddIesDialog::ReadPlacementEdits() {
    settings.centerX = centreXEdit.GetValue() / 100.0;
    settings.centerY = centreYEdit.GetValue() / 100.0;
    settings.centerZ = centreZEdit.GetValue() / 100.0;
    settings.c0Rotation = c0Edit.GetValue();
    settings.tiltAngle = tiltEdit.GetValue();
    settings.tiltDirection = tiltDirectionEdit.GetValue();
    settings.flangeDepth = flangeEdit.GetValue() / 100.0;
    RedrawAllPreviews();
}

void AddIesDialog::RealEditChanged(const DG::RealEditChangeEvent& event) {
    switch (event.GetSource()->GetId()) {
    case CentreXEdit:
    case CentreYEdit:
    case CentreZEdit:
    case C0Edit:
    case TiltEdit:
    case TiltDirectionEdit:
    case FlangeEdit:
        ReadPlacementEdits();
        break;
    default:
        break;
    }
}

void AddIesDialog::ButtonClicked(const DG::ButtonClickEvent& event) {
    const double cx = (objectBounds.minX + objectBounds.maxX) / 2;
    const double cy = (objectBounds.minY + objectBounds.maxY) / 2;
    switch (event.GetSource()->GetId()) {
    case CancelButton:
        PostCloseRequest(Cancel);
        break;
    case BaseButton:
        SetPhotometricCentre(cx, cy, objectBounds.minZ);
        break;
    case CentreButton:
        SetPhotometricCentre(cx, cy, (objectBounds.minZ + objectBounds.maxZ) / 2);
        break;
    case TopButton:
        SetPhotometricCentre(cx, cy, objectBounds.maxZ);
        break;
    case CreateButton: {
        const std::string typed = Trimmed(partNameEdit.GetText().ToCStr(GS::CC_UTF8));
        partName = typed.empty() ? defaultPartName : GS::UniString(typed, GS::CC_UTF8);
        ReadPlacementEdits();
        settings.maintenanceFactor = maintenanceEdit.GetValue();
        Photometry::LuminaireIdentification identification;
        identification.manufacturer = manufacturerEdit.GetText().ToCStr(GS::CC_UTF8);
        identification.catalogCode = catalogEdit.GetText().ToCStr(GS::CC_UTF8);
        identification.description = descriptionEdit.GetText().ToCStr(GS::CC_UTF8);
        identification.lamp = lampEdit.GetText().ToCStr(GS::CC_UTF8);
        identification.colourRendering = colourRenderingEdit.GetValue();
        Photometry::ApplyIdentification(identification, photometry);
        Remembered() = {settings.maintenanceFactor, settings.c0Rotation, settings.tiltAngle, settings.tiltDirection};
        PostCloseRequest(Accept);
        break;
    }
    default:
        break;
    }
}

} // namespace Kandelor::Commands
