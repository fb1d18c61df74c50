#pragma once
// The placement dialog of an IES file on an object: the user reviews the file against the object's body, names the
// new library part, corrects the identification and places the photometry (centre, C0 rotation, tilt, flange
// depth, maintenance factor), with three previews (front, side, plan). It changes nothing in the project.

#include "LibraryParts/MeshTypes.hpp"
#include "LibraryParts/PreviewRenderer.hpp"
#include "LibraryParts/SurfaceTexture.hpp"
#include "Photometry/IesPhotometry.hpp"
#include "Photometry/LuminaireRecords.hpp"
#include "Photometry/Orientation.hpp"

#include "api/DG.hpp"
#include "api/GSUniString.hpp"
#include "api/NewDisplay.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Kandelor::Commands {

// The object's body handed to the dialog, in the object's own frame (metres).
struct PreviewMesh {
    Archicad::TriangleMesh mesh; // empty when the body was not read
    std::map<std::int32_t, Archicad::PreviewColour> surfaceColours;
    std::map<std::int32_t, Archicad::SurfaceTexture> surfaceTextures;
};

class AddIesDialog : public DG::ModalDialog,
                     public DG::PanelObserver,
                     public DG::ButtonItemObserver,
                     public DG::RealEditObserver,
                     public DG::UserItemObserver,
                     public DG::CompoundItemObserver {
public:
    static constexpr GSResID ResourceId = 32600;
    // Items the code addresses.
    enum : std::int16_t {
        ObjectLine = 5,
        FileLine = 6,
        KeywordLine = 7,
        FluxLine = 8,
        TableLine = 9,
        PartNameEdit = 11,
        MaintenanceEdit = 13,
        CentreXEdit = 15,
        CentreYEdit = 16,
        CentreZEdit = 17,
        BaseButton = 18,
        CentreButton = 19,
        TopButton = 20,
        C0Edit = 22,
        TiltEdit = 24,
        TiltDirectionEdit = 26,
        HintText = 27,
        FrontCaption = 28,
        FrontPreview = 29,
        SideCaption = 30,
        SidePreview = 31,
        PlanCaption = 32,
        PlanPreview = 33,
        LegendText = 34,
        CreateButton = 35,
        CancelButton = 36,
        ManufacturerEdit = 39,
        CatalogLabel = 40,
        CatalogEdit = 41,
        DescriptionLabel = 42,
        DescriptionEdit = 43,
        LampLabel = 44,
        LampEdit = 45,
        FlangeEdit = 47,
        ColourRenderingEdit = 50,
    };

    // Pixel layout of a preview item.
    static constexpr double PreviewWidth = 320.0, PreviewHeight = 210.0;
    static constexpr double PreviewCentreX = 160.0, PreviewCentreY = 105.0;
    static constexpr double ScaleBarY = 200.0;

    struct PreviewViewState {
        double zoom = 1.0;
        double panX = 0.0, panY = 0.0;
        bool projectionValid = false;
        double originX = 0.0, originY = 0.0; // item pixels of the object origin
        double axisUX = 0.0, axisUY = 0.0;   // pixels of one metre along the horizontal axis
        double axisVX = 0.0, axisVY = 0.0;   // pixels of one metre along the vertical axis
        double barStep = 0.0;                // metres; 0 when no bar was drawn
        bool pointerInside = false;
        double pointerX = 0.0, pointerY = 0.0;
        GS::UniString caption;
    };

    AddIesDialog(const GS::UniString& sourceObjectName, const GS::UniString& iesFileName,
                 const Photometry::IesPhotometry& photometry, const std::vector<std::string>& iesWarnings,
                 const GS::UniString& defaultPartName, const PreviewMesh& preview);
    ~AddIesDialog() override;

    const Photometry::IesPhotometry& GetPhotometry() const { return photometry; }
    const Photometry::LuminaireSettings& GetSettings() const { return settings; }
    const GS::UniString& GetPartName() const { return partName; }
    const PreviewViewState& ViewState(std::int32_t index) const { return viewStates[std::size_t(index)]; }

    // Pure helpers of the previews.
    static double GridStep(double pixelsPerMetre);
    static GS::UniString LengthLabel(double metres, bool centimetres);
    static std::int32_t PreviewIndexOf(std::int16_t item);
    static void ExtendBounds(Archicad::Box3D& box, const Photometry::Vector3& point);
    // The remembered maintenance factor, C0 rotation, tilt and tilt direction back at their starting values.
    static void ForgetRememberedValues();

    void PanelOpened(const DG::PanelOpenEvent& event) override;
    void ButtonClicked(const DG::ButtonClickEvent& event) override;
    void RealEditChanged(const DG::RealEditChangeEvent& event) override;
    void ItemWheelTrackEntered(const DG::ItemWheelTrackEvent& event, bool* processed) override;
    void ItemWheelTracked(const DG::ItemWheelTrackEvent& event, bool* processed) override;
    void ItemWheelTrackExited(const DG::ItemWheelTrackEvent& event, bool* processed) override;
    void UserItemMouseDown(const DG::UserItemMouseDownEvent& event, bool* processed) override;
    void UserItemDoubleClicked(const DG::UserItemDoubleClickEvent& event, bool* processed) override;
    void UserItemMouseUp(const DG::UserItemMouseUpEvent& event, bool* processed) override;
    void UserItemMouseMoved(const DG::UserItemMouseMoveEvent& event, bool* processed) override;
    void UserItemMouseExited(const DG::UserItemMouseExitEvent& event) override;
    void UserItemUpdate(const DG::UserItemUpdateEvent& event) override;

private:
    struct Projection {
        Archicad::Box3D fitBox;
        Archicad::PreviewView view;
    };

    void ReadPlacementEdits();
    void SetPhotometricCentre(double x, double y, double z);
    void DrawPreview(const DG::UserItemUpdateEvent& event, std::int32_t index);
    static void DrawPreviewLines(NewDisplay::UserItemUpdateNativeContext& context, const Projection& projection,
                                 const std::vector<Photometry::Polyline3>& lines, NewDisplay::Color colour,
                                 double width);
    void RedrawPreview(std::int32_t index);
    void RedrawAllPreviews();
    void UpdatePreviewCaption(std::int32_t index);
    static GS::UniString ToUniString(const std::string& text);

    Photometry::IesPhotometry photometry;
    PreviewMesh preview;
    Archicad::Box3D objectBounds;
    bool hasGeometry = false;
    Photometry::LuminaireSettings settings;
    GS::UniString partName;
    GS::UniString defaultPartName;

    DG::StaticText objectLine, fileLine, keywordLine, fluxLine, tableLine, hintText, legendText;
    DG::StaticText catalogLabel, descriptionLabel, lampLabel;
    std::array<DG::StaticText, 3> captions;
    std::array<DG::UserItem, 3> previews;
    DG::TextEdit partNameEdit, manufacturerEdit, catalogEdit, descriptionEdit, lampEdit;
    DG::RealEdit maintenanceEdit, centreXEdit, centreYEdit, centreZEdit, c0Edit, tiltEdit, tiltDirectionEdit,
        flangeEdit, colourRenderingEdit;
    DG::Button baseButton, centreButton, topButton, createButton, cancelButton;

    std::array<PreviewViewState, 3> viewStates;
    std::int32_t dragPreview = -1;
    std::int16_t dragX = 0, dragY = 0;
};

} // namespace Kandelor::Commands
