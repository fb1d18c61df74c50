#pragma once
// The calculation dialog of the three calculation commands (plan, vertical section plane, interior-elevation
// walls): the grid, the simulation and verification switches and what is drawn.

#include "Commands/CalculationSettings.hpp"

#include "api/DG.hpp"

#include <memory>
#include <vector>

namespace Kandelor::Commands {

class CalculationDialog : public DG::ModalDialog,
                          public DG::PanelObserver,
                          public DG::ButtonItemObserver,
                          public DG::CheckItemObserver,
                          public DG::CompoundItemObserver {
public:
    static constexpr GSResID ResourceId = 32620;
    // Plan mode: both flags false; the section-plane command sets sectionMode, the walls command both.
    CalculationDialog(const GS::UniString& header, bool sectionMode, bool wallsMode);
    ~CalculationDialog() override;

    // The accepted settings, read after Invoke returned true.
    const CalculationSettings& Settings() const { return settings; }

    void PanelOpened(const DG::PanelOpenEvent&) override;
    void ButtonClicked(const DG::ButtonClickEvent& event) override;
    void CheckItemChanged(const DG::CheckItemChangeEvent&) override;

private:
    std::vector<std::unique_ptr<DG::Item>> items;
    bool PlanMode() const { return !notPlan; }
    void UpdateControls();
    void AcceptIfValid();

    bool notPlan = false;
    bool walls = false;
    CalculationSettings settings;
};

} // namespace Kandelor::Commands
