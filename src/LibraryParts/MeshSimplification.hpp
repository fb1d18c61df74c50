#pragma once

#include "LibraryParts/MeshTypes.hpp"

#include <array>
#include <utility>

namespace Kandelor::Archicad {

struct SimplifyOptions {
    double targetRatio = 0.5;
    uint64_t minTriangles = 4;
    double boundaryWeight = 1000.0;
    double featureAngle = 90.0; // degrees
};

struct SimplifyStats {
    uint64_t inputTriangles = 0;
    uint64_t outputTriangles = 0;
    uint64_t collapses = 0;
    uint64_t rejectedCollapses = 0;
};

// Upper triangle of a symmetric 4x4 matrix: a2, ab, ac, ad, b2, bc, bd, c2, cd, d2.
using Quadric = std::array<double, 10>;

struct CollapseCandidate {
    double cost = 0.0;
    uint32_t a = 0;
    uint32_t b = 0;
    Point3D position;
    uint32_t versionA = 0;
    uint32_t versionB = 0;
};

// Quadric-error edge collapse; open borders are held by heavily weighted planes through them, and a collapse that
// would turn a face further than the feature angle is refused.
TriangleMesh SimplifyTriangleMesh(const TriangleMesh& input, const SimplifyOptions& options,
                                  SimplifyStats* stats = nullptr);

Quadric PlaneQuadric(double a, double b, double c, double d, double weight);
Quadric AddQuadrics(const Quadric& q, const Quadric& r);
double EvaluateQuadric(const Quadric& q, const Point3D& p);
Point3D OptimalCollapsePosition(const Quadric& q, const Point3D& pa, const Point3D& pb);
bool TriangleNormal(const Point3D& p0, const Point3D& p1, const Point3D& p2, Point3D& normal);
bool HasTriangleMaterials(const TriangleMesh& mesh);

} // namespace Kandelor::Archicad
