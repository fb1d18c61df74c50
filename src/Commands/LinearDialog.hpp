#pragma once
// The dialog of the LED-strip command: what was selected and how the IES file is laid along the paths; asks how
// the strip is mounted, its base height, the drawn profile, the maintenance factor and the identification texts.

#include "Photometry/LuminaireRecords.hpp"

#include "api/DG.hpp"
#include "api/GSUniString.hpp"

#include <cstdint>
#include <string>

namespace Kandelor::Commands {

struct LinearSettings {
    std::int32_t mounting = 0; // 0 recessed, 1 cove, 2 side, 3 pendant
    double tilt = 90.0;        // degrees from the vertical, side mounting
    bool lightLeft = true;     // side mounting
    double profileWidth = 0.02;
    double profileHeight = 0.01;
    double baseHeight = 2.7; // above the path's storey
    double cable = 0.5;      // pendant
    double maintenanceFactor = 0.8;
    Photometry::LuminaireIdentification identification;
};

class LinearDialog : public DG::ModalDialog,
                     public DG::PanelObserver,
                     public DG::ButtonItemObserver,
                     public DG::PopUpObserver,
                     public DG::CompoundItemObserver {
public:
    static constexpr GSResID ResourceId = 32660;
    enum : std::int16_t {
        SummaryText = 1,
        MountingPopUp = 6,
        BaseHeightEdit = 8,
        TiltLabel = 9,
        TiltEdit = 10,
        SideLabel = 11,
        SidePopUp = 12,
        CableLabel = 13,
        CableEdit = 14,
        WidthEdit = 16,
        HeightEdit = 18,
        MaintenanceEdit = 20,
        NoteText = 21,
        CreateButton = 22,
        CancelButton = 23,
        ManufacturerEdit = 26,
        CodeLabel = 27,
        CodeEdit = 28,
        DescriptionLabel = 29,
        DescriptionEdit = 30,
        LampLabel = 31,
        LampEdit = 32,
    };

    LinearDialog(const GS::UniString& summary, const GS::UniString& note,
                 const Photometry::LuminaireIdentification& identification);
    ~LinearDialog() override;

    const LinearSettings& GetSettings() const { return settings; }
    // The remembered settings back at the record's defaults.
    static void ForgetRememberedSettings();

    void PanelOpened(const DG::PanelOpenEvent& event) override;
    void ButtonClicked(const DG::ButtonClickEvent& event) override;
    void PopUpChanged(const DG::PopUpChangeEvent& event) override;

private:
    std::int32_t SelectedMounting() const;
    void UpdateMountingControls();
    std::string ItemText(const DG::TextEdit& item) const;

    LinearSettings settings;
    DG::StaticText summaryText, noteText, tiltLabel, sideLabel, cableLabel, codeLabel, descriptionLabel, lampLabel;
    DG::PopUp mountingPopUp, sidePopUp;
    DG::RealEdit baseHeightEdit, tiltEdit, cableEdit, widthEdit, heightEdit, maintenanceEdit;
    DG::TextEdit manufacturerEdit, codeEdit, descriptionEdit, lampEdit;
    DG::Button createButton, cancelButton;
};

} // namespace Kandelor::Commands
