#pragma once
// The command functions the dispatcher calls, by owning subsystem. Each takes no argument, does its whole work
// (dialogs and report included) and returns. Commands whose subsystem is not in this build are defined in
// UnavailableCommands.cpp; a subsystem that arrives defines its functions and removes them from there.

#include "api/Errors.hpp"
#include "api/ProjectEvents.hpp"

#include <cstdint>
#include <vector>

namespace Kandelor {

// The commands this build does not have (each reports so in one line).
std::vector<std::int16_t> UnavailableCommandIds();

} // namespace Kandelor

namespace Kandelor::Commands {

// New light sources
void ImportLuminaireFromSketchUp();
void AddIesToSelectedObject();
void ConvertPolylinesToLinear();
void EmbedSlabOperatorInLuminaire();

// Calculation scene and Radiance simulation
void EditEngineSettings();

// Calculation commands
void CalculateLighting();
void CalculateSectionPlane();
void CalculateInteriorElevationWalls();
void LuminaireScheduleSheet();
void UgrTableSheet();
void GenerateLightingViews();

// Online luminaire catalog
GSErrCode RegisterCatalogPalette();
void UnregisterCatalogPalette();
void ToggleCatalogPalette();
void ExportCatalogPackages();

// Layout and documentation tools
void DistributeLuminaires();
void ChangePlanSymbols();
void ManageCircuits();
void DimensionLuminaires();

// Luminaire library parts
void InsertUgrObserver();

} // namespace Kandelor::Commands

namespace Kandelor::Diagnostics {

void DiagnoseSelectedLuminaires();
void CreateTestLayer();
void ReportRadianceInstallation();
void DiagnoseActiveSection();

} // namespace Kandelor::Diagnostics

namespace Kandelor::Archicad {

// The host's project-event callback: events 1 (new project) and 4 (project opened) run the migration of the
// add-on's library folder.
GSErrCode OnProjectEvent(API_NotifyEventID event, std::int32_t param);

} // namespace Kandelor::Archicad
