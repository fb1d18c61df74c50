#pragma once
// The drawing step of the calculations on vertical planes (the section plane, the walls of an interior
// elevation): the earlier results of the active window replaced by the planes' 2D results and one legend.

#include "Drawing/DrawingRecords.hpp"
#include "Simulation/GridStatistics.hpp"

#include "api/Errors.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Kandelor::Commands {

// Runs as one undoable step named stepName; deleted counts the earlier results removed, log gets the drawing's lines.
GSErrCode DrawVerticalResults(const std::string& stepName, const std::vector<Archicad::ZoneDrawing>& drawings,
                              const Archicad::DrawingOptions& drawingOptions, double legendX, double legendY,
                              std::uint32_t& deleted, std::vector<std::string>& log);

// "name: Ev … lx, Ev min … lx, Ev max … lx, U0 … (N pontos)", the report line of one vertical plane.
std::string PlaneStatisticsLine(const std::string& name, const Simulation::GridStatistics& st, std::uint64_t points);
// "name: Em … lx, U0 …", the report line of one calculated surface of a Zone (without its two leading blanks).
// Both lines say "sem pontos de calculo" for a plane without points.
std::string SurfaceStatisticsLine(const std::string& name, const Simulation::GridStatistics& st);

// How the report names the view: "neste corte" / "no corte A"; the failure caption for Log::CheckApiError.
struct VerticalReportTexts {
    std::string replacedIn;
    std::string drawnIn;
    std::string failureCaption;
};

// DrawVerticalResults, then its lines and outcome in the report, and the report window brought up.
void DrawAndReportVerticalResults(const std::string& stepName, const std::vector<Archicad::ZoneDrawing>& drawings,
                                  const Archicad::DrawingOptions& drawingOptions, double legendX, double legendY,
                                  const VerticalReportTexts& texts, const std::filesystem::path& workFolder);

} // namespace Kandelor::Commands
