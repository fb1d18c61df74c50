#pragma once
// Small readers over the host that several commands share, and the guard that puts the host on the floor plan for
// the length of a command. Each asks the host anew; failures become neutral results and are not reported.

#include "api/Elements.hpp"
#include "api/GSGuid.hpp"
#include "api/GSUniString.hpp"
#include "api/Windows.hpp"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace Kandelor::Archicad {

// The host special folder of the add-on's library folder and of its backups.
inline constexpr std::int32_t kAddOnLibrarySpecialFolder = 6;

// The folder holding the add-on file; empty when the host cannot tell.
std::filesystem::path GetAddOnFolder();

bool FindStoreyElevation(std::int16_t index, double& elevation);
// 0.0 when there is no such storey.
double StoreyElevation(std::int16_t index);

bool FindStoreyName(std::int16_t index, GS::UniString& name);
// "Pavimento <index>" when there is no such storey or its name is empty.
GS::UniString StoreyName(std::int16_t index);

// The selected elements in the host's order, read; a section element stands for its model element (duplicates
// kept). Elements that cannot be read are left out.
std::vector<API_Element> SelectedElements();
std::vector<API_Guid> SelectedElementGuids();

} // namespace Kandelor::Archicad

namespace Kandelor::Commands {

// Puts the host on the floor plan while it lives, and returns to the window that was active before.
class FloorPlanGuard {
public:
    FloorPlanGuard();
    ~FloorPlanGuard();
    FloorPlanGuard(const FloorPlanGuard&) = delete;
    FloorPlanGuard& operator=(const FloorPlanGuard&) = delete;
    FloorPlanGuard(FloorPlanGuard&&) = delete;
    FloorPlanGuard& operator=(FloorPlanGuard&&) = delete;

    bool Switched() const { return switched; }

private:
    API_WindowInfo previous;
    bool switched = false;
};

} // namespace Kandelor::Commands
