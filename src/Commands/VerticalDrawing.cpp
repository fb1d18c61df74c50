/*
 * Draws the 2D results of vertical planes into the active window as a single undoable step,
 * reports how that went, and formats the report lines for plane and surface statistics.
 * DrawVerticalResults does the drawing: it makes sure the result layers exist, shows them, clears
 * earlier results, draws each Zone drawing and an optional legend, then hides the layers again.
 * DrawAndReportVerticalResults wraps it and sends its log lines and outcome to the session report.
 * Both statistics lines fall back to NoPointsText when there are no points.
 */
#include "Commands/VerticalDrawing.hpp"

#include "AddOn/Log.hpp"
#include "AddOn/TextFormat.hpp"
#include "AddOn/UndoableStep.hpp"

#include "Drawing/LegendsAndTables.hpp"
#include "Drawing/ResultAttributes.hpp"
#include "Drawing/ResultRemoval.hpp"
#include "Drawing/ZoneResults2D.hpp"

#include "api/Report.hpp"
#include "api/Undo.hpp"

namespace Kandelor::Commands {

GSErrCode DrawVerticalResults(const std::string& stepName, const std::vector<Archicad::ZoneDrawing>& drawings,
                              const Archicad::DrawingOptions& drawingOptions, double legendX, double legendY,
                              std::uint32_t& deleted, std::vector<std::string>& log) {
    Archicad::ResultLayers layers;
    Archicad::RemovedCounts removed;
    // Every step inside runs in the one undo step. Each returns its error at once, so a later step
    // runs only after the earlier ones succeed.
    const GSErrCode err = Archicad::CallUndoableStep(stepName, [&]() -> GSErrCode {
        if (GSErrCode e = Archicad::EnsureResultLayers(layers); e != NoError)
            return e;
        if (GSErrCode e = Archicad::SetResultLayerVisibility(layers, true); e != NoError)
            return e;
        // With the section or elevation active, this removes the earlier results drawn in it.
        if (GSErrCode e = Archicad::ClearResultLayers(layers, {}, deleted, &removed); e != NoError)
            return e;
        // The caller's options are copied so that turning off the 3D colour map here leaves them
        // unchanged.
        Archicad::DrawingOptions options = drawingOptions;
        options.colourMap3D = false;
        for (const Archicad::ZoneDrawing& drawing : drawings)
            Archicad::DrawZoneResults2D(drawing, layers, options, log);
        // The legend needs both false colour and the legend option.
        if (options.falseColour && options.legend)
            Archicad::DrawIlluminanceLegend(legendX, legendY, 0, layers, options, log);
        // The hiding of the layers is the last step, and its result becomes the step's result.
        return Archicad::SetResultLayerVisibility(layers, false);
    });
    // The removal summary goes to the front of the log, and only after a successful step with a
    // non-empty line.
    if (const std::string line = Archicad::RemovedElementsLine(removed); err == NoError && !line.empty())
        log.insert(log.begin(), line);
    return err;
}

std::string PlaneStatisticsLine(const std::string& name, const Simulation::GridStatistics& st, std::uint64_t points) {
    // Either a zero point count or empty statistics yields the no-points text rather than a line
    // of zeros.
    if (points == 0 || st.count == 0)
        return name + ": " + NoPointsText;
    return name + ": Ev " + FormatFixed(st.mean, 0) + " lx, Ev min " + FormatFixed(st.min, 0) + " lx, Ev max " +
           FormatFixed(st.max, 0) + " lx, U0 " + FormatFixed(st.uniformity, 2) + " (" + std::to_string(points) +
           " pontos)";
}

std::string SurfaceStatisticsLine(const std::string& name, const Simulation::GridStatistics& st) {
    // A panel left without points (a sliver of wall beside a curtain wall) has no result; its empty statistics
    // would read as 0 lx.
    if (st.count == 0)
        return name + ": " + NoPointsText;
    return name + ": Em " + FormatFixed(st.mean, 0) + " lx, U0 " + FormatFixed(st.uniformity, 2);
}

void DrawAndReportVerticalResults(const std::string& stepName, const std::vector<Archicad::ZoneDrawing>& drawings,
                                  const Archicad::DrawingOptions& drawingOptions, double legendX, double legendY,
                                  const VerticalReportTexts& texts, const std::filesystem::path& workFolder) {
    std::uint32_t deleted = 0;
    std::vector<std::string> drawingLog;
    const GSErrCode err =
        DrawVerticalResults(stepName, drawings, drawingOptions, legendX, legendY, deleted, drawingLog);
    // The drawing's lines are reported whether or not the step failed.
    for (const std::string& line : drawingLog)
        Log::Report(line);
    if (err == NoError) {
        if (deleted > 0)
            Log::Report(std::to_string(deleted) + " elemento(s) do calculo anterior " + texts.replacedIn +
                        " substituido(s)");
        Log::Report("resultados desenhados " + texts.drawnIn + "; arquivos do calculo em " + workFolder.string());
    } else {
        Log::CheckApiError(texts.failureCaption, err);
    }
    // The report window is brought up on success and on failure alike.
    HostShowSessionReport();
}

} // namespace Kandelor::Commands
