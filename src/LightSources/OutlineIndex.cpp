#include "LightSources/OutlineIndex.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

namespace Kandelor::Simulation {

namespace {

constexpr std::uint32_t kLeafEdges = 8;
// Rounding errors of the edge arithmetic stay below a few units in the last place of the largest coordinate; a box
// is only passed over when it lies farther than this share of that coordinate beyond the answer, so that no edge
// whose own arithmetic could still decide the answer is left out.
constexpr double kRoundingShare = 1e-12;

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The boxes still to open: halving the edges at every level keeps the tree under 32 levels, and a walk holds at most
// one waiting box per level besides the one it opens.
struct NodeStack {
    std::array<std::uint32_t, 72> at{};
    std::size_t size = 0;
    bool Empty() const { return size == 0; }
    void Push(std::uint32_t node) { at[size++] = node; }
    std::uint32_t Pop() { return at[--size]; }
};

// The squared distance exactly as DistanceToRing computes it for this edge.
double SquaredDistance(const OutlineEdge& edge, Point2D point) {
    return SquaredDistanceToSegment(point, edge.start, edge.end);
}

// A ray from the point along one axis, towards growing (forward) or falling coordinates.
struct Ray {
    bool alongX = true;
    bool forward = true;
};

double Along(const Point2D& p, Ray ray) {
    return ray.alongX ? p.x : p.y;
}

double Across(const Point2D& p, Ray ray) {
    return ray.alongX ? p.y : p.x;
}

// InsideRing's test for this edge along the ray: whether the edge spans the point's level (half-open, the later
// vertex taken first as InsideRing takes it) and crosses it ahead of the point. Along +x it is InsideRing's own
// arithmetic.
bool Toggles(const OutlineEdge& edge, Point2D point, Ray ray) {
    const Point2D& pi = edge.end;
    const Point2D& pj = edge.start;
    const double level = Across(point, ray);
    if ((level < Across(pi, ray)) == (level < Across(pj, ray)))
        return false;
    const double cross = Along(pi, ray) + (level - Across(pi, ray)) * (Along(pj, ray) - Along(pi, ray)) /
                                              (Across(pj, ray) - Across(pi, ray));
    return ray.forward ? Along(point, ray) < cross : cross < Along(point, ray);
}

// Whether a box may hold an edge that toggles for the point along the ray. A crossing lies within its edge's box up
// to rounding, covered by the slack.
bool RayMeets(const OutlineNode& node, Point2D point, Ray ray, double slack) {
    const double level = Across(point, ray), along = Along(point, ray);
    const double lowAcross = ray.alongX ? node.minY : node.minX, highAcross = ray.alongX ? node.maxY : node.maxX;
    const double lowAlong = ray.alongX ? node.minX : node.minY, highAlong = ray.alongX ? node.maxX : node.maxY;
    if (!(lowAcross <= level && level < highAcross))
        return false;
    return ray.forward ? !(along > highAlong + slack) : !(along < lowAlong - slack);
}

double BoxSquaredDistance(const OutlineNode& node, Point2D p) {
    const double dx = std::max({node.minX - p.x, p.x - node.maxX, 0.0});
    const double dy = std::max({node.minY - p.y, p.y - node.maxY, 0.0});
    return dx * dx + dy * dy;
}

OutlineNode BoxOf(const std::vector<OutlineEdge>& edges, std::uint32_t first, std::uint32_t count) {
    OutlineNode node{kInfinity, kInfinity, -kInfinity, -kInfinity, first, count, 0, 0};
    for (std::uint32_t k = first; k < first + count; ++k) {
        const OutlineEdge& e = edges[k];
        node.minX = std::min({node.minX, e.start.x, e.end.x});
        node.maxX = std::max({node.maxX, e.start.x, e.end.x});
        node.minY = std::min({node.minY, e.start.y, e.end.y});
        node.maxY = std::max({node.maxY, e.start.y, e.end.y});
    }
    return node;
}

std::uint32_t Build(OutlineIndex& index, std::uint32_t first, std::uint32_t count) {
    const auto at = static_cast<std::uint32_t>(index.nodes.size());
    index.nodes.push_back(BoxOf(index.edges, first, count));
    if (count <= kLeafEdges)
        return at;
    // Halves by the edges' middles along the side where the middles spread most: by the box alone, a comb's teeth,
    // all as tall as the box, would be halved along their length into two halves covering the same ground.
    double lowX = kInfinity, highX = -kInfinity, lowY = kInfinity, highY = -kInfinity;
    for (std::uint32_t k = first; k < first + count; ++k) {
        const OutlineEdge& e = index.edges[k];
        lowX = std::min(lowX, e.start.x + e.end.x), highX = std::max(highX, e.start.x + e.end.x);
        lowY = std::min(lowY, e.start.y + e.end.y), highY = std::max(highY, e.start.y + e.end.y);
    }
    const bool alongX = highX - lowX >= highY - lowY;
    auto middle = [alongX](const OutlineEdge& e) { return alongX ? e.start.x + e.end.x : e.start.y + e.end.y; };
    const auto begin = index.edges.begin() + first;
    std::nth_element(begin, begin + count / 2, begin + count,
                     [&middle](const OutlineEdge& a, const OutlineEdge& b) { return middle(a) < middle(b); });
    const std::uint32_t left = Build(index, first, count / 2);
    const std::uint32_t right = Build(index, first + count / 2, count - count / 2);
    index.nodes[at].count = 0;
    index.nodes[at].left = left;
    index.nodes[at].right = right;
    return at;
}

double Slack(const OutlineIndex& index, Point2D point) {
    return kRoundingShare * (1.0 + index.scale + std::abs(point.x) + std::abs(point.y));
}

bool PlainCrossingsInside(const Polygon2D& polygon, Point2D point) {
    if (polygon.outer.size() < 3 || !InsideRing(polygon.outer, point))
        return false;
    for (const auto& hole : polygon.holes)
        if (hole.size() >= 3 && InsideRing(hole, point))
            return false;
    return true;
}

bool NearSomeRingBox(const OutlineIndex& index, Point2D point) {
    for (const OutlineNode& box : index.ringBoxes)
        if (point.x >= box.minX - kOnEdgeTolerance && point.x <= box.maxX + kOnEdgeTolerance &&
            point.y >= box.minY - kOnEdgeTolerance && point.y <= box.maxY + kOnEdgeTolerance)
            return true;
    return false;
}

// Inside the outer ring and outside every hole, from the rings each toggled an odd number of times.
bool OddOuterOnly(std::vector<std::int32_t>& toggled) {
    std::sort(toggled.begin(), toggled.end());
    bool outer = false;
    for (std::size_t k = 0; k < toggled.size();) {
        std::size_t end = k;
        while (end < toggled.size() && toggled[end] == toggled[k])
            ++end;
        const bool odd = (end - k) % 2 == 1;
        if (toggled[k] == 0)
            outer = odd;
        else if (odd)
            return false;
        k = end;
    }
    return outer;
}

// The crossings along the ray, or nothing when the walk opens more than `budget` boxes of edges.
std::optional<bool> CrossingsInside(const OutlineIndex& index, Point2D point, Ray ray, std::size_t budget) {
    const double slack = Slack(index, point);
    std::vector<std::int32_t> toggled;
    NodeStack stack;
    stack.Push(0);
    std::size_t opened = 0;
    while (!stack.Empty()) {
        const OutlineNode& node = index.nodes[stack.Pop()];
        if (!RayMeets(node, point, ray, slack))
            continue;
        if (node.count == 0) {
            stack.Push(node.left);
            stack.Push(node.right);
            continue;
        }
        if (++opened > budget)
            return std::nullopt;
        for (std::uint32_t k = node.first; k < node.first + node.count; ++k) {
            const OutlineEdge& e = index.edges[k];
            if (e.bounds && Toggles(e, point, ray))
                toggled.push_back(e.ring);
        }
    }
    return OddOuterOnly(toggled);
}

bool CrossingsInside(const OutlineIndex& index, Point2D point, Ray ray) {
    return *CrossingsInside(index, point, ray, std::numeric_limits<std::size_t>::max());
}

// Any ray, the shortest ones first: a ray along a comb meets all its teeth, one along the teeth few edges. A ray
// that opens many boxes gives way to the next; when all do, the shortest is walked to its end.
bool CrossingsInsideAnyRay(const OutlineIndex& index, Point2D point) {
    constexpr std::size_t kBoxesBeforeAnotherRay = 64;
    const OutlineNode& box = index.nodes[0];
    std::array<std::pair<double, Ray>, 4> rays{{{box.maxX - point.x, Ray{true, true}},
                                                {point.x - box.minX, Ray{true, false}},
                                                {box.maxY - point.y, Ray{false, true}},
                                                {point.y - box.minY, Ray{false, false}}}};
    std::stable_sort(rays.begin(), rays.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [reach, ray] : rays)
        if (const std::optional<bool> inside = CrossingsInside(index, point, ray, kBoxesBeforeAnotherRay))
            return *inside;
    return CrossingsInside(index, point, rays.front().second);
}

} // namespace

OutlineIndex OutlineIndexFor(const Polygon2D& polygon) {
    OutlineIndex index;
    index.polygon = &polygon;
    auto addRing = [&index](const std::vector<Point2D>& ring, std::int32_t id) {
        OutlineNode box{kInfinity, kInfinity, -kInfinity, -kInfinity};
        for (const Point2D& q : ring) {
            box.minX = std::min(box.minX, q.x), box.maxX = std::max(box.maxX, q.x);
            box.minY = std::min(box.minY, q.y), box.maxY = std::max(box.maxY, q.y);
            index.exact = index.exact && std::isfinite(q.x) && std::isfinite(q.y);
            index.scale = std::max({index.scale, std::abs(q.x), std::abs(q.y)});
        }
        index.ringBoxes.push_back(box);
        const std::size_t n = ring.size();
        if (n < 2)
            return;
        for (std::size_t k = 0; k < n; ++k)
            index.edges.push_back({ring[k], ring[k + 1 == n ? 0 : k + 1], id, n >= 3});
    };
    addRing(polygon.outer, 0);
    for (std::size_t h = 0; h < polygon.holes.size(); ++h)
        addRing(polygon.holes[h], static_cast<std::int32_t>(h + 1));
    // Beyond 32-bit edge numbers no index is built: the plain functions answer.
    if (!index.exact || index.edges.size() >= std::numeric_limits<std::uint32_t>::max()) {
        index.exact = false;
        index.edges.clear();
        return index;
    }
    if (!index.edges.empty()) {
        index.nodes.reserve(2 * index.edges.size() / kLeafEdges + 2);
        Build(index, 0, static_cast<std::uint32_t>(index.edges.size()));
    }
    return index;
}

double DistanceToOutlineWithin(const OutlineIndex& index, Point2D point, double limit) {
    if (!index.exact)
        return DistanceToOutline(*index.polygon, point);
    if (index.nodes.empty())
        return kInfinity;
    const double slack = Slack(index, point);
    double best = kInfinity;
    double reachSquared = limit < kInfinity ? (limit + slack) * (limit + slack) : kInfinity;
    NodeStack stack;
    stack.Push(0);
    while (!stack.Empty()) {
        const OutlineNode& node = index.nodes[stack.Pop()];
        if (!(BoxSquaredDistance(node, point) <= reachSquared))
            continue;
        if (node.count == 0) {
            const double left = BoxSquaredDistance(index.nodes[node.left], point);
            const double right = BoxSquaredDistance(index.nodes[node.right], point);
            // The nearer box last, so that it is opened first and shrinks the reach early.
            stack.Push(left < right ? node.right : node.left);
            stack.Push(left < right ? node.left : node.right);
            continue;
        }
        for (std::uint32_t k = node.first; k < node.first + node.count; ++k) {
            const double squared = SquaredDistance(index.edges[k], point);
            if (squared < best) {
                best = squared;
                const double reach = std::sqrt(best) + slack;
                reachSquared = std::min(reachSquared, reach * reach);
            }
        }
    }
    return std::sqrt(best);
}

double DistanceToOutline(const OutlineIndex& index, Point2D point) {
    return DistanceToOutlineWithin(index, point, kInfinity);
}

bool OnOutlineEdge(const OutlineIndex& index, Point2D point) {
    if (index.polygon == nullptr || index.polygon->outer.size() < 3)
        return false;
    return DistanceToOutline(index, point) <= kOnEdgeTolerance && NearSomeRingBox(index, point);
}

bool PointInPolygon(const OutlineIndex& index, Point2D point) {
    if (index.polygon == nullptr || index.polygon->outer.size() < 3)
        return false;
    if (!index.exact || index.nodes.empty())
        return PointInPolygon(*index.polygon, point);
    const Ray plain{true, true};
    const double distance = DistanceToOutline(index, point);
    if (distance <= kOnEdgeTolerance)
        return CrossingsInside(index, point, plain) || NearSomeRingBox(index, point);
    // Farther from every edge than rounding reaches, the crossing test along +x counts what the exact one counts, and
    // the exact count's parity is the same along any ray: the cheapest one answers. Nearer, only +x's own arithmetic
    // gives the same answer.
    if (distance > Slack(index, point))
        return CrossingsInsideAnyRay(index, point);
    return CrossingsInside(index, point, plain);
}

std::vector<bool> RowInsideByCrossings(const OutlineIndex& index, double y, double x0, double dx, std::int32_t count) {
    std::vector<bool> inside(static_cast<std::size_t>(std::max(count, 0)), false);
    if (count <= 0 || index.polygon == nullptr || index.polygon->outer.size() < 3)
        return inside;
    auto xAt = [x0, dx](std::int32_t i) { return x0 + i * dx; };
    if (!index.exact) {
        for (std::int32_t i = 0; i < count; ++i)
            inside[static_cast<std::size_t>(i)] = PlainCrossingsInside(*index.polygon, {xAt(i), y});
        return inside;
    }
    if (index.nodes.empty())
        return inside;
    // Every crossing right of a point toggles that point's ring; a crossing toggles the `reach` first points, those
    // strictly left of it. The crossings are sorted by reach in one counting pass, and the row is swept from its right
    // end with each ring's parity.
    struct Crossing {
        std::int32_t reach = 0;
        std::int32_t ring = 0;
    };
    std::vector<Crossing> crossings;
    const double slack = Slack(index, {x0, y});
    // Points only grow rightwards from x0: boxes wholly left of it cross right of none.
    const double rowLeft = dx >= 0.0 ? x0 : -kInfinity;
    NodeStack stack;
    stack.Push(0);
    while (!stack.Empty()) {
        const OutlineNode& node = index.nodes[stack.Pop()];
        if (!(node.minY <= y && y < node.maxY) || rowLeft > node.maxX + slack)
            continue;
        if (node.count == 0) {
            stack.Push(node.left);
            stack.Push(node.right);
            continue;
        }
        for (std::uint32_t k = node.first; k < node.first + node.count; ++k) {
            const OutlineEdge& e = index.edges[k];
            if (!e.bounds || (y < e.end.y) == (y < e.start.y))
                continue;
            // InsideRing's arithmetic: the later vertex is the edge's end.
            const double crossX = e.end.x + (y - e.end.y) * (e.start.x - e.end.x) / (e.start.y - e.end.y);
            // A first guess from the spacing, settled by the points' own coordinates: they grow with i.
            double guess = std::ceil((crossX - x0) / dx);
            if (!std::isfinite(guess))
                guess = 0.0;
            std::int32_t reach = static_cast<std::int32_t>(std::clamp(guess, 0.0, static_cast<double>(count)));
            while (reach > 0 && !(xAt(reach - 1) < crossX))
                --reach;
            while (reach < count && xAt(reach) < crossX)
                ++reach;
            if (reach > 0)
                crossings.push_back({reach, e.ring});
        }
    }
    std::vector<std::uint32_t> firstOf(static_cast<std::size_t>(count) + 2, 0);
    for (const Crossing& c : crossings)
        ++firstOf[static_cast<std::size_t>(c.reach) + 1];
    for (std::size_t r = 1; r < firstOf.size(); ++r)
        firstOf[r] += firstOf[r - 1];
    std::vector<std::int32_t> ringsByReach(crossings.size());
    {
        std::vector<std::uint32_t> next(firstOf.begin(), firstOf.end() - 1);
        for (const Crossing& c : crossings)
            ringsByReach[next[static_cast<std::size_t>(c.reach)]++] = c.ring;
    }
    std::vector<unsigned char> odd(index.ringBoxes.size(), 0);
    std::size_t oddHoles = 0;
    for (std::int32_t reach = count; reach >= 1; --reach) {
        for (std::uint32_t k = firstOf[static_cast<std::size_t>(reach)];
             k < firstOf[static_cast<std::size_t>(reach) + 1]; ++k) {
            const std::int32_t ring = ringsByReach[k];
            odd[static_cast<std::size_t>(ring)] ^= 1;
            if (ring != 0)
                oddHoles = odd[static_cast<std::size_t>(ring)] ? oddHoles + 1 : oddHoles - 1;
        }
        inside[static_cast<std::size_t>(reach - 1)] = odd[0] && oddHoles == 0;
    }
    return inside;
}

} // namespace Kandelor::Simulation
