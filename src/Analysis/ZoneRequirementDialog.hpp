#pragma once
// The activity of each Zone before a plan calculation that checks the standard: section and task from the
// activity table, the required Em and U0, the screens, and the edition of the standard named in the results.

#include "Analysis/ZoneTasks.hpp"

#include "api/DG.hpp"

#include <memory>

#include <vector>

namespace Kandelor::Commands {

class ZoneRequirementDialog : public DG::ModalDialog,
                              public DG::PanelObserver,
                              public DG::ButtonItemObserver,
                              public DG::RealEditObserver,
                              public DG::ListBoxObserver,
                              public DG::PopUpObserver,
                              public DG::CompoundItemObserver {
public:
    static constexpr GSResID ResourceId = 32640;
    ZoneRequirementDialog(const std::vector<Simulation::ZoneTaskEntry>& entries,
                          Simulation::ReferenceStandard standard);
    ~ZoneRequirementDialog() override;

    // Read after Invoke returned true: same order and count as given.
    const std::vector<Simulation::ZoneTaskEntry>& Entries() const { return entries; }
    Simulation::ReferenceStandard Standard() const { return standard; }

    static std::string ZoneListText(const Simulation::ZoneTaskEntry& entry);

    void PanelOpened(const DG::PanelOpenEvent&) override;
    void ListBoxSelectionChanged(const DG::ListBoxSelectionEvent&) override;
    void PopUpChanged(const DG::PopUpChangeEvent& event) override;
    void RealEditChanged(const DG::RealEditChangeEvent& event) override;
    void ButtonClicked(const DG::ButtonClickEvent& event) override;

    void ItemWheelTrackEntered(const DG::ItemWheelTrackEvent&, bool*) override {}
    void ItemWheelTracked(const DG::ItemWheelTrackEvent&, bool*) override {}
    void ItemWheelTrackExited(const DG::ItemWheelTrackEvent&, bool*) override {}

private:
    std::vector<std::unique_ptr<DG::Item>> items;
    void RefreshZoneRow(std::size_t index);
    void FillActivityPopup(std::int32_t category);
    int SelectedZoneIndex() const;
    void ShowSelectedZone();
    void DescribeActivity(const std::string& activity);

    std::vector<Simulation::ZoneTaskEntry> entries;
    Simulation::ReferenceStandard standard;
    std::int32_t currentCategory = 0;
    std::vector<const Simulation::StandardActivity*> activityRows;
};

} // namespace Kandelor::Commands
