#pragma once
// The review of the scene's surface reflectances before a calculation: the estimate, the value used and where it
// comes from, per surface; opaque surfaces get a reflectance, glass a transmittance and two reflectances.

#include "Simulation/SurfaceReflectance.hpp"

#include "api/DG.hpp"

#include <memory>
#include <vector>

namespace Kandelor::Commands {

class ReflectanceDialog : public DG::ModalDialog,
                          public DG::PanelObserver,
                          public DG::ButtonItemObserver,
                          public DG::RealEditObserver,
                          public DG::ListBoxObserver,
                          public DG::CheckItemObserver,
                          public DG::CompoundItemObserver {
public:
    static constexpr GSResID ResourceId = 32630;
    explicit ReflectanceDialog(const std::vector<Simulation::SurfaceReflectance>& rows);
    ~ReflectanceDialog() override;

    // Read after Invoke returned true.
    const std::vector<Simulation::SurfaceReflectance>& Rows() const { return rows; }
    bool StoreCorrections() const { return storeCorrections; }

    void PanelOpened(const DG::PanelOpenEvent&) override;
    void ButtonClicked(const DG::ButtonClickEvent& event) override;
    void RealEditChanged(const DG::RealEditChangeEvent& event) override;
    void ListBoxSelectionChanged(const DG::ListBoxSelectionEvent&) override;
    void CheckItemChanged(const DG::CheckItemChangeEvent& event) override;

    void ItemWheelTrackEntered(const DG::ItemWheelTrackEvent&, bool*) override {}
    void ItemWheelTracked(const DG::ItemWheelTrackEvent&, bool*) override {}
    void ItemWheelTrackExited(const DG::ItemWheelTrackEvent&, bool*) override {}

private:
    std::vector<std::unique_ptr<DG::Item>> items;
    void FillRow(std::size_t index);
    void ShowSelection();
    int SelectedRow() const;

    std::vector<Simulation::SurfaceReflectance> rows;
    bool storeCorrections = true;
};

// The texts of the list's value and origin columns.
std::string ReflectanceValueText(const Simulation::ReflectanceValues& values);
std::string ReflectanceOriginText(std::int32_t origin);

} // namespace Kandelor::Commands
