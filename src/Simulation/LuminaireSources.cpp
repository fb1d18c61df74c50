#include "Simulation/LuminaireSources.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <numeric>

#include "Photometry/IesPhotometry.hpp"
#include "Photometry/Orientation.hpp"
#include "Simulation/DisjointSets.hpp"
#include "Simulation/LuminairePlacement.hpp"

namespace Kandelor::Simulation {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kDegree = kPi / 180.0;
// ies2rad makes a luminaire of no declared size a sphere of this radius.
constexpr double kPointRadius = 0.0005;
// The converted luminaire is lowered by half its luminous height and this much (as LuminaireSceneFiles places it).
constexpr double kMountingClearance = 0.0005;
// Openings are taken at least this thick every way when they are compared: faces nearer than about a centimetre hide
// each other as coincident ones do.
constexpr double kStackedHalf = 0.005;
// Openings overlap when they share more than this depth along every axis; pieces that abut share none.
constexpr double kOverlapDepth = 0.001;
// Equal axes and places within these are one placement.
constexpr double kSameAxis = 1e-9;
constexpr double kSamePlace = 1e-6;
// A summed group's box may hold at most this many times the largest faces of its openings: beyond, its light would
// spread over places none of them stands in.
constexpr double kMostSpread = 2.0;
// Luminaires of different kinds are summed only when each stands this near the middle of their box: the sum moves
// their light there.
constexpr double kMostMove = 0.05;
// A table of the angles the members' tables share holds at most this many values; beyond, the regular step.
constexpr std::size_t kMostSharedValues = 181 * 361;

Point3D Add(const Point3D& a, const Point3D& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Point3D Scale(const Point3D& a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}
double Dot(const Point3D& a, const Point3D& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Point3D Cross(const Point3D& a, const Point3D& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Distance(const Point3D& a, const Point3D& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

Point3D Vec(const Photometry::Vector3& v) {
    return {v.x, v.y, v.z};
}

// One light source Radiance places: a luminaire, or one copy of its array.
struct Copy {
    std::size_t luminaire = 0;
    std::int32_t a = 0, b = 0;
    OpeningBox box;
};

Luminaire CopyOf(const Luminaire& l, std::int32_t a, std::int32_t b) {
    Luminaire copy = l;
    copy.x += a * l.arraySpacingX;
    copy.y += b * l.arraySpacingY;
    copy.arrayCountX = 1;
    copy.arrayCountY = 1;
    return copy;
}

std::string CopyName(const Luminaire& l, const Copy& c) {
    if (Radiance::LightSourceCount(l) <= 1)
        return l.name;
    return l.name + "[" + std::to_string(c.a + 1) + "," + std::to_string(c.b + 1) + "]";
}

// The linear luminaire a piece belongs to; empty for a luminaire that is not a piece.
std::string LinearOwner(const Luminaire& l) {
    if (!(l.pieceLength > 0.0))
        return {};
    if (!l.guidText.empty())
        return l.guidText;
    const std::size_t mark = l.name.rfind("_p");
    return mark == std::string::npos ? l.name : l.name.substr(0, mark);
}

bool SameAxes(const OpeningBox& a, const OpeningBox& b) {
    for (int i = 0; i < 3; ++i) {
        if (Distance(a.axes[i], b.axes[i]) > kSameAxis)
            return false;
    }
    return true;
}

// Sets of copies that keep the pieces of one linear luminaire apart.
struct CopySets {
    DisjointSets<std::size_t> sets;
    std::vector<std::vector<std::string>> owners; // per root, the linear luminaires its pieces belong to, sorted

    std::size_t Find(std::size_t k) { return sets.Find(k); }
    // Joins the sets of a and b unless that would put two pieces of one linear luminaire in one set.
    void Join(std::size_t a, std::size_t b) {
        a = Find(a);
        b = Find(b);
        if (a == b)
            return;
        std::vector<std::string> both;
        std::set_intersection(owners[a].begin(), owners[a].end(), owners[b].begin(), owners[b].end(),
                              std::back_inserter(both));
        if (!both.empty())
            return;
        const std::size_t root = sets.Join(a, b), other = root == a ? b : a;
        std::vector<std::string> merged;
        std::set_union(owners[a].begin(), owners[a].end(), owners[b].begin(), owners[b].end(),
                       std::back_inserter(merged));
        owners[root] = std::move(merged);
        owners[other].clear();
    }
};

// The pairs of copies whose openings overlap, nearest first: coincident ones are joined before a corner links their
// groups.
std::vector<std::pair<std::size_t, std::size_t>> OverlappingPairs(const std::vector<Copy>& copies) {
    struct Span {
        double low[3], high[3];
    };
    std::vector<Span> spans(copies.size());
    for (std::size_t k = 0; k < copies.size(); ++k) {
        const OpeningBox& box = copies[k].box;
        const double c[3] = {box.centre.x, box.centre.y, box.centre.z};
        for (int q = 0; q < 3; ++q) {
            double reach = 0.0;
            for (int i = 0; i < 3; ++i) {
                const double along = q == 0 ? box.axes[i].x : q == 1 ? box.axes[i].y : box.axes[i].z;
                reach += std::max(box.half[i], kStackedHalf) * std::abs(along);
            }
            spans[k].low[q] = c[q] - reach;
            spans[k].high[q] = c[q] + reach;
        }
    }
    std::vector<std::size_t> order(copies.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return spans[a].low[0] < spans[b].low[0]; });
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const Span& a = spans[order[i]];
        for (std::size_t j = i + 1; j < order.size() && spans[order[j]].low[0] < a.high[0]; ++j) {
            const Span& b = spans[order[j]];
            if (b.low[1] >= a.high[1] || a.low[1] >= b.high[1] || b.low[2] >= a.high[2] || a.low[2] >= b.high[2])
                continue;
            if (OpeningsOverlap(copies[order[i]].box, copies[order[j]].box))
                pairs.emplace_back(std::min(order[i], order[j]), std::max(order[i], order[j]));
        }
    }
    std::sort(pairs.begin(), pairs.end(), [&](const auto& p, const auto& q) {
        const double dp = Distance(copies[p.first].box.centre, copies[p.second].box.centre);
        const double dq = Distance(copies[q.first].box.centre, copies[q.second].box.centre);
        return dp != dq ? dp < dq : p < q;
    });
    return pairs;
}

// The photometry as ies2rad is given it, for comparing two luminaires' conversions.
std::string ConversionText(const Luminaire& l) {
    Photometry::IesPhotometry p = PiecePhotometry(l);
    p.keywords.clear();
    p.otherLines.clear();
    return Photometry::WriteIesText(p);
}

// The share of its light that reaches Radiance with the photometry: maintenance factor, dimming and ballast factor
// (ies2rad scales by the ballast factor as by the multiplier).
double LightShare(const Luminaire& l) {
    return l.settings.maintenanceFactor * l.dimming * l.photometry.ballastFactor;
}

// A photometry whose intensities a summed table can take: type C, no tilt data, one row of candela per horizontal
// angle and one value per vertical angle, angles ascending within 0..180 and 0..360.
bool Summable(const Photometry::IesPhotometry& p) {
    if (p.photometricType != 1 || p.tiltMode != 0 || p.verticalAngles.empty() || p.horizontalAngles.empty() ||
        p.candela.size() != p.horizontalAngles.size() || !Photometry::IsAscending(p.verticalAngles) ||
        !Photometry::IsAscending(p.horizontalAngles) || p.verticalAngles.front() < 0.0 ||
        p.verticalAngles.back() > 180.0 || p.horizontalAngles.front() < 0.0 || p.horizontalAngles.back() > 360.0)
        return false;
    for (const std::vector<double>& row : p.candela) {
        if (row.size() != p.verticalAngles.size())
            return false;
    }
    return true;
}

// Every horizontal angle in 0..360 at which the photometry's table, unfolded by its symmetry, has a value.
std::vector<double> UnfoldedHorizontalAngles(const Photometry::IesPhotometry& p) {
    const std::vector<double>& h = p.horizontalAngles;
    std::vector<double> out;
    if (h.size() <= 1)
        return out;
    const double first = h.front(), last = h.back();
    for (const double c : h) {
        out.push_back(c);
        if (Photometry::AnglesEqual(first, 0.0) && Photometry::AnglesEqual(last, 90.0)) {
            out.insert(out.end(), {180.0 - c, 180.0 + c, 360.0 - c});
        } else if ((Photometry::AnglesEqual(first, 0.0) && Photometry::AnglesEqual(last, 180.0)) ||
                   (Photometry::AnglesEqual(first, 180.0) && Photometry::AnglesEqual(last, 360.0))) {
            out.push_back(360.0 - c);
        } else if (Photometry::AnglesEqual(first, 90.0) && Photometry::AnglesEqual(last, 270.0)) {
            out.push_back(c <= 180.0 ? 180.0 - c : 540.0 - c);
        }
    }
    return out;
}

void SortUnique(std::vector<double>& angles) {
    std::sort(angles.begin(), angles.end());
    angles.erase(std::unique(angles.begin(), angles.end(), Photometry::AnglesEqual), angles.end());
}

std::vector<double> Steps(double first, double last, double step) {
    std::vector<double> out;
    const int n = static_cast<int>(std::lround((last - first) / step));
    for (int k = 0; k <= n; ++k)
        out.push_back(first + (last - first) * k / n);
    return out;
}

// Six significant digits: a summed value needs no more, and the file stays short.
double Rounded(double value) {
    if (!(value > 0.0))
        return 0.0;
    const double scale = std::pow(10.0, 5 - static_cast<int>(std::floor(std::log10(value))));
    return std::round(value * scale) / scale;
}

// The box's corners' coordinates along the three axes.
void Reach(const OpeningBox& box, const std::array<Point3D, 3>& frame, double (&low)[3], double (&high)[3]) {
    for (int q = 0; q < 3; ++q) {
        double reach = 0.0;
        for (int i = 0; i < 3; ++i)
            reach += box.half[i] * std::abs(Dot(box.axes[i], frame[q]));
        const double c = Dot(box.centre, frame[q]);
        low[q] = std::min(low[q], c - reach);
        high[q] = std::max(high[q], c + reach);
    }
}

// The area of the box's largest face.
double LargestFace(const OpeningBox& box) {
    return 4.0 * std::max({box.half[0] * box.half[1], box.half[1] * box.half[2], box.half[0] * box.half[2]});
}

struct Summed {
    bool ok = false;
    Luminaire source;
};

// One source for the copies of a group: see PlanLightSources.
Summed SumGroup(const Scene& scene, const std::vector<Copy>& copies, const std::vector<std::size_t>& members) {
    Summed out;
    const Copy& first = copies[members.front()];
    const Luminaire lead = CopyOf(scene.luminaires[first.luminaire], first.a, first.b);
    bool sameAxes = true, samePlace = true, samePhotometry = true;
    const std::string leadText = ConversionText(lead);
    double share = 0.0;
    for (const std::size_t m : members) {
        const Copy& c = copies[m];
        const Luminaire& l = scene.luminaires[c.luminaire];
        sameAxes = sameAxes && SameAxes(c.box, first.box);
        samePlace = samePlace && Distance(c.box.centre, first.box.centre) <= kSamePlace;
        samePhotometry = samePhotometry && ConversionText(l) == leadText;
        share += l.settings.maintenanceFactor * l.dimming;
    }
    if (sameAxes && samePlace && samePhotometry) {
        // ies2rad scales the whole conversion by this factor: the sum is exact.
        out.source = lead;
        out.source.settings.maintenanceFactor = share;
        out.source.dimming = 1.0;
        out.ok = true;
        return out;
    }

    std::vector<Photometry::IesPhotometry> photometries;
    for (const std::size_t m : members) {
        photometries.push_back(PiecePhotometry(scene.luminaires[copies[m].luminaire]));
        if (!Summable(photometries.back()))
            return out;
    }
    // The group's axes: the ones all share, else the scene's.
    const std::array<Point3D, 3> frame =
        sameAxes ? first.box.axes : std::array<Point3D, 3>{Point3D{1, 0, 0}, Point3D{0, 1, 0}, Point3D{0, 0, 1}};
    double low[3] = {1e300, 1e300, 1e300}, high[3] = {-1e300, -1e300, -1e300};
    double faces = 0.0;
    for (const std::size_t m : members) {
        Reach(copies[m].box, frame, low, high);
        faces += LargestFace(copies[m].box);
    }
    const double size[3] = {high[0] - low[0], high[1] - low[1], high[2] - low[2]};
    if (std::max({size[0] * size[1], size[1] * size[2], size[0] * size[2]}) > kMostSpread * faces + 1e-9)
        return out;
    // One source spreads each member's light evenly over its box: members of one kind tile it evenly, others must
    // stand at its middle (not a downlight set in a luminous ceiling, whose light would move a metre).
    if (!(samePhotometry && sameAxes)) {
        for (const std::size_t m : members) {
            for (int q = 0; q < 3; ++q) {
                if (std::abs(Dot(copies[m].box.centre, frame[q]) - (low[q] + high[q]) / 2) > kMostMove)
                    return out;
            }
        }
    }

    // The angles: those of every member's table in the shared axes (each member's table is bilinear between them, so
    // their sum is exact at and between them), else a regular step.
    std::vector<double> vertical, horizontal;
    if (sameAxes) {
        bool turns = false;
        for (const Photometry::IesPhotometry& p : photometries) {
            vertical.insert(vertical.end(), p.verticalAngles.begin(), p.verticalAngles.end());
            const std::vector<double> unfolded = UnfoldedHorizontalAngles(p);
            horizontal.insert(horizontal.end(), unfolded.begin(), unfolded.end());
            turns = turns || p.horizontalAngles.size() > 1;
        }
        SortUnique(vertical);
        if (turns) {
            horizontal.insert(horizontal.end(), {0.0, 360.0});
            SortUnique(horizontal);
        } else {
            horizontal = {0.0};
        }
    }
    if (!sameAxes || vertical.size() * horizontal.size() > kMostSharedValues) {
        vertical = Steps(0.0, 180.0, kSummedAngleStep);
        horizontal = Steps(0.0, 360.0, kSummedAngleStep);
    }

    Photometry::IesPhotometry sum;
    sum.numberOfLamps = 1;
    sum.lumensPerLamp = -1.0;
    sum.candelaMultiplier = 1.0;
    sum.photometricType = 1;
    sum.unitsType = 2;
    // ies2rad's axes: length along x, width along y, height along z. A face of no width would be no surface.
    sum.length = std::max(size[0], 2 * kPointRadius);
    sum.width = std::max(size[1], 2 * kPointRadius);
    sum.height = size[2] > 2 * kPointRadius ? size[2] : 0.0;
    sum.verticalAngles = vertical;
    sum.horizontalAngles = horizontal;
    sum.candela.assign(horizontal.size(), std::vector<double>(vertical.size(), 0.0));
    // Each member's axes in the scene as the columns of a matrix: its angles of a direction of the scene.
    std::vector<Photometry::Matrix3> own(members.size());
    for (std::size_t k = 0; k < members.size(); ++k) {
        const std::array<Point3D, 3>& axes = copies[members[k]].box.axes;
        own[k] = {
            {{axes[0].x, axes[1].x, axes[2].x}, {axes[0].y, axes[1].y, axes[2].y}, {axes[0].z, axes[1].z, axes[2].z}}};
    }
    for (std::size_t j = 0; j < horizontal.size(); ++j) {
        for (std::size_t i = 0; i < vertical.size(); ++i) {
            double value = 0.0;
            for (std::size_t k = 0; k < members.size(); ++k) {
                const Copy& c = copies[members[k]];
                double gamma = vertical[i], cAngle = horizontal[j];
                if (!sameAxes) {
                    // The direction in the scene, then in the member's own axes.
                    const double g = vertical[i] * kDegree, h = horizontal[j] * kDegree;
                    Photometry::DirectionToAngles(
                        own[k], {std::sin(g) * std::cos(h), std::sin(g) * std::sin(h), -std::cos(g)}, gamma, cAngle);
                }
                value +=
                    LightShare(scene.luminaires[c.luminaire]) * Photometry::IntensityAt(photometries[k], gamma, cAngle);
            }
            sum.candela[j][i] = Rounded(value);
        }
    }

    // Placed with the lead's axes (or none), its box's middle where the group's is.
    Luminaire source = lead;
    source.photometry = std::move(sum);
    source.settings.centerX = source.settings.centerY = source.settings.centerZ = 0.0;
    source.settings.maintenanceFactor = 1.0;
    source.dimming = 1.0;
    source.lengthFactor = 1.0;
    source.pieceLength = 0.0;
    if (!sameAxes) {
        source.settings.c0Rotation = source.settings.tiltAngle = source.settings.tiltDirection = 0.0;
        source.rotation = 0.0;
        source.mirrored = false;
    }
    Point3D middle;
    for (int q = 0; q < 3; ++q)
        middle = Add(middle, Scale(frame[q], (low[q] + high[q]) / 2));
    const double drop = -(source.photometry.height / 2 + kMountingClearance);
    source.x = source.y = source.z = 0.0;
    const Point3D lowered = LuminaireToWorld(
        source, Vec(Photometry::MultiplyMatrixVector(Photometry::OrientationMatrix(source.settings), {0, 0, drop})),
        true);
    source.x = middle.x - lowered.x;
    source.y = middle.y - lowered.y;
    source.z = middle.z - lowered.z;
    out.source = std::move(source);
    out.ok = true;
    return out;
}

// Groups named one by one in a log line, and luminaires named in a group; beyond, their count.
constexpr std::size_t kGroupsNamed = 6;
constexpr std::size_t kMembersNamed = 8;

std::string JoinNames(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t k = 0; k < names.size() && k < kMembersNamed; ++k)
        text += (k > 0 ? " + " : "") + names[k];
    if (names.size() > kMembersNamed)
        text += " e mais " + std::to_string(names.size() - kMembersNamed);
    return text;
}

std::string NamedGroups(const std::vector<std::vector<std::string>>& groups) {
    std::string text;
    for (std::size_t g = 0; g < groups.size() && g < kGroupsNamed; ++g)
        text += (g > 0 ? "; " : "") + JoinNames(groups[g]);
    if (groups.size() > kGroupsNamed)
        text += "; e mais " + std::to_string(groups.size() - kGroupsNamed) + " grupo(s)";
    return text;
}

} // namespace

OpeningBox LuminaireOpening(const Luminaire& l) {
    const Photometry::IesPhotometry p = PiecePhotometry(l);
    const double metres = Photometry::UnitsToMetres(p.unitsType);
    const double length = std::abs(p.length) * metres, width = std::abs(p.width) * metres,
                 height = std::abs(p.height) * metres;
    OpeningBox box;
    box.half = {length / 2, width / 2, height / 2};
    if (!(length > 0.0) && !(width > 0.0) && !(height > 0.0))
        box.half = {kPointRadius, kPointRadius, kPointRadius};
    const Photometry::Matrix3 orientation = Photometry::OrientationMatrix(l.settings);
    const double drop =
        -(0.5 * std::abs(l.photometry.height) * Photometry::UnitsToMetres(l.photometry.unitsType) + kMountingClearance);
    const Point3D centre{l.settings.centerX, l.settings.centerY, l.settings.centerZ};
    box.centre =
        LuminaireToWorld(l, Add(centre, Vec(Photometry::MultiplyMatrixVector(orientation, {0, 0, drop}))), false);
    const Photometry::Vector3 unit[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int i = 0; i < 3; ++i)
        box.axes[i] = LuminaireToWorld(l, Vec(Photometry::MultiplyMatrixVector(orientation, unit[i])), true);
    return box;
}

bool OpeningsOverlap(const OpeningBox& a, const OpeningBox& b) {
    std::array<double, 3> ha, hb;
    for (int i = 0; i < 3; ++i) {
        ha[i] = std::max(a.half[i], kStackedHalf);
        hb[i] = std::max(b.half[i], kStackedHalf);
    }
    const Point3D between{b.centre.x - a.centre.x, b.centre.y - a.centre.y, b.centre.z - a.centre.z};
    // Separating axes: the faces of each box and the crossings of their edges.
    std::vector<Point3D> axes(a.axes.begin(), a.axes.end());
    axes.insert(axes.end(), b.axes.begin(), b.axes.end());
    for (const Point3D& u : a.axes) {
        for (const Point3D& v : b.axes) {
            const Point3D n = Cross(u, v);
            const double length = std::sqrt(Dot(n, n));
            if (length > 1e-6)
                axes.push_back(Scale(n, 1.0 / length));
        }
    }
    for (const Point3D& axis : axes) {
        double reach = 0.0;
        for (int i = 0; i < 3; ++i)
            reach += ha[i] * std::abs(Dot(a.axes[i], axis)) + hb[i] * std::abs(Dot(b.axes[i], axis));
        if (reach - std::abs(Dot(between, axis)) <= kOverlapDepth)
            return false;
    }
    return true;
}

LightSources PlanLightSources(const Scene& scene) {
    LightSources plan;
    std::vector<Copy> copies;
    std::vector<std::size_t> firstCopy(scene.luminaires.size() + 1, 0);
    for (std::size_t i = 0; i < scene.luminaires.size(); ++i) {
        firstCopy[i] = copies.size();
        const Luminaire& l = scene.luminaires[i];
        const OpeningBox box = LuminaireOpening(l);
        for (std::int32_t a = 0; a < std::max(l.arrayCountX, 1); ++a) {
            for (std::int32_t b = 0; b < std::max(l.arrayCountY, 1); ++b) {
                Copy c{i, a, b, box};
                c.box.centre = Add(box.centre, {a * l.arraySpacingX, b * l.arraySpacingY, 0.0});
                copies.push_back(c);
            }
        }
    }
    firstCopy[scene.luminaires.size()] = copies.size();

    CopySets sets{DisjointSets<std::size_t>(copies.size()), std::vector<std::vector<std::string>>(copies.size())};
    for (std::size_t k = 0; k < copies.size(); ++k) {
        if (std::string owner = LinearOwner(scene.luminaires[copies[k].luminaire]); !owner.empty())
            sets.owners[k] = {std::move(owner)};
    }
    // Copies with one opening in one place are joined at once, the first of them standing for all in the search for
    // overlaps: a stack of thousands would be millions of pairs.
    std::map<std::array<long long, 15>, std::size_t> places;
    std::vector<std::size_t> distinct;
    for (std::size_t k = 0; k < copies.size(); ++k) {
        const OpeningBox& b = copies[k].box;
        const auto q = [](double v, double unit) { return std::llround(v / unit); };
        std::array<long long, 15> key{q(b.centre.x, kSamePlace), q(b.centre.y, kSamePlace), q(b.centre.z, kSamePlace),
                                      q(b.half[0], kSamePlace),  q(b.half[1], kSamePlace),  q(b.half[2], kSamePlace)};
        for (int i = 0; i < 3; ++i) {
            key[6 + 3 * i] = q(b.axes[i].x, kSameAxis);
            key[7 + 3 * i] = q(b.axes[i].y, kSameAxis);
            key[8 + 3 * i] = q(b.axes[i].z, kSameAxis);
        }
        const auto [at, added] = places.emplace(key, k);
        if (added)
            distinct.push_back(k);
        else
            sets.Join(at->second, k);
    }
    std::vector<Copy> representatives;
    for (const std::size_t k : distinct)
        representatives.push_back(copies[k]);
    for (const auto& [a, b] : OverlappingPairs(representatives))
        sets.Join(distinct[a], distinct[b]);

    // Groups in the order of their first copy; each summed into one source, or left apart and named.
    std::vector<std::vector<std::size_t>> groups(copies.size());
    for (std::size_t k = 0; k < copies.size(); ++k)
        groups[sets.Find(k)].push_back(k);
    std::vector<std::int64_t> summedSource(copies.size(), -1); // per copy, its group's source among `summedSources`
    std::vector<Luminaire> summedSources;
    for (const std::vector<std::size_t>& group : groups) {
        if (group.size() < 2)
            continue;
        std::vector<std::string> names;
        for (const std::size_t k : group)
            names.push_back(CopyName(scene.luminaires[copies[k].luminaire], copies[k]));
        Summed s = SumGroup(scene, copies, group);
        if (!s.ok) {
            plan.unsummed.push_back(std::move(names));
            continue;
        }
        for (const std::size_t k : group)
            summedSource[k] = static_cast<std::int64_t>(summedSources.size());
        summedSources.push_back(std::move(s.source));
        plan.summed.push_back(std::move(names));
        plan.summedLuminaires += group.size();
    }

    // Each luminaire as it is when none of its copies is summed; else each of its copies apart, and its share of the
    // summed sources.
    plan.ofLuminaire.assign(scene.luminaires.size(), {});
    std::vector<std::vector<std::size_t>> summedOf(scene.luminaires.size());
    for (std::size_t i = 0; i < scene.luminaires.size(); ++i) {
        const Luminaire& l = scene.luminaires[i];
        bool whole = true;
        for (std::size_t k = firstCopy[i]; k < firstCopy[i + 1]; ++k)
            whole = whole && summedSource[k] < 0;
        if (whole) {
            plan.ofLuminaire[i].push_back(plan.sources.size());
            plan.sources.push_back(l);
            continue;
        }
        for (std::size_t k = firstCopy[i]; k < firstCopy[i + 1]; ++k) {
            if (summedSource[k] >= 0) {
                summedOf[i].push_back(static_cast<std::size_t>(summedSource[k]));
                continue;
            }
            plan.ofLuminaire[i].push_back(plan.sources.size());
            plan.sources.push_back(CopyOf(l, copies[k].a, copies[k].b));
        }
    }
    const std::size_t own = plan.sources.size();
    for (std::size_t i = 0; i < scene.luminaires.size(); ++i) {
        for (const std::size_t s : summedOf[i]) {
            if (std::find(plan.ofLuminaire[i].begin(), plan.ofLuminaire[i].end(), own + s) == plan.ofLuminaire[i].end())
                plan.ofLuminaire[i].push_back(own + s);
        }
    }
    for (Luminaire& s : summedSources)
        plan.sources.push_back(std::move(s));

    for (const Luminaire& s : plan.sources) {
        const OpeningBox box = LuminaireOpening(s);
        for (std::int32_t a = 0; a < std::max(s.arrayCountX, 1); ++a) {
            for (std::int32_t b = 0; b < std::max(s.arrayCountY, 1); ++b) {
                plan.openings.push_back(box);
                plan.openings.back().centre = Add(box.centre, {a * s.arraySpacingX, b * s.arraySpacingY, 0.0});
            }
        }
    }
    return plan;
}

std::vector<std::string> LightSourceLines(const LightSources& plan) {
    std::vector<std::string> lines;
    if (!plan.summed.empty())
        lines.push_back("luminarias sobrepostas: " + std::to_string(plan.summedLuminaires) +
                        " luminaria(s) cujas aberturas se cobrem somadas em " + std::to_string(plan.summed.size()) +
                        " fonte(s) de luz, cada uma com a luz de todas as suas (o Radiance nao soma fontes que se "
                        "cobrem): " +
                        NamedGroups(plan.summed));
    if (!plan.unsummed.empty())
        lines.push_back("luminarias sobrepostas que o calculo nao soma (fotometria tipo A ou B ou com TILT, ou "
                        "aberturas que uma fonte so nao representa): a luz que uma encobre da outra fica fora do "
                        "calculo: " +
                        NamedGroups(plan.unsummed));
    return lines;
}

} // namespace Kandelor::Simulation
