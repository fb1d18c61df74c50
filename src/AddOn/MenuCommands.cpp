#include "AddOn/MenuCommands.hpp"

#include "AddOn/CommandFunctions.hpp"
#include "AddOn/Log.hpp"
#include "AddOn/ToolbarPalette.hpp"

#include <exception>
#include <string>

namespace Kandelor {

const std::array<MenuCommandRow, 7> MenuCommandTable{{
    {32531, 2, {32520, 32519}},
    {32530, 4, {32504, 32503, 32513, 32514}},
    {32532, 1, {32521}},
    {32533, 5, {32505, 32507, 32509, 32511, 32508}},
    {32536, 3, {32516, 32517, 32515}},
    {32534, 3, {32512, 32510, 32518}},
    {32535, 5, {32523, 32500, 32501, 32502, 32506}},
}};

std::int16_t MenuCommandId(std::int32_t menuResId, std::int32_t itemIndex) {
    std::int32_t id = menuResId;
    for (const auto& row : MenuCommandTable)
        if (id == row.menuResId + 1000)
            id = row.menuResId;
    for (const auto& row : MenuCommandTable)
        if (row.menuResId == id && itemIndex >= 1 && itemIndex <= row.itemCount)
            return std::int16_t(row.commandIds[std::size_t(itemIndex) - 1]);
    return 0;
}

GSErrCode MenuCommandHandler(const API_MenuParams* params) {
    if (params != nullptr)
        DispatchCommand(MenuCommandId(params->menuItemRef.menuResID, params->menuItemRef.itemIndex));
    return NoError;
}

CommandFunction CommandFunctionFor(std::int16_t commandId) {
    switch (commandId) {
    case 32520:
        return Commands::ToggleCatalogPalette;
    case 32519:
        return Commands::ExportCatalogPackages;
    case 32504:
        return Commands::ImportLuminaireFromSketchUp;
    case 32503:
        return Commands::AddIesToSelectedObject;
    case 32513:
        return Commands::ConvertPolylinesToLinear;
    case 32514:
        return Commands::EmbedSlabOperatorInLuminaire;
    case 32521:
        return Commands::DistributeLuminaires;
    case 32505:
        return Commands::CalculateLighting;
    case 32507:
        return Commands::CalculateSectionPlane;
    case 32509:
        return Commands::CalculateInteriorElevationWalls;
    case 32511:
        return Commands::InsertUgrObserver;
    case 32508:
        return Commands::EditEngineSettings;
    case 32516:
        return Commands::ChangePlanSymbols;
    case 32517:
        return Commands::ManageCircuits;
    case 32515:
        return Commands::DimensionLuminaires;
    case 32512:
        return Commands::LuminaireScheduleSheet;
    case 32510:
        return Commands::UgrTableSheet;
    case 32518:
        return Commands::GenerateLightingViews;
    case 32523:
        return ToggleToolbarPalette;
    case 32500:
        return Diagnostics::DiagnoseSelectedLuminaires;
    case 32501:
        return Diagnostics::CreateTestLayer;
    case 32502:
        return Diagnostics::ReportRadianceInstallation;
    case 32506:
        return Diagnostics::DiagnoseActiveSection;
    default:
        return nullptr;
    }
}

void DispatchCommand(std::int16_t commandId) {
    CommandFunction command = CommandFunctionFor(commandId);
    if (command == nullptr)
        return;
    // No exception may cross into the host; a command that lets one escape has failed.
    try {
        command();
    } catch (const std::exception& e) {
        Log::ReportAlert(std::string("o comando terminou com um erro inesperado: ") + e.what());
    } catch (...) {
        Log::ReportAlert("o comando terminou com um erro inesperado.");
    }
}

} // namespace Kandelor
