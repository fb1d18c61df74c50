#pragma once

#include "LibraryParts/MeshTypes.hpp"

#include <cmath>

namespace Kandelor::Archicad::Fixtures {

// Unit cube [0,1]^3, 12 triangles wound outwards, 8 shared vertices.
inline TriangleMesh Cube(double size = 1.0) {
    TriangleMesh m;
    for (int i = 0; i < 8; ++i)
        m.vertices.push_back({size * (i & 1), size * ((i >> 1) & 1), size * ((i >> 2) & 1)});
    const uint32_t quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& q : quads) {
        m.triangles.push_back({q[0], q[1], q[2]});
        m.triangles.push_back({q[0], q[2], q[3]});
    }
    return m;
}

// Closed UV sphere of radius r, outward winding, shared vertices; 2 * slices * (stacks - 1) triangles.
inline TriangleMesh Sphere(int slices, int stacks, double r = 1.0) {
    TriangleMesh m;
    const double pi = 3.141592653589793;
    m.vertices.push_back({0, 0, r});
    for (int i = 1; i < stacks; ++i) {
        const double theta = pi * i / stacks;
        for (int j = 0; j < slices; ++j) {
            const double phi = 2 * pi * j / slices;
            m.vertices.push_back(
                {r * std::sin(theta) * std::cos(phi), r * std::sin(theta) * std::sin(phi), r * std::cos(theta)});
        }
    }
    m.vertices.push_back({0, 0, -r});
    const uint32_t south = static_cast<uint32_t>(m.vertices.size() - 1);
    auto ring = [&](int i, int j) { return static_cast<uint32_t>(1 + (i - 1) * slices + (j % slices)); };
    for (int j = 0; j < slices; ++j)
        m.triangles.push_back({0, ring(1, j), ring(1, j + 1)});
    for (int i = 1; i < stacks - 1; ++i)
        for (int j = 0; j < slices; ++j) {
            m.triangles.push_back({ring(i, j), ring(i + 1, j), ring(i + 1, j + 1)});
            m.triangles.push_back({ring(i, j), ring(i + 1, j + 1), ring(i, j + 1)});
        }
    for (int j = 0; j < slices; ++j)
        m.triangles.push_back({south, ring(stacks - 1, j + 1), ring(stacks - 1, j)});
    return m;
}

// Open, slightly wavy sheet of n x n quads over [0,1]^2, wound upwards.
inline TriangleMesh Sheet(int n, double amplitude = 0.05) {
    TriangleMesh m;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            const double x = double(i) / n, y = double(j) / n;
            m.vertices.push_back({x, y, amplitude * std::sin(6 * x) * std::cos(5 * y)});
        }
    auto at = [&](int i, int j) { return static_cast<uint32_t>(j * (n + 1) + i); };
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            m.triangles.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
            m.triangles.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
        }
    return m;
}

inline Point3D Normal(const Point3D& p0, const Point3D& p1, const Point3D& p2) {
    const Point3D u{p1.x - p0.x, p1.y - p0.y, p1.z - p0.z}, v{p2.x - p0.x, p2.y - p0.y, p2.z - p0.z};
    return {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
}

} // namespace Kandelor::Archicad::Fixtures
