/*
 * Turns a list of luminaires into schedule rows and decides which of their numbers the schedule
 * can show. GroupScheduleRows merges luminaires that share photometry, identity and linear kind
 * into one row, lettered in order of first appearance. It records each luminaire's row in
 * rowOfLuminaire. CopySymbolIntoSchedule and AssignLuminairesToZones read that map by index
 * against a luminaire vector. A number that is unknown, non-finite or too wide for its column
 * reads "-" and stays out of the totals, and UnshownValueLines explains each such case.
 */
#include "Commands/ScheduleRows.hpp"

#include "AddOn/TextFormat.hpp"
#include "Drawing/LegendsAndTables.hpp"
#include "LightSources/LinearParameters.hpp"
#include "Photometry/IesPhotometry.hpp"
#include "Photometry/PhotometryRange.hpp"
#include "Simulation/LuminairePlacement.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <set>

namespace Kandelor::Simulation {

// Signed area, positive for counterclockwise rings; the last point wraps to the first and an empty
// ring gives 0. For the unit square (0,0),(1,0),(1,1),(0,1) the terms are 0+1+1+0 = 2, halved to
// 1.
double ShoelaceArea(const std::vector<Point2D>& ring) {
    const std::size_t n = ring.size();
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const Point2D& a = ring[i];
        const Point2D& b = ring[(i + 1) % n];
        sum += a.x * b.y - b.x * a.y;
    }
    return sum / 2.0;
}

// Absolute values make the result independent of each ring's winding, and each hole's area is
// subtracted from the outer one.
double PolygonAreaWithHoles(const Polygon2D& polygon) {
    double area = std::fabs(ShoelaceArea(polygon.outer));
    for (const std::vector<Point2D>& hole : polygon.holes)
        area -= std::fabs(ShoelaceArea(hole));
    return area;
}

} // namespace Kandelor::Simulation

namespace Kandelor::Commands {

// Bijective base 26: 0 is A, 25 is Z, 26 is AA. For 26, n is 27: (27-1)%26 = 0 gives A and n
// becomes 1, which gives another A, so the code is AA. The 64-bit n keeps index+1 from overflowing
// at the int32 maximum.
std::string ScheduleTypeCode(std::int32_t index) {
    if (index < 0)
        return {};
    std::string code;
    std::int64_t n = std::int64_t(index) + 1;
    while (n >= 1) {
        code.insert(code.begin(), char('A' + (n - 1) % 26));
        n = (n - 1) / 26;
    }
    return code;
}

std::string JoinWithCommas(const std::vector<std::string>& texts) {
    std::string joined;
    for (std::size_t i = 0; i < texts.size(); ++i)
        joined += (i == 0 ? "" : ", ") + texts[i];
    return joined;
}

// Returns zero instead of dividing when power is zero or negative.
double ScheduleRowEfficacy(const ScheduleRow& row) {
    return row.power > 0.0 ? row.flux / row.power : 0.0;
}

// Digits of the suffix count toward the limit too, and the width test is left to CellHoldsNumber
// on the whole text.
std::optional<std::string> ScheduleNumber(double value, int decimals, double width, const std::string& suffix) {
    // Digits past the 15th are not the value's but its binary rounding's.
    constexpr long kMostDigits = 15;
    if (!std::isfinite(value))
        return std::nullopt;
    std::string text = FormatFixedComma(value, decimals) + suffix;
    if (std::count_if(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }) > kMostDigits ||
        !Archicad::CellHoldsNumber(text, width))
        return std::nullopt;
    return text;
}

std::string ScheduleCell(double value, int decimals, double width, const std::string& suffix) {
    return ScheduleNumber(value, decimals, width, suffix).value_or("-");
}

// The " m" is added after the width check, so it is not part of what must fit.
std::string ScheduleMetresCell(double metres, double width) {
    const std::optional<std::string> number = ScheduleNumber(metres, 2, width);
    return number ? *number + " m" : "-";
}

// ScheduleFlux marks an unusable flux with -1, so any negative value reads as unknown.
bool FluxKnown(const ScheduleRow& row) {
    return row.flux >= 0.0;
}

namespace {

// Linear rows hold per-metre values.
const char* Unit(const ScheduleRow& row) {
    return row.linear ? "/m" : "";
}

bool PowerGiven(const ScheduleRow& row) {
    return row.power > 0.0;
}

// Three significant digits for messages, or "?" if the conversion fails.
std::string ThreeDigits(double value) {
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 3);
    return ec == std::errc() ? std::string(buffer, end) : std::string("?");
}

// The schedule lists a luminaire whose light the calculation refuses; its flux is then none the table can give
// (shown "-", out of the totals): a table of negative light integrates to no flux a luminaire has, and one beyond
// the calculation's bound to none a schedule can show. The collection names such a luminaire by the same reading.
double ScheduleFlux(const Photometry::IesPhotometry& photometry) {
    const double flux = Photometry::TotalLuminousFlux(photometry);
    if (!std::isfinite(flux) || flux < 0.0 ||
        !Photometry::PhotometryLightProblem(photometry, Photometry::kContractFieldNames).empty())
        return -1.0;
    return flux;
}

} // namespace

// Shown means known and fitting its column together with the per-metre suffix.
bool FluxShown(const ScheduleRow& row) {
    return FluxKnown(row) && ScheduleNumber(row.flux, 0, kScheduleFluxWidth, Unit(row));
}

bool PowerShown(const ScheduleRow& row) {
    return PowerGiven(row) && ScheduleNumber(row.power, 1, kSchedulePowerWidth, Unit(row));
}

// Counted, that is added to the grouping totals, needs the unit value shown and the row total to
// fit its own column.
bool FluxCounted(const ScheduleRow& row) {
    return FluxShown(row) && ScheduleNumber(row.totalFlux, 0, kScheduleTotalFluxWidth);
}

bool PowerCounted(const ScheduleRow& row) {
    return PowerShown(row) && ScheduleNumber(row.totalPower, 1, kScheduleTotalPowerWidth);
}

// Gives one message per column that reads "-" for this row. With totals false only the unit-value
// columns are checked, and the quantity, efficacy and total columns are skipped. A value never
// given, such as an unknown flux or no power, is not reported here.
std::vector<std::string> UnshownValueLines(const ScheduleRow& row, bool totals) {
    std::vector<std::string> lines;
    const std::string unit = Unit(row);
    const auto say = [&](const char* column, double value, const std::string& valueUnit) {
        lines.push_back("tipo " + row.code + " (" + row.model + "): a coluna " + column + " nao comporta " +
                        ThreeDigits(value) + " " + valueUnit + " e mostra \"-\"");
    };
    if (totals && row.linear && !ScheduleNumber(row.metres, 2, kScheduleQuantityWidth))
        say("de quantidade", row.metres, "m");
    if (FluxKnown(row) && !FluxShown(row))
        say("de fluxo", row.flux, "lm" + unit);
    if (PowerGiven(row) && !PowerShown(row))
        say("de potencia", row.power, "W" + unit);
    if (!totals)
        return lines;
    if (FluxShown(row) && PowerShown(row) && !ScheduleNumber(ScheduleRowEfficacy(row), 0, kScheduleEfficacyWidth))
        say("de eficacia", ScheduleRowEfficacy(row), "lm/W");
    if (FluxShown(row) && !FluxCounted(row))
        say("de fluxo total", row.totalFlux, "lm");
    if (PowerShown(row) && !PowerCounted(row))
        say("de potencia total", row.totalPower, "W");
    return lines;
}

std::vector<std::string> UnshownValueLines(const ScheduleGrouping& grouping, bool totals) {
    std::vector<std::string> lines;
    for (const ScheduleRow& row : grouping.rows)
        for (std::string& line : UnshownValueLines(row, totals))
            lines.push_back(std::move(line));
    return lines;
}

// The key joins the written photometry, the identity and a linear marker. Same photometry under a
// different identity, or as a strip rather than a unit, therefore makes a separate row. Without a
// typeKey the identity is the display name and lamp, split by a unit-separator character.
ScheduleGrouping GroupScheduleRows(const std::vector<Simulation::Luminaire>& luminaires) {
    ScheduleGrouping grouping;
    std::map<std::string, std::int32_t> rowOfKey;
    std::set<std::pair<std::int32_t, std::string>> linearElements;
    for (const Simulation::Luminaire& luminaire : luminaires) {
        const bool linear = luminaire.pieceLength > 0.0;
        std::string identity = luminaire.typeKey;
        if (identity.empty())
            identity = luminaire.displayName + '\x1f' + luminaire.lamp;
        std::string key = Photometry::WriteIesText(luminaire.photometry) + "\n" + identity;
        if (linear)
            key += "\nfita";
        // A new key takes the next row index, so codes follow the order in which each type first
        // appears.
        auto [found, inserted] = rowOfKey.try_emplace(key, std::int32_t(grouping.rows.size()));
        const std::int32_t index = found->second;
        if (inserted) {
            ScheduleRow row;
            row.code = ScheduleTypeCode(index);
            row.model = luminaire.displayName;
            row.manufacturer = luminaire.manufacturer;
            row.lamp = luminaire.lamp;
            row.flux = ScheduleFlux(luminaire.photometry);
            row.power = luminaire.inputWatts;
            row.maintenanceFactor = luminaire.settings.maintenanceFactor;
            row.linear = linear;
            // Linear rows keep flux and power per metre of the measured piece: 1200 lm over a 0.5
            // m piece stores 2400 lm/m. The -1 unknown flux is not divided, so it stays negative.
            if (linear) {
                const double measured = Photometry::LinearMeasuredPiece(luminaire.photometry).length;
                if (row.flux >= 0.0)
                    row.flux /= measured;
                row.power /= measured;
            }
            grouping.rows.push_back(row);
        }
        // The reference is taken after any push_back, which may have moved the rows.
        ScheduleRow& row = grouping.rows[std::size_t(index)];
        double m = 1.0;
        // For strips, count is the number of distinct elements by guid within the row, while
        // metres add every piece. Pieces of 1.5 m and 2 m with one guid give count 1 and 3.5 m,
        // and m scales the per-metre values by each piece's length.
        if (linear) {
            if (linearElements.insert({index, luminaire.guidText}).second)
                ++row.count;
            row.metres += luminaire.pieceLength;
            m = luminaire.pieceLength;
        } else {
            ++row.count;
        }
        // The row keeps its first luminaire's factor; a later one differing by more than 1e-9 only
        // sets the flag.
        if (std::fabs(luminaire.settings.maintenanceFactor - row.maintenanceFactor) > 1e-9)
            row.maintenanceFactorDiffers = true;
        if (luminaire.dimming < 0.999999999)
            row.dimmed = true;
        // Totals are scaled by dimming. Unknown flux adds nothing, while power is always added,
        // even when it is zero.
        if (FluxKnown(row))
            row.totalFlux += m * row.flux * luminaire.dimming;
        row.totalPower += m * row.power * luminaire.dimming;
        grouping.rowOfLuminaire.push_back(index);
    }
    // Second pass over the finished rows: strips stay out of the point count, and a row joins a
    // grand total only when it is counted.
    for (const ScheduleRow& row : grouping.rows) {
        if (!row.linear)
            grouping.pointCount += row.count;
        // A row whose value or total reads "-" is kept out of every total (never added as "0 lm"), and counted.
        if (FluxCounted(row)) {
            grouping.totalFlux += row.totalFlux;
        } else {
            grouping.fluxMissing = true;
            grouping.fluxLeftOut += row.count;
        }
        if (PowerCounted(row))
            grouping.totalPower += row.totalPower;
        else
            grouping.powerLeftOut += row.count;
        // powerMissing flags a row with no power at all, while powerLeftOut also counts rows whose
        // power or total is too wide to show.
        if (!PowerGiven(row))
            grouping.powerMissing = true;
    }
    return grouping;
}

// Each row's symbol is read once, from the first luminaire mapped to it. A row that no luminaire
// maps to keeps a default symbol, and out-of-range rows are skipped.
std::vector<Archicad::PlanSymbolDrawing> CopySymbolIntoSchedule(const std::vector<Simulation::Luminaire>& luminaires,
                                                                const ScheduleGrouping& grouping,
                                                                std::vector<std::string>& messages) {
    std::vector<Archicad::PlanSymbolDrawing> symbols(grouping.rows.size());
    std::vector<bool> read(grouping.rows.size(), false);
    for (std::size_t i = 0; i < luminaires.size() && i < grouping.rowOfLuminaire.size(); ++i) {
        const std::size_t row = std::size_t(grouping.rowOfLuminaire[i]);
        if (row >= symbols.size() || read[row])
            continue;
        read[row] = true;
        symbols[row] = Archicad::ReadLuminairePlanSymbol(luminaires[i].guidText, messages);
        const std::string& code = grouping.rows[row].code;
        if (symbols[row].overflow >= 1)
            messages.push_back("simbolo do tipo " + code + ": " + std::to_string(symbols[row].overflow) +
                               " traco(s) acima do limite ficaram de fora");
        if (symbols[row].ignored >= 1)
            messages.push_back("simbolo do tipo " + code +
                               ": a planta usa imagem, que nao pode ser copiada para a tabela");
    }
    return symbols;
}

// A luminaire belongs to the zone when its photometric centre lies in the outline at a height from
// lowest to highest inclusive. With taken given, a luminaire claimed by an earlier call is
// skipped, and non-linear ones skipped this way are added to alreadyCounted. Sharing one taken
// vector across zones counts each luminaire at most once.
ZoneLuminaireTally AssignLuminairesToZones(const Simulation::Polygon2D& outline, double lowest, double highest,
                                           const ScheduleGrouping& grouping,
                                           const std::vector<Simulation::Luminaire>& luminaires,
                                           std::vector<bool>* taken, std::int32_t* alreadyCounted) {
    ZoneLuminaireTally tally;
    tally.area = Simulation::PolygonAreaWithHoles(outline);
    tally.counts.assign(grouping.rows.size(), 0);
    tally.metres.assign(grouping.rows.size(), 0.0);
    std::vector<bool> fluxCounted, powerCounted;
    // The counted tests are made once per row, so the zone sums follow the same rules as the
    // grouping totals.
    for (const ScheduleRow& row : grouping.rows) {
        fluxCounted.push_back(FluxCounted(row));
        powerCounted.push_back(PowerCounted(row));
    }
    for (std::size_t i = 0; i < luminaires.size() && i < grouping.rowOfLuminaire.size(); ++i) {
        const Simulation::Luminaire& luminaire = luminaires[i];
        const Simulation::Point3D centre = Simulation::PhotometricCentre(luminaire);
        if (!Simulation::PointInPolygon(outline, {centre.x, centre.y}) || centre.z < lowest || centre.z > highest)
            continue;
        // Indexes past the end of taken are tallied without being marked.
        if (taken != nullptr && i < taken->size()) {
            if ((*taken)[i]) {
                if (alreadyCounted != nullptr && luminaire.pieceLength <= 0.0)
                    ++*alreadyCounted;
                continue;
            }
            (*taken)[i] = true;
        }
        const std::size_t r = std::size_t(grouping.rowOfLuminaire[i]);
        const ScheduleRow& row = grouping.rows[r];
        double m = 1.0;
        // Strips add their length to the row's metres and stay out of the unit count.
        if (luminaire.pieceLength > 0.0) {
            m = luminaire.pieceLength;
            tally.metres[r] += m;
        } else {
            ++tally.counts[r];
            ++tally.count;
        }
        // Same sum as the grouping's: per-metre or unit value times length, times dimming.
        if (fluxCounted[r])
            tally.flux += m * row.flux * luminaire.dimming;
        if (powerCounted[r])
            tally.power += m * row.power * luminaire.dimming;
    }
    return tally;
}

} // namespace Kandelor::Commands
