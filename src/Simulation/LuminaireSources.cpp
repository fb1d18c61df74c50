#include "Simulation/LuminaireSources.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <numeric>
#include <optional>
#include <unordered_map>

#include "Photometry/ConverterShape.hpp"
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

// The copies of the scene's luminaires in luminaire order; those of luminaire i are first[i] to first[i + 1].
struct CopyList {
    std::vector<Copy> copies;
    std::vector<std::size_t> first;
};

CopyList ListCopies(const Scene& scene) {
    CopyList out;
    out.first.assign(scene.luminaires.size() + 1, 0);
    for (std::size_t i = 0; i < scene.luminaires.size(); ++i) {
        out.first[i] = out.copies.size();
        const Luminaire& l = scene.luminaires[i];
        const OpeningBox box = LuminaireOpening(l);
        for (std::int32_t a = 0; a < std::max(l.arrayCountX, 1); ++a) {
            for (std::int32_t b = 0; b < std::max(l.arrayCountY, 1); ++b) {
                Copy c{i, a, b, box};
                c.box.centre = Add(box.centre, {a * l.arraySpacingX, b * l.arraySpacingY, 0.0});
                out.copies.push_back(c);
            }
        }
    }
    out.first[scene.luminaires.size()] = out.copies.size();
    return out;
}

Luminaire CopyOf(const Luminaire& l, std::int32_t a, std::int32_t b) {
    Luminaire copy = l;
    copy.x += a * l.arraySpacingX;
    copy.y += b * l.arraySpacingY;
    copy.arrayCountX = 1;
    copy.arrayCountY = 1;
    return copy;
}

Luminaire CopyOf(const Scene& scene, const Copy& c) {
    return CopyOf(scene.luminaires[c.luminaire], c.a, c.b);
}

std::string CopyName(const Scene& scene, const Copy& c) {
    const Luminaire& l = scene.luminaires[c.luminaire];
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

// The photometry as ies2rad is given it, for comparing two luminaires' conversions.
std::string ConversionText(const Luminaire& l) {
    Photometry::IesPhotometry p = PiecePhotometry(l);
    p.keywords.clear();
    p.otherLines.clear();
    return Photometry::WriteIesText(p);
}

// Luminaires converted alike, each by the first of them; a luminaire's text is made once, when first asked for.
struct Conversions {
    std::vector<std::optional<std::size_t>> alike; // per luminaire of the scene
    std::unordered_map<std::string, std::size_t> first;
};

std::size_t ConvertedAlike(Conversions& conversions, const Scene& scene, std::size_t i) {
    std::optional<std::size_t>& alike = conversions.alike[i];
    if (!alike)
        alike = conversions.first.emplace(ConversionText(scene.luminaires[i]), i).first->second;
    return *alike;
}

// One opening in one place: its centre, size and axes, each rounded to what counts as equal.
using PlaceKey = std::array<long long, 15>;

PlaceKey PlaceOf(const OpeningBox& box) {
    const auto q = [](double v, double unit) { return std::llround(v / unit); };
    PlaceKey key{q(box.centre.x, kSamePlace), q(box.centre.y, kSamePlace), q(box.centre.z, kSamePlace),
                 q(box.half[0], kSamePlace),  q(box.half[1], kSamePlace),  q(box.half[2], kSamePlace)};
    for (int i = 0; i < 3; ++i) {
        key[6 + 3 * i] = q(box.axes[i].x, kSameAxis);
        key[7 + 3 * i] = q(box.axes[i].y, kSameAxis);
        key[8 + 3 * i] = q(box.axes[i].z, kSameAxis);
    }
    return key;
}

// Exact copies: one opening in one place with one photometry as converted. ies2rad scales a whole conversion by its
// multiplier, so their light is exactly one of them with the sum of their maintenance factors times dimmings, whatever
// becomes of the group around them.
struct Stack {
    std::vector<std::size_t> copies;
    double multiplier = 0.0;
};

struct Stacks {
    std::vector<Stack> list;                      // in the order of their first copies
    std::vector<std::vector<std::size_t>> places; // the stacks of each place, in the same order
};

Stacks StackCopies(const Scene& scene, const std::vector<Copy>& copies, Conversions& conversions) {
    Stacks out;
    std::map<PlaceKey, std::size_t> placeIndex;
    // Photometries are compared only where a place holds more than one luminaire.
    const auto photometry = [&](std::size_t i) { return ConvertedAlike(conversions, scene, i); };
    std::map<std::pair<std::size_t, std::size_t>, std::size_t> stackOf; // by place and photometry
    for (std::size_t k = 0; k < copies.size(); ++k) {
        const std::size_t i = copies[k].luminaire;
        const auto [at, added] = placeIndex.emplace(PlaceOf(copies[k].box), out.places.size());
        const std::size_t place = at->second;
        if (added)
            out.places.emplace_back();
        std::vector<std::size_t>& here = out.places[place];
        const std::size_t first = here.empty() ? 0 : copies[out.list[here.front()].copies.front()].luminaire;
        std::size_t s = out.list.size();
        if (here.size() == 1 && first == i) {
            s = here.front(); // the copies of one array
        } else if (!here.empty()) {
            stackOf.emplace(std::pair{place, photometry(first)}, here.front());
            s = stackOf.emplace(std::pair{place, photometry(i)}, out.list.size()).first->second;
        }
        if (s == out.list.size()) {
            here.push_back(s);
            out.list.emplace_back();
        }
        Stack& stack = out.list[s];
        stack.copies.push_back(k);
        stack.multiplier += scene.luminaires[i].settings.maintenanceFactor * scene.luminaires[i].dimming;
    }
    return out;
}

bool Meet(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    std::vector<std::string> both;
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(both));
    return !both.empty();
}

// The linear luminaires the pieces of a stack belong to, sorted.
std::vector<std::string> OwnersOf(const Scene& scene, const std::vector<Copy>& copies, const Stack& stack) {
    std::vector<std::string> owners;
    for (const std::size_t k : stack.copies) {
        if (std::string owner = LinearOwner(scene.luminaires[copies[k].luminaire]); !owner.empty())
            owners.push_back(std::move(owner));
    }
    std::sort(owners.begin(), owners.end());
    owners.erase(std::unique(owners.begin(), owners.end()), owners.end());
    return owners;
}

// Sets of stacks that keep the pieces of one linear luminaire apart.
struct StackSets {
    DisjointSets<std::size_t> sets;
    std::vector<std::vector<std::string>> owners; // per root, the linear luminaires its pieces belong to, sorted

    std::size_t Find(std::size_t k) { return sets.Find(k); }
    // Joins the sets of a and b unless that would put two pieces of one linear luminaire in one set; false then.
    bool Join(std::size_t a, std::size_t b) {
        a = Find(a);
        b = Find(b);
        if (a == b)
            return true;
        if (Meet(owners[a], owners[b]))
            return false;
        const std::size_t root = sets.Join(a, b), other = root == a ? b : a;
        std::vector<std::string> merged;
        std::set_union(owners[a].begin(), owners[a].end(), owners[b].begin(), owners[b].end(),
                       std::back_inserter(merged));
        owners[root] = std::move(merged);
        owners[other].clear();
        return true;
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

struct StackGroups {
    // The stacks whose openings overlap, joined; groups in the order of their first copies.
    std::vector<std::vector<std::size_t>> groups;
    // Stacks that overlap but stay apart because their sum would join two pieces of one linear luminaire, though
    // they hold no pieces of one (pieces of one abut by design, at most a corner over each other).
    std::vector<std::pair<std::size_t, std::size_t>> apart;
};

StackGroups GroupStacks(const Scene& scene, const std::vector<Copy>& copies, const Stacks& stacks) {
    const std::size_t count = stacks.list.size();
    std::vector<std::vector<std::string>> owners(count);
    for (std::size_t s = 0; s < count; ++s)
        owners[s] = OwnersOf(scene, copies, stacks.list[s]);
    StackSets sets{DisjointSets<std::size_t>(count), owners};
    StackGroups out;
    const auto join = [&](std::size_t a, std::size_t b) {
        if (!sets.Join(a, b) && !Meet(owners[a], owners[b]))
            out.apart.emplace_back(std::min(a, b), std::max(a, b));
    };
    // The stacks of one place are joined at once, the first standing for all in the search for overlaps: thousands
    // of luminaires in one place would be millions of pairs.
    std::vector<Copy> representatives;
    std::vector<std::size_t> representedStack;
    for (const std::vector<std::size_t>& place : stacks.places) {
        for (std::size_t k = 1; k < place.size(); ++k)
            join(place.front(), place[k]);
        representatives.push_back(copies[stacks.list[place.front()].copies.front()]);
        representedStack.push_back(place.front());
    }
    for (const auto& [a, b] : OverlappingPairs(representatives))
        join(representedStack[a], representedStack[b]);

    std::vector<std::vector<std::size_t>> byRoot(count);
    for (std::size_t s = 0; s < count; ++s)
        byRoot[sets.Find(s)].push_back(s);
    for (std::vector<std::size_t>& group : byRoot) {
        if (!group.empty())
            out.groups.push_back(std::move(group));
    }
    std::sort(out.apart.begin(), out.apart.end());
    return out;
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

// One stack of a group to be summed: its first copy, its photometry, and the share of that photometry's light it
// carries: the maintenance factors times dimmings of its copies and the ballast factor as the calculation reads it
// (ies2rad scales by the ballast factor as by the multiplier).
struct Summand {
    const Copy* copy = nullptr;
    Photometry::IesPhotometry photometry;
    std::size_t convertedAlike = 0; // the first luminaire converted alike
    double share = 0.0;
};

std::vector<Summand> SummandsOf(const Scene& scene, const std::vector<Copy>& copies, const Stacks& stacks,
                                const std::vector<std::size_t>& group, Conversions& conversions) {
    std::vector<Summand> out;
    for (const std::size_t s : group) {
        const Stack& stack = stacks.list[s];
        const Copy& c = copies[stack.copies.front()];
        const Luminaire& l = scene.luminaires[c.luminaire];
        // Each member's light as its own conversion gives it: its tables completed where they stop short.
        Photometry::IesPhotometry photometry = PiecePhotometry(l);
        Photometry::CompleteAngleTables(photometry, Photometry::kContractFieldNames);
        out.push_back({&c, std::move(photometry), ConvertedAlike(conversions, scene, c.luminaire),
                       stack.multiplier * Photometry::BallastFactorAsRead(l.photometry)});
    }
    return out;
}

// How a group is one source: a table in the axes all its members share (else the scene's), over the box that holds
// all their openings.
struct SumShape {
    bool sameAxes = true;
    std::array<Point3D, 3> frame{Point3D{1, 0, 0}, Point3D{0, 1, 0}, Point3D{0, 0, 1}};
    double low[3] = {1e300, 1e300, 1e300}, high[3] = {-1e300, -1e300, -1e300};
};

// None when one source cannot carry the group's light (see PlanLightSources).
std::optional<SumShape> ShapeOfSum(const std::vector<Summand>& summands) {
    SumShape shape;
    bool samePhotometry = true;
    const Summand& first = summands.front();
    for (const Summand& s : summands) {
        if (!Summable(s.photometry))
            return std::nullopt;
        shape.sameAxes = shape.sameAxes && SameAxes(s.copy->box, first.copy->box);
        samePhotometry = samePhotometry && s.convertedAlike == first.convertedAlike;
    }
    if (shape.sameAxes)
        shape.frame = first.copy->box.axes;
    double faces = 0.0;
    for (const Summand& s : summands) {
        Reach(s.copy->box, shape.frame, shape.low, shape.high);
        faces += LargestFace(s.copy->box);
    }
    const double size[3] = {shape.high[0] - shape.low[0], shape.high[1] - shape.low[1], shape.high[2] - shape.low[2]};
    if (std::max({size[0] * size[1], size[1] * size[2], size[0] * size[2]}) > kMostSpread * faces + 1e-9)
        return std::nullopt;
    // One source spreads each member's light evenly over its box: members of one kind tile it evenly, others must
    // stand at its middle (not a downlight set in a luminous ceiling, whose light would move a metre).
    if (!(samePhotometry && shape.sameAxes)) {
        for (const Summand& s : summands) {
            for (int q = 0; q < 3; ++q) {
                if (std::abs(Dot(s.copy->box.centre, shape.frame[q]) - (shape.low[q] + shape.high[q]) / 2) > kMostMove)
                    return std::nullopt;
            }
        }
    }
    return shape;
}

// The angles of the summed table: those of every member's table in the shared axes (each member's table is bilinear
// between them, so their sum is exact at and between them), else a regular step.
void SummedAngles(const std::vector<Summand>& summands, bool sameAxes, std::vector<double>& vertical,
                  std::vector<double>& horizontal) {
    vertical.clear();
    horizontal.clear();
    if (sameAxes) {
        bool turns = false;
        for (const Summand& s : summands) {
            const Photometry::IesPhotometry& p = s.photometry;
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
}

// The photometry of the sum: at every angle of its table, the members' intensities along that direction weighted by
// their shares; its opening the group's box.
Photometry::IesPhotometry SummedTable(const std::vector<Summand>& summands, const SumShape& shape) {
    Photometry::IesPhotometry sum;
    sum.numberOfLamps = 1;
    sum.lumensPerLamp = -1.0;
    sum.candelaMultiplier = 1.0;
    sum.photometricType = 1;
    sum.unitsType = 2;
    // ies2rad's axes: length along x, width along y, height along z. A face of no width would be no surface.
    const double size[3] = {shape.high[0] - shape.low[0], shape.high[1] - shape.low[1], shape.high[2] - shape.low[2]};
    sum.length = std::max(size[0], 2 * kPointRadius);
    sum.width = std::max(size[1], 2 * kPointRadius);
    sum.height = size[2] > 2 * kPointRadius ? size[2] : 0.0;
    SummedAngles(summands, shape.sameAxes, sum.verticalAngles, sum.horizontalAngles);
    const std::vector<double>& vertical = sum.verticalAngles;
    const std::vector<double>& horizontal = sum.horizontalAngles;
    sum.candela.assign(horizontal.size(), std::vector<double>(vertical.size(), 0.0));
    // Each member's axes in the scene as the columns of a matrix: its angles of a direction of the scene.
    std::vector<Photometry::Matrix3> own(summands.size());
    for (std::size_t k = 0; k < summands.size(); ++k) {
        const std::array<Point3D, 3>& axes = summands[k].copy->box.axes;
        own[k] = {
            {{axes[0].x, axes[1].x, axes[2].x}, {axes[0].y, axes[1].y, axes[2].y}, {axes[0].z, axes[1].z, axes[2].z}}};
    }
    for (std::size_t j = 0; j < horizontal.size(); ++j) {
        for (std::size_t i = 0; i < vertical.size(); ++i) {
            double value = 0.0;
            for (std::size_t k = 0; k < summands.size(); ++k) {
                double gamma = vertical[i], cAngle = horizontal[j];
                if (!shape.sameAxes) {
                    // The direction in the scene, then in the member's own axes.
                    const double g = vertical[i] * kDegree, h = horizontal[j] * kDegree;
                    Photometry::DirectionToAngles(
                        own[k], {std::sin(g) * std::cos(h), std::sin(g) * std::sin(h), -std::cos(g)}, gamma, cAngle);
                }
                value += summands[k].share * Photometry::IntensityAt(summands[k].photometry, gamma, cAngle);
            }
            sum.candela[j][i] = Rounded(value);
        }
    }
    return sum;
}

// The summed photometry placed with the lead's axes (or none), its box's middle where the group's is.
Luminaire PlaceSummed(const Luminaire& lead, Photometry::IesPhotometry table, const SumShape& shape) {
    Luminaire source = lead;
    source.photometry = std::move(table);
    source.settings.centerX = source.settings.centerY = source.settings.centerZ = 0.0;
    source.settings.maintenanceFactor = 1.0;
    source.dimming = 1.0;
    source.lengthFactor = 1.0;
    source.pieceLength = 0.0;
    if (!shape.sameAxes) {
        source.settings.c0Rotation = source.settings.tiltAngle = source.settings.tiltDirection = 0.0;
        source.rotation = 0.0;
        source.mirrored = false;
    }
    Point3D middle;
    for (int q = 0; q < 3; ++q)
        middle = Add(middle, Scale(shape.frame[q], (shape.low[q] + shape.high[q]) / 2));
    const double drop = -(source.photometry.height / 2 + kMountingClearance);
    source.x = source.y = source.z = 0.0;
    const Point3D lowered = LuminaireToWorld(
        source, Vec(Photometry::MultiplyMatrixVector(Photometry::OrientationMatrix(source.settings), {0, 0, drop})),
        true);
    source.x = middle.x - lowered.x;
    source.y = middle.y - lowered.y;
    source.z = middle.z - lowered.z;
    return source;
}

// One source for a group of two or more stacks, or none when the group cannot be one.
std::optional<Luminaire> SumGroup(const Scene& scene, const std::vector<Copy>& copies, const Stacks& stacks,
                                  const std::vector<std::size_t>& group, Conversions& conversions) {
    const std::vector<Summand> summands = SummandsOf(scene, copies, stacks, group, conversions);
    const std::optional<SumShape> shape = ShapeOfSum(summands);
    if (!shape)
        return std::nullopt;
    return PlaceSummed(CopyOf(scene, *summands.front().copy), SummedTable(summands, *shape), *shape);
}

// One source for a stack: its first copy carrying the light of all.
Luminaire StackSource(const Scene& scene, const std::vector<Copy>& copies, const Stack& stack) {
    Luminaire source = CopyOf(scene, copies[stack.copies.front()]);
    source.settings.maintenanceFactor = stack.multiplier;
    source.dimming = 1.0;
    return source;
}

std::vector<std::string> CopyNames(const Scene& scene, const std::vector<Copy>& copies,
                                   const std::vector<std::size_t>& named) {
    std::vector<std::string> names;
    for (const std::size_t k : named)
        names.push_back(CopyName(scene, copies[k]));
    return names;
}

// The summed sources, and per copy the one carrying its light (none: the copy goes as it is).
struct SummedSources {
    std::vector<Luminaire> sources;
    std::vector<std::optional<std::size_t>> ofCopy;
};

// A summed source carrying the light of the copies, which are named among the summed.
void AddSummed(const Scene& scene, const std::vector<Copy>& copies, Luminaire source,
               const std::vector<std::size_t>& carried, SummedSources& out, LightSources& plan) {
    for (const std::size_t k : carried)
        out.ofCopy[k] = out.sources.size();
    out.sources.push_back(std::move(source));
    plan.summed.push_back(CopyNames(scene, copies, carried));
    plan.summedLuminaires += carried.size();
}

// Each group summed into one source when it can be; else each of its stacks of copies summed, and the group named
// among the unsummed by the first copy of each stack, as is each pair of stacks left apart.
SummedSources SumOverlaps(const Scene& scene, const std::vector<Copy>& copies, const Stacks& stacks,
                          const StackGroups& grouped, Conversions& conversions, LightSources& plan) {
    SummedSources out;
    out.ofCopy.assign(copies.size(), std::nullopt);
    for (const std::vector<std::size_t>& group : grouped.groups) {
        std::optional<Luminaire> source;
        if (group.size() > 1 && (source = SumGroup(scene, copies, stacks, group, conversions))) {
            std::vector<std::size_t> all;
            for (const std::size_t s : group)
                all.insert(all.end(), stacks.list[s].copies.begin(), stacks.list[s].copies.end());
            std::sort(all.begin(), all.end());
            AddSummed(scene, copies, std::move(*source), all, out, plan);
            continue;
        }
        std::vector<std::size_t> leads;
        for (const std::size_t s : group) {
            const Stack& stack = stacks.list[s];
            if (stack.copies.size() > 1)
                AddSummed(scene, copies, StackSource(scene, copies, stack), stack.copies, out, plan);
            leads.push_back(stack.copies.front());
        }
        if (group.size() > 1)
            plan.unsummed.push_back(CopyNames(scene, copies, leads));
    }
    for (const auto& [a, b] : grouped.apart)
        plan.unsummed.push_back(
            CopyNames(scene, copies, {stacks.list[a].copies.front(), stacks.list[b].copies.front()}));
    return out;
}

// The sources in order: each luminaire as it is when none of its copies is summed, else each of its copies apart;
// then the summed sources. Per luminaire, the sources carrying its light.
void AssignSources(const Scene& scene, const CopyList& list, SummedSources summed, LightSources& plan) {
    plan.ofLuminaire.assign(scene.luminaires.size(), {});
    std::vector<std::vector<std::size_t>> summedOf(scene.luminaires.size());
    for (std::size_t i = 0; i < scene.luminaires.size(); ++i) {
        const Luminaire& l = scene.luminaires[i];
        bool whole = true;
        for (std::size_t k = list.first[i]; k < list.first[i + 1]; ++k)
            whole = whole && !summed.ofCopy[k];
        if (whole) {
            plan.ofLuminaire[i].push_back(plan.sources.size());
            plan.sources.push_back(l);
            continue;
        }
        for (std::size_t k = list.first[i]; k < list.first[i + 1]; ++k) {
            if (summed.ofCopy[k]) {
                summedOf[i].push_back(*summed.ofCopy[k]);
                continue;
            }
            plan.ofLuminaire[i].push_back(plan.sources.size());
            plan.sources.push_back(CopyOf(scene, list.copies[k]));
        }
    }
    const std::size_t own = plan.sources.size();
    for (std::size_t i = 0; i < scene.luminaires.size(); ++i) {
        for (const std::size_t s : summedOf[i]) {
            if (std::find(plan.ofLuminaire[i].begin(), plan.ofLuminaire[i].end(), own + s) == plan.ofLuminaire[i].end())
                plan.ofLuminaire[i].push_back(own + s);
        }
    }
    for (Luminaire& s : summed.sources)
        plan.sources.push_back(std::move(s));
}

// Each source's openings, one per copy of its array.
std::vector<OpeningBox> SourceOpenings(const std::vector<Luminaire>& sources) {
    std::vector<OpeningBox> openings;
    for (const Luminaire& s : sources) {
        const OpeningBox box = LuminaireOpening(s);
        for (std::int32_t a = 0; a < std::max(s.arrayCountX, 1); ++a) {
            for (std::int32_t b = 0; b < std::max(s.arrayCountY, 1); ++b) {
                openings.push_back(box);
                openings.back().centre = Add(box.centre, {a * s.arraySpacingX, b * s.arraySpacingY, 0.0});
            }
        }
    }
    return openings;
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
    const CopyList list = ListCopies(scene);
    Conversions conversions{std::vector<std::optional<std::size_t>>(scene.luminaires.size()), {}};
    const Stacks stacks = StackCopies(scene, list.copies, conversions);
    const StackGroups grouped = GroupStacks(scene, list.copies, stacks);
    LightSources plan;
    AssignSources(scene, list, SumOverlaps(scene, list.copies, stacks, grouped, conversions, plan), plan);
    plan.openings = SourceOpenings(plan.sources);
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
