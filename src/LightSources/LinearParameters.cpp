/*
 * Turns a linear luminaire's settings into library-part parameters and GDL scripts, reads them
 * back, and cuts its path into pieces of the length one IES file measures.
 * LinearContractParameters takes the point luminaire's contract list, drops its point-placement
 * entries and splices LinearParameterTable in after the aiming title. ReadLinearParameters reads
 * that table back, with the struct defaults as fallbacks. ResamplePolyline and CountPolylinePieces
 * share CutSegment, so the count agrees with the pieces made.
 */
#include "LightSources/LinearParameters.hpp"

#include "LibraryParts/GeneratedBlocks.hpp"
#include "Photometry/ContractReader.hpp"
#include "Photometry/ContractWriter.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Kandelor::Photometry {

namespace {

using Type = ContractParameterType;

struct ScriptLine {
    int indent = 0;
    const char* text = "";
};

// Each line gets indent leading tabs and a closing newline: {2, "ELSE"} becomes two tabs, ELSE and
// a newline.
std::string Join(const std::vector<ScriptLine>& lines) {
    std::string out;
    for (const ScriptLine& line : lines) {
        out.append(size_t(line.indent), '\t');
        out += line.text;
        out += '\n';
    }
    return out;
}

// A segment's direction in degrees; the 2D and 3D scripts share these lines. GDL compares numbers within 1E-5, so
// a threshold below that would never hold and a segment along y would divide by zero.
const std::vector<ScriptLine>& SegmentAngleLines() {
    static const std::vector<ScriptLine> lines = {
        {2, "IF ABS (dx) < 0.0001 THEN"},
        {3, "segAng = 90 * SGN (dy)"},
        {2, "ELSE"},
        {3, "segAng = ATN (dy / dx)"},
        {3, "IF dx < 0 THEN segAng = segAng + 180"},
        {2, "ENDIF"},
    };
    return lines;
}

} // namespace

// Labels for the four mounting codes; any other code gives an empty string.
const char* MountingName(std::int32_t mounting) {
    switch (mounting) {
    case 0:
        return "Embutida no forro (luz para baixo)";
    case 1:
        return "Sanca (luz para cima)";
    case 2:
        return "Lateral / rasante";
    case 3:
        return "Pendente";
    default:
        return "";
    }
}

// Fewer than two points give 0; (0,0), (3,0), (3,4) gives 3 + 4 = 7.
double PolylineLength(const std::vector<Simulation::Point2D>& points) {
    double length = 0.0;
    for (size_t i = 1; i < points.size(); ++i)
        length += std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
    return length;
}

// The path always fills kLinearPathRows rows of two columns, with kdLinearCount telling how many
// rows are real. kdLinearLength is measured from the path rather than stored.
std::vector<ContractParameter> LinearParameterTable(const LinearParameters& p) {
    std::vector<ContractParameter> list;
    list.push_back(
        MakeParameter("kdLinearVersion", Type::Integer, kLinearVersion, "Versao da luminaria linear Solvane", true));
    list.push_back(MakeParameter("kdLinearMounting", Type::Integer, p.mounting, "Tipo de instalação", false));
    list.push_back(
        MakeParameter("kdLinearTilt", Type::Angle, p.tilt, "Inclinação do facho (a partir da vertical)", false));
    list.push_back(MakeParameter("kdLinearLightLeft", Type::Boolean, p.lightLeft ? 1.0 : 0.0,
                                 "Luz para a esquerda do sentido do desenho", false));
    list.push_back(MakeParameter("kdLinearProfileW", Type::Length, p.profileWidth, "Largura do perfil", false));
    list.push_back(MakeParameter("kdLinearProfileH", Type::Length, p.profileHeight, "Altura do perfil", false));
    list.push_back(MakeParameter("kdLinearCable", Type::Length, p.cable, "Comprimento do cabo", false));
    list.push_back(MakeParameter("kdLinearLength", Type::Length, PolylineLength(p.path), "Comprimento medido", false));
    list.push_back(MakeParameter("kdLinearCount", Type::Integer, double(p.path.size()), "Pontos do percurso", true));
    std::vector<double> values;
    values.reserve(size_t(kLinearPathRows) * 2);
    // Rows past the path's end repeat its last point; an empty path leaves every row a
    // default-constructed point.
    for (std::int32_t row = 0; row < kLinearPathRows; ++row) {
        Simulation::Point2D point;
        if (!p.path.empty())
            point = p.path[std::min(size_t(row), p.path.size() - 1)];
        values.push_back(point.x);
        values.push_back(point.y);
    }
    list.push_back(*MakeRealArrayParameter("kdLinearPath", values, kLinearPathRows, 2,
                                           "Percurso (x, y) relativo a origem do objeto"));
    return list;
}

bool IsPointPlacementParameter(const ContractParameter& parameter) {
    static const char* const names[] = {"kdCenterX",    "kdCenterY",   "kdCenterZ",       "kdFlangeDepth",
                                        "kdC0Rotation", "kdTiltAngle", "kdTiltDirection", "showAxis"};
    return std::any_of(std::begin(names), std::end(names), [&](const char* n) { return parameter.name == n; });
}

bool IsAimingTitle(const ContractParameter& parameter) {
    return parameter.name == "kdTitleAiming";
}

// The linear table goes right after the aiming title, whose description becomes the installation
// heading. With no such title the list comes back without linear entries.
std::vector<ContractParameter> LinearContractParameters(const IesPhotometry& ies, const LuminaireSettings& settings,
                                                        const LinearParameters& p) {
    std::vector<ContractParameter> list = WriteContractParameters(ies, settings);
    std::erase_if(list, IsPointPlacementParameter);
    const std::vector<ContractParameter> linear = LinearParameterTable(p);
    const auto title = std::find_if(list.begin(), list.end(), IsAimingTitle);
    if (title != list.end()) {
        title->description = "Instalação";
        list.insert(title + 1, linear.begin(), linear.end());
    }
    return list;
}

// Built once, on the first call, from a table of default settings.
const std::vector<std::string>& LinearContractDefaults() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const ContractParameter& parameter : LinearParameterTable(LinearParameters{}))
            out.push_back(parameter.name);
        return out;
    }();
    return names;
}

double ParameterNumberOr(const std::vector<ContractParameter>& parameters, const char* name, double fallback) {
    const ContractParameter* parameter = FindContractParameter(parameters, name);
    return parameter ? parameter->value : fallback;
}

// False with an empty error means there is no kdLinearVersion, so this is not a linear luminaire;
// any other refusal sets a reason. out is assigned only at the end, so a failure leaves it
// untouched.
bool ReadLinearParameters(const std::vector<ContractParameter>& parameters, LinearParameters& out, std::string& error) {
    error.clear();
    const ContractParameter* version = FindContractParameter(parameters, "kdLinearVersion");
    if (version == nullptr)
        return false;
    // The negated <= sends a NaN version here too; the version shown is truncated and clamped so
    // the cast cannot overflow.
    if (!(version->value <= kLinearVersion + 1e-9)) {
        const double v = std::isfinite(version->value) ? std::trunc(version->value) : 0.0;
        error = "luminaria linear de versao mais nova (" +
                std::to_string(static_cast<long long>(std::clamp(v, -1e15, 1e15))) + ")";
        return false;
    }
    // Clamping before rounding keeps the cast in range; 3.4 becomes 3, which then needs at least 6
    // values. A negative count passes the size test as 0 and is refused just below.
    const double countValue = ParameterNumberOr(parameters, "kdLinearCount", 0.0);
    const double rounded = std::isfinite(countValue) ? std::round(std::clamp(countValue, -1e9, 1e9)) : 0.0;
    const std::int64_t count = static_cast<std::int64_t>(rounded);
    const ContractParameter* path = FindContractParameter(parameters, "kdLinearPath");
    if (path == nullptr || path->type != Type::RealArray || path->columns != 2 ||
        std::int64_t(path->values.size()) < 2 * std::max<std::int64_t>(count, 0)) {
        error = "percurso da luminaria linear ilegivel";
        return false;
    }
    if (count < 2) {
        error = "percurso da luminaria linear com menos de 2 pontos";
        return false;
    }
    LinearParameters read;
    for (std::int64_t i = 0; i < count; ++i)
        read.path.push_back({path->values[size_t(2 * i)], path->values[size_t(2 * i + 1)]});
    const double mounting = ParameterNumberOr(parameters, "kdLinearMounting", 0.0);
    // A mounting outside 0 to 3 after rounding, or a non-finite one, becomes 0; 2.6 rounds to 3.
    read.mounting = std::isfinite(mounting) && std::round(mounting) >= 0 && std::round(mounting) <= 3
                        ? static_cast<std::int32_t>(std::round(mounting))
                        : 0;
    read.tilt = ParameterNumberOr(parameters, "kdLinearTilt", 90.0);
    read.lightLeft = ParameterNumberOr(parameters, "kdLinearLightLeft", 1.0) != 0.0;
    read.profileWidth = ParameterNumberOr(parameters, "kdLinearProfileW", 0.02);
    read.profileHeight = ParameterNumberOr(parameters, "kdLinearProfileH", 0.01);
    read.cable = ParameterNumberOr(parameters, "kdLinearCable", 0.5);
    out = std::move(read);
    return true;
}

// Sizes are converted to metres, negatives count as 0, and the longer side is the piece: length
// 0.6 m and width 0.05 m give 0.6 m along the length, and a tie also goes to length. When both
// sides are at most a micrometre, the 1 m default stays and is marked undeclared.
Simulation::LinearPiece LinearMeasuredPiece(const IesPhotometry& ies) {
    Simulation::LinearPiece piece;
    const double u = UnitsToMetres(ies.unitsType);
    const double w = ies.width < 0 ? 0.0 : ies.width * u;
    const double l = ies.length < 0 ? 0.0 : ies.length * u;
    const double m = std::max(l, w);
    if (m > 1e-6) {
        piece.length = m;
        piece.lengthSide = l >= w;
    } else {
        piece.declared = false;
    }
    return piece;
}

namespace {

// A minimum above the spacing would drop every piece of a file whose opening is below it: then only slivers of a
// hundredth of the piece join their neighbour.
double EffectiveMinimum(double spacing, double minimum) {
    // Spacing 0.3 with minimum 0.5 gives a minimum of 0.003; spacing 1 with minimum 0.1 keeps 0.1.
    return spacing < minimum ? spacing * 0.01 : minimum;
}

// countable false marks a non-finite or too long segment; both callers then give up on the whole
// path.
struct SegmentCut {
    std::size_t pieces = 0; // pieces of the segment, each from k * spacing
    double remainder = 0.0; // what is left after them when it is below the minimum (joins the last piece)
    bool countable = true;
};

// The smallest k >= 0 for which holds(k), starting near an estimate; holds is monotone.
template <class Holds> std::size_t SmallestFrom(double estimate, Holds holds) {
    // The estimate only sets the start. Walking down while k - 1 holds and up while k fails
    // reaches the same smallest k from any start when holds is monotone.
    std::size_t k = estimate > 0 ? static_cast<std::size_t>(estimate) : 0;
    while (k > 0 && holds(k - 1))
        --k;
    while (!holds(k))
        ++k;
    return k;
}

// How the resampling cuts one segment of length d, found arithmetically with the same comparisons the cut makes.
SegmentCut CutSegment(double d, double spacing, double minimum) {
    SegmentCut cut;
    // Ratios above 1e15 are refused, which keeps the estimate's cast within size_t.
    if (!std::isfinite(d) || d / spacing > 1e15) {
        cut.countable = false;
        return cut;
    }
    // The last piece is the first k whose end reaches the segment's end.
    const std::size_t last =
        SmallestFrom((d - 1e-9) / spacing - 1, [&](std::size_t k) { return (double(k) + 1) * spacing >= d - 1e-9; });
    // The first k whose piece would be shorter than the minimum.
    const std::size_t shortFrom =
        SmallestFrom((d - minimum) / spacing, [&](std::size_t k) { return d - double(k) * spacing < minimum; });
    // With spacing 1 and minimum 0.1, d = 2.5 gives last 2 and shortFrom 3, so pieces of 1, 1 and
    // 0.5. d = 2.05 gives last 2 and shortFrom 2, so two pieces and a remainder of 0.05. A segment
    // below the minimum gets no pieces and its whole length as remainder.
    if (shortFrom <= last) {
        cut.pieces = shortFrom;
        cut.remainder = d - double(shortFrom) * spacing;
    } else {
        cut.pieces = last + 1;
    }
    return cut;
}

} // namespace

// Fewer than two points, or a spacing that is not positive (NaN included), give nothing, as does
// passing kMaximumLinearPieces pieces.
std::vector<PathPiece> ResamplePolyline(const std::vector<Simulation::Point2D>& path, double spacing, double minimum) {
    std::vector<PathPiece> pieces;
    if (path.size() < 2 || !(spacing > 0))
        return pieces;
    minimum = EffectiveMinimum(spacing, minimum);
    for (size_t k = 1; k < path.size(); ++k) {
        const double dx = path[k].x - path[k - 1].x, dy = path[k].y - path[k - 1].y;
        const double d = std::hypot(dx, dy);
        // Skips segments of a nanometre or less and NaN lengths, as CountPolylinePieces does.
        if (!(d > 1e-9))
            continue;
        const SegmentCut cut = CutSegment(d, spacing, minimum);
        if (!cut.countable || cut.pieces > kMaximumLinearPieces)
            return {};
        const double ux = dx / d, uy = dy / d;
        // From (0,0) to (2.5,0) with spacing 1, pieces centre at 0.5, 1.5 and 2.25, the last one
        // 0.5 long with fraction 0.5.
        for (std::size_t i = 0; i < cut.pieces; ++i) {
            const double s = double(i) * spacing;
            const double piece = std::min(d - s, spacing);
            pieces.push_back({path[k - 1].x + (s + piece / 2) * ux, path[k - 1].y + (s + piece / 2) * uy, ux, uy, piece,
                              piece / spacing});
        }
        const double remainder = cut.remainder;
        // A remainder from a segment that made pieces always matches its last piece. From a
        // segment that made none, it joins the previous piece only if that piece is collinear and
        // runs the same way; otherwise it is dropped.
        if (remainder > 0 && !pieces.empty() && std::abs(pieces.back().dirX - ux) <= 1e-9 &&
            std::abs(pieces.back().dirY - uy) <= 1e-9) {
            PathPiece& last = pieces.back();
            last.length += remainder;
            last.fraction = last.length / spacing;
            // Moving the centre by half the remainder keeps the piece's start: a piece of 1
            // centred at 1.5 that takes 0.05 becomes 1.05 centred at 1.525.
            last.x += remainder / 2 * ux;
            last.y += remainder / 2 * uy;
        }
        if (pieces.size() > kMaximumLinearPieces)
            return {};
    }
    return pieces;
}

// An uncountable segment, or a sum that would pass half of size_t's range, gives size_t's maximum,
// far above kMaximumLinearPieces.
std::size_t CountPolylinePieces(const std::vector<Simulation::Point2D>& path, double spacing, double minimum) {
    if (path.size() < 2 || !(spacing > 0))
        return 0;
    minimum = EffectiveMinimum(spacing, minimum);
    std::size_t count = 0;
    for (size_t k = 1; k < path.size(); ++k) {
        const double d = std::hypot(path[k].x - path[k - 1].x, path[k].y - path[k - 1].y);
        if (!(d > 1e-9))
            continue;
        const SegmentCut cut = CutSegment(d, spacing, minimum);
        if (!cut.countable || cut.pieces > std::numeric_limits<std::size_t>::max() / 2 - count)
            return std::numeric_limits<std::size_t>::max();
        count += cut.pieces;
    }
    return count;
}

// Draws each segment as a rectangle pw wide, in a frame moved to the segment's first point and
// turned by segAng; DEL 2 undoes that frame. Pass 1 fills every segment and pass 2 draws the
// edges. End caps go only on the first and last segments, and side mounting adds a 0.08 tick on
// the lit side at each segment's middle.
std::string LinearScript2D() {
    std::vector<ScriptLine> lines = {
        {0, "! Solvane - luminaria linear / fita de LED: perfil preenchido ao longo do percurso"},
        {0, "PEN kdSymbolPen"},
        {0, "nPts = kdLinearCount"},
        {0, "pw = kdLinearProfileW"},
        {0, "litSide = 1"},
        {0, "IF kdLinearLightLeft = 0 THEN litSide = -1"},
        {0, "FOR i = 1 TO nPts"},
        {1, "HOTSPOT2 kdLinearPath[i][1], kdLinearPath[i][2]"},
        {0, "NEXT i"},
        {0, "SET FILL symFill"},
        {0, "! Primeiro os preenchimentos, depois as linhas: os trechos de um arco se"},
        {0, "! sobrepoem, e as linhas ficam so nas bordas, sem riscar cada emenda."},
        {0, "FOR pass = 1 TO 2"},
        {1, "FOR i = 1 TO nPts - 1"},
        {2, "x1 = kdLinearPath[i][1]"},
        {2, "y1 = kdLinearPath[i][2]"},
        {2, "dx = kdLinearPath[i + 1][1] - x1"},
        {2, "dy = kdLinearPath[i + 1][2] - y1"},
        {2, "segLen = SQR (dx * dx + dy * dy)"},
        {2, "IF segLen > 0.0001 THEN"},
    };
    lines.insert(lines.end(), SegmentAngleLines().begin(), SegmentAngleLines().end());
    const std::vector<ScriptLine> rest = {
        {3, "ADD2 x1, y1"},
        {3, "ROT2 segAng"},
        {3, "IF pass = 1 THEN"},
        {4, "POLY2_B 4, 6, symFillPen, symBackPen,"},
        {5, "0, 0 - pw / 2, 1,"},
        {5, "segLen, 0 - pw / 2, 1,"},
        {5, "segLen, pw / 2, 1,"},
        {5, "0, pw / 2, 1"},
        {3, "ELSE"},
        {4, "LINE2 0, 0 - pw / 2, segLen, 0 - pw / 2"},
        {4, "LINE2 0, pw / 2, segLen, pw / 2"},
        {4, "IF i = 1 THEN LINE2 0, 0 - pw / 2, 0, pw / 2"},
        {4, "IF i = nPts - 1 THEN LINE2 segLen, 0 - pw / 2, segLen, pw / 2"},
        {4, "IF kdLinearMounting = 2 THEN"},
        {5, "LINE2 segLen / 2, litSide * pw / 2, segLen / 2, litSide * (pw / 2 + 0.08)"},
        {4, "ENDIF"},
        {3, "ENDIF"},
        {3, "DEL 2"},
        {2, "ENDIF"},
        {1, "NEXT i"},
        {0, "NEXT pass"},
    };
    lines.insert(lines.end(), rest.begin(), rest.end());
    return Join(lines) + Archicad::BuildCircuitText2D();
}

// (ay, az) is the light's direction across the strip: down for recessed and pendant, up from the
// top for cove, and for side mounting out of the lit edge at mid-height, tilted from downward; a
// tilt of 90 gives horizontal light. DEL 1 takes back the ADDy that centres the block, leaving the
// moved and turned frame for the arrows.
std::string LinearScript3D() {
    std::vector<ScriptLine> lines = {
        {0, "! Solvane - luminaria linear / fita de LED: perfil ao longo do percurso"},
        {0, "PEN kdSymbolPen"},
        {0, "! (a luz e calculada pelo Solvane a partir do IES, por trechos do comprimento medido)"},
        {0, "nPts = kdLinearCount"},
        {0, "pw = kdLinearProfileW"},
        {0, "ph = kdLinearProfileH"},
        {0, "cableTop = ph + kdLinearCable"},
        {0, "litSide = 1"},
        {0, "IF kdLinearLightLeft = 0 THEN litSide = -1"},
        {0, "oy = 0"},
        {0, "oz = 0"},
        {0, "ay = 0"},
        {0, "az = -1"},
        {0, "IF kdLinearMounting = 1 THEN"},
        {1, "oz = ph"},
        {1, "az = 1"},
        {0, "ENDIF"},
        {0, "IF kdLinearMounting = 2 THEN"},
        {1, "oy = litSide * pw / 2"},
        {1, "oz = ph / 2"},
        {1, "ay = litSide * SIN (kdLinearTilt)"},
        {1, "az = 0 - COS (kdLinearTilt)"},
        {0, "ENDIF"},
        {0, "tipY = oy + ay * 0.25"},
        {0, "tipZ = oz + az * 0.25"},
        {0, "backY = tipY - ay * 0.03"},
        {0, "backZ = tipZ - az * 0.03"},
        {0, "nextArrow = 0.5"},
        {0, "IF kdLinearLength < 1 THEN nextArrow = kdLinearLength / 2"},
        {0, "walked = 0"},
        {0, "FOR i = 1 TO nPts - 1"},
        {1, "x1 = kdLinearPath[i][1]"},
        {1, "y1 = kdLinearPath[i][2]"},
        {1, "dx = kdLinearPath[i + 1][1] - x1"},
        {1, "dy = kdLinearPath[i + 1][2] - y1"},
        {1, "segLen = SQR (dx * dx + dy * dy)"},
        {1, "IF segLen > 0.0001 THEN"},
    };
    lines.insert(lines.end(), SegmentAngleLines().begin(), SegmentAngleLines().end());
    // Arrows go every metre starting at 0.5 m, or at the middle of a path under 1 m, and walked
    // carries the distance across corners: segments of 0.7 and 0.9 get arrows 0.5 into the first
    // and 0.8 into the second. Pendant cables rise at each segment's start and, after the loop, at
    // the last point.
    const std::vector<ScriptLine> rest = {
        {2, "ADD x1, y1, 0"},
        {2, "ROTz segAng"},
        {2, "ADDy 0 - pw / 2"},
        {2, "BLOCK segLen, pw, ph"},
        {2, "DEL 1"},
        {2, "IF kdShowPhotometry AND GLOB_VIEW_TYPE <> 2 THEN"},
        {3, "WHILE nextArrow <= walked + segLen DO"},
        {4, "ax = nextArrow - walked"},
        {4, "LIN_ ax, oy, oz, ax, tipY, tipZ"},
        {4, "LIN_ ax, tipY, tipZ, ax + 0.015, backY, backZ"},
        {4, "LIN_ ax, tipY, tipZ, ax - 0.015, backY, backZ"},
        {4, "nextArrow = nextArrow + 1"},
        {3, "ENDWHILE"},
        {2, "ENDIF"},
        {2, "DEL 2"},
        {2, "walked = walked + segLen"},
        {2, "IF kdLinearMounting = 3 AND kdLinearCable > 0 THEN"},
        {3, "LIN_ x1, y1, ph, x1, y1, cableTop"},
        {2, "ENDIF"},
        {1, "ENDIF"},
        {0, "NEXT i"},
        {0, "IF kdLinearMounting = 3 AND kdLinearCable > 0 AND nPts > 1 THEN"},
        {1, "xEnd = kdLinearPath[nPts][1]"},
        {1, "yEnd = kdLinearPath[nPts][2]"},
        {1, "LIN_ xEnd, yEnd, ph, xEnd, yEnd, cableTop"},
        {0, "ENDIF"},
    };
    lines.insert(lines.end(), rest.begin(), rest.end());
    return Join(lines);
}

// Pairs codes 0 to 3 with MountingName's labels in a VALUES{2} list. Tilt and light side are shown
// only for side mounting and the cable only for pendant. The length, which LinearParameterTable
// measures from the path, is locked.
std::string LinearParameterScript() {
    std::string out = "VALUES{2} \"kdLinearMounting\"";
    for (std::int32_t m = 0; m <= 3; ++m)
        out += (m == 0 ? " " : ", ") + std::to_string(m) + ", \"" + MountingName(m) + "\"";
    out += "\r\n";
    out += "IF kdLinearMounting <> 2 THEN HIDEPARAMETER \"kdLinearTilt\", \"kdLinearLightLeft\"\r\n";
    out += "IF kdLinearMounting <> 3 THEN HIDEPARAMETER \"kdLinearCable\"\r\n";
    out += "LOCK \"kdLinearLength\"\r\n";
    return out;
}

} // namespace Kandelor::Photometry
