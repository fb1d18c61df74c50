#include "AddOn/AddOnMain.hpp"

#include "AddOn/CommandFunctions.hpp"
#include "AddOn/MenuCommands.hpp"
#include "AddOn/ToolbarPalette.hpp"

#include "api/Menus.hpp"
#include "api/ProjectEvents.hpp"
#include "api/Resources.hpp"

namespace Kandelor {

namespace {
constexpr GSResID AddOnStringsId = 32000;
constexpr std::int16_t ToolbarMenuId = 32535; // the one menu registered with flags 1
constexpr std::int16_t DarkHeaderIcon = 10203;
constexpr std::int32_t ProjectEventMask = APINotify_New | APINotify_Open;

const GS::Guid TheCatalogPaletteGuid = *GS::ParseGuid("6B0F3B52-7C1E-4E5B-9A2D-3F1C8E4A7D21");
const GS::Guid TheToolbarPaletteGuid = *GS::ParseGuid("3E9A6C21-5B7D-4F08-8C3E-91D2A4B6F158");
} // namespace

const GS::Guid& CatalogPaletteGuid() {
    return TheCatalogPaletteGuid;
}
const GS::Guid& ToolbarPaletteGuid() {
    return TheToolbarPaletteGuid;
}

std::int32_t PaletteReference(const GS::Guid& g) {
    auto word = [&](int i) {
        return std::uint32_t(g.Data4[i]) | std::uint32_t(g.Data4[i + 1]) << 8 | std::uint32_t(g.Data4[i + 2]) << 16 |
               std::uint32_t(g.Data4[i + 3]) << 24;
    };
    std::uint32_t sum = g.Data1 + (std::uint32_t(g.Data2) | std::uint32_t(g.Data3) << 16) + word(0) + word(4);
    return std::int32_t(sum);
}

std::int16_t DarkModeResourceOffset() {
    return DG::IsDarkMode() ? 1000 : 0;
}

void ApplyDarkModeHeaderIcon(DG::Panel& panel) {
    if (!DG::IsDarkMode() || panel.GetItemCount() < 1)
        return;
    DG::IconItem header(panel, panel.GetItemCount());
    header.SetIcon(DG::Icon{HostGetOwnResourceModule(), DarkHeaderIcon});
}

API_AddonType CheckEnvironment(API_EnvirParams* envir) {
    GSResModule module = HostGetOwnResourceModule();
    RSGetIndString(&envir->addOnInfo.name, AddOnStringsId, 1, module);
    RSGetIndString(&envir->addOnInfo.description, AddOnStringsId, 2, module);
    return APIAddon_Normal;
}

GSErrCode RegisterInterface() {
    for (const MenuCommandRow& row : MenuCommandTable) {
        std::int32_t flags = row.menuResId == ToolbarMenuId ? 1 : 0;
        GSErrCode err = HostRegisterMenu(row.menuResId + DarkModeResourceOffset(), 0, 0, flags);
        if (err != NoError)
            return err;
    }
    return NoError;
}

GSErrCode Initialize() {
    for (const MenuCommandRow& row : MenuCommandTable) {
        GSErrCode err = HostInstallMenuHandler(row.menuResId + DarkModeResourceOffset(), MenuCommandHandler);
        if (err != NoError)
            return err;
    }
    HostCatchProjectEvents(ProjectEventMask, Archicad::OnProjectEvent);
    if (GSErrCode err = Commands::RegisterCatalogPalette(); err != NoError)
        return err;
    return RegisterToolbarPalette();
}

GSErrCode FreeData() {
    UnregisterToolbarPalette();
    Commands::UnregisterCatalogPalette();
    return NoError;
}

} // namespace Kandelor
