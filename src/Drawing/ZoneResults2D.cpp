#include "Drawing/ZoneResults2D.hpp"

#include "AddOn/Log.hpp"
#include "AddOn/TextFormat.hpp"
#include "Analysis/StandardActivities.hpp"
#include "Simulation/CalculationGrid.hpp"

#include <cmath>
#include <limits>
#include <optional>

namespace Kandelor::Archicad {

namespace {

const GS::UniString Separator = U("   ");

std::array<GS::UniString, 3> StatusTexts() {
    return {U("ATENDE"), U("NÃO ATENDE"), U("SEM DADO")};
}

TextParagraph Spacer() {
    return SingleRunParagraph(U(" "), 1.8, 0, false);
}

GS::UniString NoPointsText() {
    return U("sem pontos de cálculo");
}

void AppendSurfaceRows(std::vector<TextParagraph>& out, const std::string& label,
                       const Simulation::GridStatistics& statistics, double requiredEm, double requiredU0) {
    const auto status = StatusTexts();
    if (statistics.count == 0) {
        // No point on this class of surface: no value to show, no verdict to give.
        out.push_back(VerificationRowParagraph(Separator, status, U(label + " Em"), U("sem pontos"),
                                               U("≥ ") + FormatDecimalComma(requiredEm, 0) + U(" lx"), false, false));
        return;
    }
    const bool emMet = std::round(statistics.mean) >= requiredEm - 1e-9;
    out.push_back(VerificationRowParagraph(Separator, status, U(label + " Em"),
                                           FormatDecimalComma(statistics.mean, 0) + U(" lx"),
                                           U("≥ ") + FormatDecimalComma(requiredEm, 0) + U(" lx"), emMet, true));
    const bool u0Met = std::round(statistics.uniformity * 100.0) / 100.0 >= requiredU0 - 1e-9;
    out.push_back(VerificationRowParagraph(Separator, status, U(label + " U0"),
                                           FormatDecimalComma(statistics.uniformity, 2),
                                           U("≥ ") + FormatDecimalComma(requiredU0, 2), u0Met, true));
}

// Whether the segment a-b meets the box (Liang-Barsky clipping).
bool SegmentMeetsBox(const Simulation::Point2D& a, const Simulation::Point2D& b, double minX, double minY, double maxX,
                     double maxY) {
    double t0 = 0.0, t1 = 1.0;
    const double dx = b.x - a.x, dy = b.y - a.y;
    for (const auto& [p, q] : {std::pair{-dx, a.x - minX}, std::pair{dx, maxX - a.x}, std::pair{-dy, a.y - minY},
                               std::pair{dy, maxY - a.y}}) {
        if (p == 0.0) {
            if (q < 0.0)
                return false;
            continue;
        }
        const double t = q / p;
        if (p < 0.0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    return true;
}

// The border band's highest point, the leftmost of several: its caption stands there.
std::optional<Simulation::Point2D> BorderCaptionPoint(const std::vector<Simulation::Isoline>& outlines) {
    double bestX = 0.0, bestY = -1e9;
    bool any = false;
    for (const auto& outline : outlines)
        for (const auto& p : outline.points) {
            any = true;
            if (p.y > bestY + 1e-9 || (std::abs(p.y - bestY) <= 1e-9 && p.x < bestX)) {
                bestY = std::max(bestY, p.y);
                bestX = p.x;
            }
        }
    if (!any)
        return std::nullopt;
    return Simulation::Point2D{bestX, bestY};
}

bool LabelCrossesLines(const Simulation::Point2D& at, const LabelRoom& room) {
    if (room.clearOf == nullptr)
        return false;
    for (const auto& line : *room.clearOf)
        for (std::size_t i = 0; i + 1 < line.points.size(); ++i)
            if (SegmentMeetsBox(line.points[i], line.points[i + 1], at.x, at.y, at.x + room.width, at.y + room.height))
                return true;
    return false;
}

} // namespace

int IsolineLabelPoint(const std::vector<Simulation::Point2D>& points, const std::vector<Simulation::Point2D>& labels,
                      const LabelRoom* room) {
    if (points.size() < 6)
        return -1;
    int best = -1;
    double bestClearance = -1.0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (room != nullptr && (points[i].x < room->minX || points[i].x > room->maxX || points[i].y < room->minY ||
                                points[i].y > room->maxY || LabelCrossesLines(points[i], *room)))
            continue;
        double clearance = 1e9;
        for (const auto& l : labels)
            clearance = std::min(clearance, std::hypot(points[i].x - l.x, points[i].y - l.y));
        if (clearance > bestClearance) {
            bestClearance = clearance;
            best = int(i);
        }
    }
    return bestClearance < 0.35 ? -1 : best;
}

std::vector<std::pair<int, int>> ValueNodes(const Simulation::CalculationGrid& grid, double spacing) {
    std::vector<std::pair<int, int>> nodes;
    if (grid.nx < 1 || grid.ny < 1 || !(grid.dx > 0.0) || !(grid.dy > 0.0))
        return nodes;
    const long sx = std::max(1L, std::lround(spacing / grid.dx));
    const long sy = std::max(1L, std::lround(spacing / grid.dy));
    const long startColumn = ((grid.nx - 1) % sx) / 2;
    const long startRow = ((grid.ny - 1) % sy) / 2;
    for (long row = startRow; row < grid.ny; row += sy)
        for (long column = startColumn; column < grid.nx; column += sx)
            nodes.emplace_back(int(column), int(row));
    return nodes;
}

std::vector<TextParagraph> ZoneSummaryParagraphs(const ZoneDrawing& d) {
    std::vector<TextParagraph> out;
    const auto status = StatusTexts();
    const Simulation::StandardActivity* activity =
        d.task.activity.empty() ? nullptr : Simulation::FindStandardActivity(d.task.activity);

    GS::UniString heading = d.zone ? d.zone->name : GS::UniString();
    if (activity)
        heading += U("  —  ") + U(activity->task);
    out.push_back(SingleRunParagraph(heading, 3.2, 1, true));
    out.push_back(Spacer());

    if (activity && !d.requirements.empty()) {
        out.push_back(SingleRunParagraph(
            U(std::string("Verificação  —  ") + Simulation::ReferenceStandardName(d.standard)), 2.4, 1, true));
        out.push_back(VerificationHeaderParagraph(Separator));
        out.push_back(RuleParagraph(64));
        bool missingData = false, recommendations = false;
        for (const auto& row : d.requirements) {
            if (row.group == 1)
                recommendations = true;
            if (row.group != 0)
                continue;
            missingData = missingData || !row.hasData;
            out.push_back(VerificationRowParagraph(Separator, status, U(row.label), U(row.achieved), U(row.required),
                                                   row.met, row.hasData));
        }
        out.push_back(RuleParagraph(64));
        const bool allMet = Simulation::AllRequirementsMet(d.requirements);
        TextParagraph result;
        result.runs.push_back({PadText(U("RESULTADO"), 54, false), 2.4, 0, true, true});
        result.runs.push_back({allMet ? status[0] : status[1], 2.4, allMet ? 2 : 3, true, true});
        out.push_back(result);
        if (allMet && missingData)
            out.push_back(SingleRunParagraph(
                U("Itens SEM DADO não entram no resultado: complete-os (ver Folha de Trabalho)."), 1.8, 3, false));
        if (recommendations) {
            out.push_back(Spacer());
            out.push_back(SingleRunParagraph(U("Recomendações  —  4.2 e 4.8 (não entram no resultado)"), 2.4, 1, true));
            out.push_back(VerificationHeaderParagraph(Separator));
            out.push_back(RuleParagraph(64));
            for (const auto& row : d.requirements)
                if (row.group == 1)
                    out.push_back(VerificationRowParagraph(Separator, status, U(row.label), U(row.achieved),
                                                           U(row.required), row.met, row.hasData));
            out.push_back(RuleParagraph(64));
        }
    } else {
        GS::UniString line = d.vertical ? d.planeName + U(":   ") : GS::UniString();
        if (d.statistics.count == 0)
            line += NoPointsText();
        else
            line += U(d.vertical ? "Ev " : "Em ") + FormatDecimalComma(d.statistics.mean, 0) + U(" lx   U0 ") +
                    FormatDecimalComma(d.statistics.uniformity, 2);
        out.push_back(SingleRunParagraph(line, 2.8, 0, true));
        const std::uint64_t border = BorderBandOnlyPoints(d);
        if (border > 0)
            out.push_back(SingleRunParagraph(FormatDecimalComma(double(border), 0) +
                                                 U(" pontos calculados só na faixa de borda, fora das estatísticas"),
                                             1.8, 0, false));
        if (!d.vertical && activity && d.statistics.count == 0) {
            // An activity but no Em or U0 to hold against it: the Zone is not verified, and says so.
            out.push_back(Spacer());
            out.push_back(SingleRunParagraph(
                U(std::string("Verificação  —  ") + Simulation::ReferenceStandardName(d.standard)), 2.4, 1, true));
            TextParagraph result;
            result.runs.push_back({PadText(U("RESULTADO"), 54, false), 2.4, 0, true, true});
            result.runs.push_back({status[2], 2.4, 3, true, true});
            out.push_back(result);
            out.push_back(SingleRunParagraph(
                U("Sem pontos de cálculo na área de tarefa: Em e U0 não têm valor e a Zona não é verificada."), 1.8, 3,
                false));
        } else if (!d.vertical) {
            out.push_back(SingleRunParagraph(U("sem atividade definida na Zona: sem verificação"), 1.8, 0, false));
        }
    }

    if (!d.surfaces.empty() && d.wallStatistics.count > 0) {
        out.push_back(Spacer());
        out.push_back(SingleRunParagraph(U("Superfícies  —  EN 12464-1 (referência)"), 2.4, 1, true));
        out.push_back(VerificationHeaderParagraph(Separator));
        out.push_back(RuleParagraph(64));
        AppendSurfaceRows(out, "Paredes", d.wallStatistics, d.surfaceRequirement.wallEm, d.surfaceRequirement.u0);
        AppendSurfaceRows(out, "Teto", d.ceilingStatistics, d.surfaceRequirement.ceilingEm, d.surfaceRequirement.u0);
        out.push_back(RuleParagraph(64));
    }

    if (!d.vertical)
        out.push_back(SingleRunParagraph(
            U("Metodologia e observações desta Zona: Folha de Trabalho \"Metodologia Solvane\" (MET)"), 1.8,
            d.warnings.empty() ? 1 : 3, false));
    return out;
}

int DrawZoneResults2D(const ZoneDrawing& d, const ResultLayers& layers, const DrawingOptions& options,
                      std::vector<std::string>& log) {
    const ProjectZone& zone = *d.zone;
    const std::int16_t storey = zone.storey;
    const double f = DrawingScaleOr(options.scale, 100.0) / 1000.0;
    int failures = 0;
    auto count = [&failures](GSErrCode err) {
        if (err != NoError)
            ++failures;
        return err;
    };
    API_Guid guid;

    if (options.falseColour) {
        const API_AttributeIndex solid = FindSolidFill();
        if (solid == APIInvalidAttributeIndex) {
            log.push_back("mapa de cor falsa nao desenhado: o projeto nao tem um Preenchimento solido");
        } else {
            const int bandCount = int(options.levels.size()) + 1;
            for (const auto& band : d.bands) {
                const Simulation::RgbColour colour =
                    Simulation::PaletteColour(options.palette, int(band.band), bandCount);
                for (const auto& polygon : band.polygons) {
                    std::size_t vertices = polygon.outer.size();
                    for (const auto& hole : polygon.holes)
                        vertices += hole.size();
                    Log::Progress("2D: preenchimento faixa " + std::to_string(band.band) + ", " +
                                  std::to_string(polygon.holes.size()) + " furo(s), " + std::to_string(vertices) +
                                  " vertice(s)");
                    count(CreateHatch(polygon, colour, solid, storey, layers.falseColour, d.vertical ? 13 : 0));
                }
            }
        }
    }
    Log::Progress("2D: preenchimentos feitos; curvas (" + std::to_string(d.isolines.size()) + ")");

    if (options.isolines) {
        // The observers' labels and the border band's caption (drawn later) count as labels already placed.
        std::vector<Simulation::Point2D> labels;
        for (const auto& o : d.observers)
            labels.push_back(
                {o.x + 0.2 * o.directionX - 0.12 * o.directionY, o.y + 0.2 * o.directionY + 0.12 * o.directionX});
        if (const auto caption = BorderCaptionPoint(d.borderBandOutline))
            labels.push_back({caption->x + 0.05 + 12.0 * f, caption->y + 1.6 * f});
        int skipped = 0;
        for (const auto& isoline : d.isolines) {
            if (count(CreatePolyline(isoline.points, storey, layers.isolux, guid)) != NoError)
                continue;
            if (!options.isolineLabels)
                continue;
            // A curve that meets the wall would put its label, written up and to the right, over the wall.
            // Nor across the border band's dashed line.
            const std::size_t characters = FormatLevelNumber(isoline.level).GetLength() + 3;
            const double width = double(characters) * 0.55 * 2.0 * f, height = 3.0 * f;
            const LabelRoom room{zone.minX + 0.5 * f,
                                 zone.minY + 0.5 * f,
                                 zone.maxX - width - 0.5 * f,
                                 zone.maxY - height - 0.5 * f,
                                 width,
                                 height,
                                 &d.borderBandOutline};
            const int at = IsolineLabelPoint(isoline.points, labels, &room);
            if (at < 0) {
                ++skipped;
                continue;
            }
            const Simulation::Point2D p = isoline.points[std::size_t(at)];
            labels.push_back(p);
            count(CreateText(p.x, p.y, FormatLevelNumber(isoline.level) + U(" lx"), 2.0, storey, layers.isolux, guid, 6,
                             0, 0, 0.0, 1));
        }
        if (skipped >= 1)
            log.push_back(std::to_string(skipped) + " curva(s) sem rotulo (pequenas demais ou sem espaco livre)");
    }
    Log::Progress("2D: curvas e rotulos feitos");

    if (options.values && d.grid != nullptr) {
        const Simulation::CalculationGrid& grid = *d.grid;
        for (const auto& [column, row] : ValueNodes(grid, options.valueSpacing)) {
            const std::size_t index = std::size_t(row) * std::size_t(grid.nx) + std::size_t(column);
            if (index >= d.values.values.size() || std::isnan(d.values.values[index]))
                continue;
            count(CreateText(grid.x0 + column * grid.dx, grid.y0 + row * grid.dy,
                             FormatDecimalComma(d.values.values[index], 0), 1.5, storey, layers.values, guid, 4, 1, 0,
                             0.0, 1));
        }
    }
    Log::Progress("2D: valores feitos; limite da area de tarefa");

    if (!d.borderBandOutline.empty()) {
        std::optional<API_AttributeIndex> lineType = EnsureDashedLineType();
        if (*lineType == APIInvalidAttributeIndex) {
            log.push_back("nao foi possivel criar o tipo de linha \"Solvane - Tracejada\": limite da faixa de borda "
                          "desenhado continuo");
            lineType.reset();
        }
        for (const auto& outline : d.borderBandOutline)
            count(CreatePolyline(outline.points, storey, layers.legend, guid, lineType, 1));
        if (const auto corner = BorderCaptionPoint(d.borderBandOutline))
            count(CreateText(corner->x + 0.05, corner->y + 0.8 * f, U("Limite da área de tarefa"), 1.8, storey,
                             layers.legend, guid, 6, 0, 1, 0.0, 1));
    }
    Log::Progress("2D: limite feito; textos do resumo");

    const std::vector<TextParagraph> paragraphs = ZoneSummaryParagraphs(d);
    Log::Progress("2D: resumo (" + std::to_string(paragraphs.size()) + " paragrafos)");
    count(CreateParagraphText(zone.minX, zone.maxY + 0.3, paragraphs, storey, layers.legend, guid, PickResultPens()));

    for (const auto& o : d.observers) {
        count(CreatePolyline({{o.x, o.y}, {o.x + 0.35 * o.directionX, o.y + 0.35 * o.directionY}}, storey,
                             layers.legend, guid, std::nullopt, 1));
        // Centred past the tip, the label of a mid-wall observer (0.1 m from the wall) sat on the border band's
        // line 0.5 m in and ran over its own arrow; beside the arrow, on its left, it stays clear of both.
        const double nx = -o.directionY, ny = o.directionX;
        const std::int32_t anchor = std::abs(nx) >= std::abs(ny) ? (nx >= 0.0 ? 3 : 5) : (ny >= 0.0 ? 7 : 1);
        count(CreateText(o.x + 0.2 * o.directionX + 0.04 * nx, o.y + 0.2 * o.directionY + 0.04 * ny, o.label, 1.8,
                         storey, layers.legend, guid, anchor, 1, 1, 0.0, 1));
    }
    Log::Progress("2D: zona concluida");
    if (failures >= 1)
        log.push_back(std::to_string(failures) + " elemento(s) de desenho nao puderam ser criados na zona " +
                      Commands::Utf8FromUniString(zone.name));
    return 0;
}

} // namespace Kandelor::Archicad
