#pragma once
// The engine settings dialog: a ready-made profile, or the Radiance values by hand, with a time estimate from the
// last calculation and warnings about costly or coarse values.

#include "Simulation/EngineSettings.hpp"

#include "api/DG.hpp"

#include <memory>
#include <vector>

namespace Kandelor::Commands {

class EngineDialog : public DG::ModalDialog,
                     public DG::PanelObserver,
                     public DG::ButtonItemObserver,
                     public DG::RealEditObserver,
                     public DG::PopUpObserver,
                     public DG::CheckItemObserver,
                     public DG::CompoundItemObserver {
public:
    static constexpr GSResID ResourceId = 32650;
    explicit EngineDialog(const Simulation::EngineSettings& settings);
    ~EngineDialog() override;

    const Simulation::EngineSettings& Settings() const { return settings; }

    void PanelOpened(const DG::PanelOpenEvent&) override;
    void ButtonClicked(const DG::ButtonClickEvent& event) override;
    void RealEditChanged(const DG::RealEditChangeEvent& event) override;
    void PopUpChanged(const DG::PopUpChangeEvent& event) override;
    void CheckItemChanged(const DG::CheckItemChangeEvent& event) override;

    // Wheel tracking is claimed by two observer interfaces; the dialog takes neither.
    void ItemWheelTrackEntered(const DG::ItemWheelTrackEvent&, bool*) override {}
    void ItemWheelTracked(const DG::ItemWheelTrackEvent&, bool*) override {}
    void ItemWheelTrackExited(const DG::ItemWheelTrackEvent&, bool*) override {}

private:
    std::vector<std::unique_ptr<DG::Item>> items;
    void UpdateControls();
    void ReadEdits();
    void ShowAdvanced(bool show);

    Simulation::EngineSettings settings;
    int lastProfile = Simulation::Design;
    bool updating = false;
};

// The engine settings command (also the calculation dialog's "Motor de simulacao..." button): stores the settings
// when the dialog is accepted; cancel changes nothing.
void EditEngineSettings();

} // namespace Kandelor::Commands
