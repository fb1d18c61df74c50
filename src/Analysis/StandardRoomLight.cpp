#include "Analysis/StandardRoomLight.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace Kandelor::Simulation {

namespace {

// Offsets off the lattice by more than this share of a step are not on it.
constexpr double kOnLattice = 1e-6;
// Lengths that differ by less than this share are the same (rooms of one height compute them in different orders).
constexpr double kSameLength = 1e-9;

double Dot(Point3D a, Point3D b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

bool SameLength(double a, double b) {
    return std::abs(a - b) <= kSameLength * std::max(std::abs(a), std::abs(b));
}

// The whole number of steps at `value`, or false when it lies off the lattice.
bool StepsAt(double value, double step, int& steps) {
    const double q = value / step;
    const double r = std::round(q);
    if (!(std::abs(q - r) <= kOnLattice) || !(std::abs(r) < 1e6)) {
        return false;
    }
    steps = static_cast<int>(r);
    return true;
}

bool SameSection(const LatticeSection& a, const LatticeSection& b) {
    if (!SameLength(a.spacing, b.spacing) || !SameLength(a.height, b.height) ||
        !SameLength(a.wallHalfHeight, b.wallHalfHeight) || a.levels.size() != b.levels.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.levels.size(); ++i) {
        if (!SameLength(a.levels[i], b.levels[i])) {
            return false;
        }
    }
    return true;
}

// Sample offsets of a patch, as the pair-by-pair sum takes them: s outer, t inner.
constexpr double kSampleOffsets[3] = {-2.0 / 3.0, 0.0, 2.0 / 3.0};

// Direct illuminance on a patch whose centre lies at `d` from the luminaire: DirectPatchIlluminanceOfPlan's terms.
double PatchValue(const PreparedLuminaire& type, Point3D d, Point3D normal, Point3D halfU, Point3D halfV) {
    if (!(-Dot(d, normal) > 0.0)) {
        return 0.0; // the luminaire is not in front of the patch's plane
    }
    auto pointValue = [&](Point3D q) {
        const double e2 = Dot(q, q);
        if (e2 <= 1e-12) {
            return 0.0;
        }
        const double c = -Dot(q, normal) / std::sqrt(e2);
        if (!(c > 0.0)) {
            return 0.0;
        }
        return PreparedIntensityToward(type, q) * c / e2;
    };
    const double nearLimit = 36.0 * (Dot(halfU, halfU) + Dot(halfV, halfV));
    if (!(Dot(d, d) <= nearLimit)) {
        return pointValue(d);
    }
    double mean = 0.0;
    for (const double s : kSampleOffsets) {
        for (const double t : kSampleOffsets) {
            mean += pointValue(
                {d.x + s * halfU.x + t * halfV.x, d.y + s * halfU.y + t * halfV.y, d.z + s * halfU.z + t * halfV.z});
        }
    }
    return mean / 9.0;
}

// Running sums of a rows x columns table: sums[(i + 1) * (columns + 1) + j + 1] holds the sum over i' <= i, j' <= j.
std::vector<double> RunningSums(const std::vector<double>& values, int rows, int columns) {
    const std::size_t stride = static_cast<std::size_t>(columns) + 1;
    std::vector<double> sums((static_cast<std::size_t>(rows) + 1) * stride, 0.0);
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j) {
            const std::size_t at = (static_cast<std::size_t>(i) + 1) * stride + static_cast<std::size_t>(j) + 1;
            sums[at] =
                values[static_cast<std::size_t>(i) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(j)] +
                sums[at - stride] + sums[at - 1] - sums[at - stride - 1];
        }
    }
    return sums;
}

// Sum of the table's rows i0 .. i1 and columns j0 .. j1 from its running sums.
double Block(const std::vector<double>& sums, std::size_t offset, int columns, int i0, int i1, int j0, int j1) {
    const std::size_t stride = static_cast<std::size_t>(columns) + 1;
    auto at = [&](int i, int j) {
        return sums[offset + static_cast<std::size_t>(i) * stride + static_cast<std::size_t>(j)];
    };
    return at(i1 + 1, j1 + 1) - at(i0, j1 + 1) - at(i1 + 1, j0) + at(i0, j0);
}

} // namespace

StandardRoomLattice BuildStandardRoomLattice(const UgrRoom& room, const std::vector<RoomPatch>& patches) {
    StandardRoomLattice lattice;
    const std::vector<Point3D> layout = StandardRoomLayout(room);
    const double s = room.mountingHeight * 0.25;
    const double Z = room.mountingHeight + room.eyeHeight;
    if (layout.empty() || patches.empty() || !(s > 0.0) || !std::isfinite(s) || !std::isfinite(Z)) {
        return lattice;
    }
    // The layout runs x outer, y inner, from half a spacing: ny positions share the first x.
    int ny = 0;
    while (static_cast<std::size_t>(ny) < layout.size() && layout[static_cast<std::size_t>(ny)].x == layout[0].x) {
        ++ny;
    }
    const int nx = static_cast<int>(layout.size()) / ny;
    if (!SameLength(2.0 * layout[0].x, s) || !SameLength(2.0 * layout[0].y, s) || layout[0].z != Z ||
        !SameLength(room.sizeX, nx * s) || !SameLength(room.sizeY, ny * s)) {
        return lattice;
    }
    lattice.nx = nx;
    lattice.ny = ny;
    lattice.section.spacing = s;
    lattice.section.height = Z;
    // The first column of the wall y = 0 gives every level.
    const RoomPatch* first = nullptr;
    for (const RoomPatch& patch : patches) {
        if (patch.normal.y > 0.5 && (first == nullptr || patch.centre.x == first->centre.x)) {
            first = first != nullptr ? first : &patch;
            lattice.section.levels.push_back(patch.centre.z);
        }
    }
    if (first == nullptr) {
        return lattice;
    }
    lattice.section.wallHalfHeight = std::sqrt(Dot(first->halfV, first->halfV));
    const std::vector<double>& levels = lattice.section.levels;
    for (std::size_t i = 1; i < levels.size(); ++i) {
        if (!(levels[i] > levels[i - 1])) {
            return lattice;
        }
    }
    for (const RoomPatch& patch : patches) {
        StandardRoomLattice::Slot slot;
        const Point3D n = patch.normal;
        slot.surface = n.z > 0.5 ? 0 : n.z < -0.5 ? 1 : n.y > 0.5 ? 2 : n.y < -0.5 ? 3 : n.x > 0.5 ? 4 : 5;
        const double halfU = std::sqrt(Dot(patch.halfU, patch.halfU));
        const double halfV = std::sqrt(Dot(patch.halfV, patch.halfV));
        if (slot.surface == 1) {
            if (patch.centre.z != Z) {
                return lattice;
            }
            for (const Point3D& centre : layout) {
                slot.across += LuminaireOnPatch(patch, centre) ? 1 : 0;
            }
        } else if (slot.surface == 0) {
            if (patch.centre.z != 0.0 || !SameLength(halfU, s) || !SameLength(halfV, s) ||
                !StepsAt(patch.centre.x, s, slot.along) || !StepsAt(patch.centre.y, s, slot.across) || slot.along < 0 ||
                slot.along > nx || slot.across < 0 || slot.across > ny) {
                return lattice;
            }
        } else {
            const bool alongX = slot.surface <= 3;
            const double along = alongX ? patch.centre.x : patch.centre.y;
            const double wall = alongX ? patch.centre.y : patch.centre.x;
            const double side = alongX ? room.sizeY : room.sizeX;
            const int count = alongX ? nx : ny;
            if (wall != (slot.surface % 2 == 0 ? 0.0 : side) || !SameLength(halfU, s) ||
                !SameLength(halfV, lattice.section.wallHalfHeight) || !StepsAt(along, s, slot.along) ||
                slot.along < 0 || slot.along > count) {
                return lattice;
            }
            slot.across = -1;
            for (std::size_t i = 0; i < levels.size(); ++i) {
                if (SameLength(patch.centre.z, levels[i])) {
                    slot.across = static_cast<int>(i);
                }
            }
            if (slot.across < 0) {
                return lattice;
            }
        }
        lattice.slots.push_back(slot);
    }
    lattice.valid = true;
    return lattice;
}

LatticeLightTable BuildLatticeLightTable(const PreparedLuminaire& type, const LatticeSection& section, int nx, int ny) {
    LatticeLightTable table;
    table.section = section;
    table.nx = nx;
    table.ny = ny;
    const double s = section.spacing;
    const double Z = section.height;
    PreparedLuminaire atOrigin = type;
    atOrigin.centre = {0.0, 0.0, 0.0};
    auto step = [s](int k) { return (k + 0.5) * s; };

    // Floor: patch centres at (kx + 1/2, ky + 1/2) steps from the luminaire, kx in -nx .. nx - 1.
    std::vector<double> values(static_cast<std::size_t>(2 * nx) * static_cast<std::size_t>(2 * ny));
    for (int i = 0; i < 2 * nx; ++i) {
        for (int j = 0; j < 2 * ny; ++j) {
            values[static_cast<std::size_t>(i) * static_cast<std::size_t>(2 * ny) + static_cast<std::size_t>(j)] =
                PatchValue(atOrigin, {step(i - nx), step(j - ny), -Z}, {0, 0, 1}, {s, 0, 0}, {0, s, 0});
        }
    }
    table.floor = RunningSums(values, 2 * nx, 2 * ny);

    // Walls: along the wall kx in -n .. n - 1; away from it m = 0 .. n' - 1 steps plus a half, the luminaire
    // inside the room.
    const double hz = section.wallHalfHeight;
    for (int wall = 0; wall < 4; ++wall) {
        const bool alongX = wall < 2;
        const int nAlong = alongX ? nx : ny;
        const int nAcross = alongX ? ny : nx;
        const double away = wall % 2 == 0 ? -1.0 : 1.0; // wall y = 0 (x = 0) lies before the luminaires
        const Point3D normal = alongX ? Point3D{0, -away, 0} : Point3D{-away, 0, 0};
        const Point3D halfU = alongX ? Point3D{s, 0, 0} : Point3D{0, s, 0};
        for (const double level : section.levels) {
            for (int i = 0; i < 2 * nAlong; ++i) {
                for (int m = 0; m < nAcross; ++m) {
                    const double a = step(i - nAlong);
                    const double b = away * step(m);
                    const Point3D d = alongX ? Point3D{a, b, level - Z} : Point3D{b, a, level - Z};
                    values[static_cast<std::size_t>(i) * static_cast<std::size_t>(nAcross) +
                           static_cast<std::size_t>(m)] = PatchValue(atOrigin, d, normal, halfU, {0, 0, hz});
                }
            }
            const std::vector<double> sums = RunningSums(values, 2 * nAlong, nAcross);
            table.walls[wall].insert(table.walls[wall].end(), sums.begin(), sums.end());
        }
    }
    table.ceilingFlux = FluxBehindPlane(atOrigin, {0, 0, -1});
    return table;
}

bool LatticeTableServes(const LatticeLightTable& table, const StandardRoomLattice& lattice) {
    return lattice.valid && lattice.nx <= table.nx && lattice.ny <= table.ny &&
           SameSection(table.section, lattice.section);
}

std::vector<double> LatticeDirectLight(const StandardRoomLattice& lattice, const std::vector<RoomPatch>& patches,
                                       const LatticeLightTable& table) {
    std::vector<double> E(patches.size(), 0.0);
    const int NX = table.nx;
    const int NY = table.ny;
    for (std::size_t k = 0; k < patches.size() && k < lattice.slots.size(); ++k) {
        const StandardRoomLattice::Slot& slot = lattice.slots[k];
        if (slot.surface == 1) {
            E[k] = slot.across * table.ceilingFlux / patches[k].area;
        } else if (slot.surface == 0) {
            // Luminaire a lies at kx = along - 1 - a steps (plus a half) before the patch centre.
            E[k] = Block(table.floor, 0, 2 * NY, slot.along - lattice.nx + NX, slot.along - 1 + NX,
                         slot.across - lattice.ny + NY, slot.across - 1 + NY);
        } else {
            const int wall = slot.surface - 2;
            const bool alongX = wall < 2;
            const int nAlong = alongX ? NX : NY;
            const int nAcross = alongX ? NY : NX;
            const int roomAlong = alongX ? lattice.nx : lattice.ny;
            const int roomAcross = alongX ? lattice.ny : lattice.nx;
            const std::size_t levelSize =
                (static_cast<std::size_t>(2 * nAlong) + 1) * (static_cast<std::size_t>(nAcross) + 1);
            E[k] = Block(table.walls[wall], static_cast<std::size_t>(slot.across) * levelSize, nAcross,
                         slot.along - roomAlong + nAlong, slot.along - 1 + nAlong, 0, roomAcross - 1);
        }
    }
    return E;
}

} // namespace Kandelor::Simulation
