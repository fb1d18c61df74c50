#include "AddOn/ToolbarPalette.hpp"

#include "AddOn/AddOnMain.hpp"
#include "AddOn/MenuCommands.hpp"

#include "api/DG.hpp"
#include "api/Resources.hpp"

#include <memory>
#include <vector>

namespace Kandelor {

const std::array<ToolbarButtonRow, 18> ToolbarButtonTable{{
    {1, 32520, 10022},
    {2, 32519, 10021},
    {4, 32504, 10002},
    {5, 32503, 10003},
    {6, 32513, 10005},
    {7, 32514, 10004},
    {9, 32521, 10023},
    {11, 32505, 10006},
    {12, 32507, 10007},
    {13, 32509, 10008},
    {14, 32511, 10009},
    {15, 32508, 10012},
    {17, 32516, 10020},
    {18, 32517, 10018},
    {19, 32515, 10017},
    {21, 32512, 10010},
    {22, 32510, 10011},
    {23, 32518, 10019},
}};

namespace Commands {
namespace {

constexpr std::int16_t ToolbarResourceId = 32750;
constexpr std::int16_t DarkIconOffset = 100;
constexpr std::int32_t PaletteFlags = 1015;

class ToolbarPalette : public DG::Palette,
                       public DG::PanelObserver,
                       public DG::ButtonItemObserver,
                       public DG::CompoundItemObserver {
public:
    ToolbarPalette() : DG::Palette(HostGetOwnResourceModule(), ToolbarResourceId, ToolbarPaletteGuid()) {
        const bool dark = DG::IsDarkMode();
        for (const ToolbarButtonRow& row : ToolbarButtonTable) {
            auto button = std::make_unique<DG::IconButton>(*this, std::int16_t(row.item));
            std::int16_t icon = std::int16_t(row.iconId + (dark ? DarkIconOffset : 0));
            button->SetIcon(DG::Icon{HostGetOwnResourceModule(), icon});
            commandIds.push_back(row.commandId);
            buttons.push_back(std::move(button));
        }
        AttachToAllItems(*this);
        Attach(static_cast<DG::PanelObserver&>(*this));
        BeginEventProcessing();
        SetTitle("Solvane");
    }

    ~ToolbarPalette() override {
        EndEventProcessing();
        Detach(static_cast<DG::PanelObserver&>(*this));
        DetachFromAllItems(*this);
        buttons.clear();
    }

    void PanelCloseRequested(const DG::PanelCloseRequestEvent&, bool* accepted) override {
        Hide();
        *accepted = true;
    }

    void ButtonClicked(const DG::ButtonClickEvent& event) override {
        for (std::size_t i = 0; i < buttons.size(); ++i)
            if (buttons[i].get() == event.GetSource()) {
                DispatchCommand(std::int16_t(commandIds[i]));
                return;
            }
    }

private:
    std::vector<std::unique_ptr<DG::IconButton>> buttons;
    std::vector<std::uint16_t> commandIds;
};

std::unique_ptr<ToolbarPalette> instance;
bool hiddenByHost = false;

bool InstanceVisible() {
    return instance && instance->IsVisible();
}

} // namespace
} // namespace Commands

using Commands::hiddenByHost;
using Commands::instance;

void ShowToolbarPalette() {
    if (!instance) {
        instance = std::make_unique<Commands::ToolbarPalette>();
        HostKeepInMemory(true);
    }
    instance->Show(DG::Palette::DefaultPosition);
    instance->BringToFront();
}

void ToggleToolbarPalette() {
    if (Commands::InstanceVisible())
        instance->Hide();
    else
        ShowToolbarPalette();
}

std::int32_t ToolbarPaletteReference() {
    return PaletteReference(ToolbarPaletteGuid());
}

GSErrCode RegisterToolbarPalette() {
    return HostRegisterModelessWindow(ToolbarPaletteReference(), ToolbarPaletteControl, Commands::PaletteFlags,
                                      ToolbarPaletteGuid());
}

void UnregisterToolbarPalette() {
    HostUnregisterModelessWindow(ToolbarPaletteReference());
    instance.reset();
}

GSErrCode ToolbarPaletteControl(std::int32_t, API_PaletteMessageID message, std::intptr_t parameter) {
    AnswerPaletteMessage(instance.get(), hiddenByHost, ShowToolbarPalette, message, parameter);
    return NoError;
}

void AnswerPaletteMessage(DG::Palette* palette, bool& hiddenByHost, void (*show)(), API_PaletteMessageID message,
                          std::intptr_t parameter) {
    const bool visible = palette != nullptr && palette->IsVisible();
    switch (message) {
    case APIPalMsg_ClosePalette:
        if (palette)
            palette->Hide();
        break;
    case APIPalMsg_HidePalette_Begin:
        if (visible) {
            palette->Hide();
            hiddenByHost = true;
        }
        break;
    case APIPalMsg_HidePalette_End:
        if (palette && hiddenByHost)
            palette->Show(DG::Palette::DefaultPosition);
        hiddenByHost = false;
        break;
    case APIPalMsg_DisableItems_Begin:
        if (visible)
            palette->DisableItems();
        break;
    case APIPalMsg_DisableItems_End:
        if (visible)
            palette->EnableItems();
        break;
    case APIPalMsg_OpenPalette:
        show();
        break;
    case APIPalMsg_IsPaletteVisible:
        if (parameter != 0)
            *reinterpret_cast<bool*>(parameter) = visible;
        break;
    default:
        break;
    }
}

} // namespace Kandelor
