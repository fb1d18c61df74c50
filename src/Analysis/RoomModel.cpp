#include "Analysis/RoomModel.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <new>
#include <unordered_map>

#include "Simulation/LuminairePlacement.hpp"

namespace Kandelor::Simulation {

namespace {

constexpr double kPi = 3.14159265358979323846;

Point3D Add(Point3D a, Point3D b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Point3D Sub(Point3D a, Point3D b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Point3D Scale(Point3D a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}
double Dot(Point3D a, Point3D b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
double Norm2(Point3D a) {
    return Dot(a, a);
}

struct SurfaceFrame {
    Point3D origin;
    Point3D u;
    double lengthU;
    Point3D v;
    double lengthV;
    Point3D normal;
    double reflectance;
};

// Index of (i, j), i < j, in the packed upper triangle of an n x n matrix without its diagonal.
std::size_t Packed(std::size_t i, std::size_t j, std::size_t n) {
    return i * n - i * (i + 1) / 2 + (j - i - 1);
}

} // namespace

std::vector<RoomPatch> BuildRoomPatches(double sizeX, double sizeY, double height, const RoomBox& box,
                                        double patchSize) {
    const SurfaceFrame surfaces[6] = {
        {{0, 0, 0}, {1, 0, 0}, sizeX, {0, 1, 0}, sizeY, {0, 0, 1}, box.floorReflectance},
        {{0, 0, height}, {1, 0, 0}, sizeX, {0, 1, 0}, sizeY, {0, 0, -1}, box.ceilingReflectance},
        {{0, 0, 0}, {1, 0, 0}, sizeX, {0, 0, 1}, height, {0, 1, 0}, box.wallReflectance},
        {{0, sizeY, 0}, {1, 0, 0}, sizeX, {0, 0, 1}, height, {0, -1, 0}, box.wallReflectance},
        {{0, 0, 0}, {0, 1, 0}, sizeY, {0, 0, 1}, height, {1, 0, 0}, box.wallReflectance},
        {{sizeX, 0, 0}, {0, 1, 0}, sizeY, {0, 0, 1}, height, {-1, 0, 0}, box.wallReflectance},
    };
    auto pieces = [&](double length) {
        const double n = patchSize > 0.0 ? std::ceil(length / patchSize) : 1.0;
        return static_cast<int>(std::clamp(std::isfinite(n) ? n : 1.0, 1.0, double(kMaxPatchesPerSide)));
    };
    std::vector<RoomPatch> patches;
    for (const SurfaceFrame& s : surfaces) {
        const int nu = pieces(s.lengthU);
        const int nv = pieces(s.lengthV);
        const double du = s.lengthU / nu;
        const double dv = s.lengthV / nv;
        for (int a = 0; a < nu; ++a) {
            for (int b = 0; b < nv; ++b) {
                RoomPatch patch;
                patch.centre = Add(Add(s.origin, Scale(s.u, (a + 0.5) * du)), Scale(s.v, (b + 0.5) * dv));
                patch.normal = s.normal;
                patch.halfU = Scale(s.u, du / 2);
                patch.halfV = Scale(s.v, dv / 2);
                patch.area = du * dv;
                patch.reflectance = s.reflectance;
                patches.push_back(patch);
            }
        }
    }
    return patches;
}

double PatchViewFactor(Point3D point, Point3D normal, const RoomPatch& patch) {
    const Point3D toCentre = Sub(patch.centre, point);
    const int m = 16.0 * (Norm2(patch.halfU) + Norm2(patch.halfV)) > Norm2(toCentre) ? 4 : 1;
    double sum = 0.0;
    for (int a = 0; a < m; ++a) {
        for (int b = 0; b < m; ++b) {
            const double s = (2.0 * a + 1.0) / m - 1.0;
            const double t = (2.0 * b + 1.0) / m - 1.0;
            const Point3D q = Add(Add(patch.centre, Scale(patch.halfU, s)), Scale(patch.halfV, t));
            const Point3D d = Sub(q, point);
            const double r2 = Norm2(d);
            if (r2 > 1e-12) {
                const double r = std::sqrt(r2);
                const double c1 = Dot(d, normal) / r;
                const double c2 = -Dot(d, patch.normal) / r;
                if (c1 > 0.0 && c2 > 0.0) {
                    sum += c1 * c2 / (kPi * r2);
                }
            }
        }
    }
    return sum * patch.area / (m * m);
}

double RoomIlluminanceAt(const PreparedLuminaire& luminaire, const RoomPatch& patch, Point3D q) {
    const Point3D e = Sub(luminaire.centre, q);
    const double e2 = Norm2(e);
    if (e2 <= 1e-12) {
        return 0.0;
    }
    const double c = Dot(e, patch.normal) / std::sqrt(e2);
    if (!(c > 0.0)) {
        return 0.0;
    }
    return PreparedIntensityToward(luminaire, q) * c / e2;
}

std::vector<double> DirectPatchIlluminance(const std::vector<RoomPatch>& patches,
                                           const std::vector<PreparedLuminaire>& luminaires) {
    static constexpr double kOffsets[3] = {-2.0 / 3.0, 0.0, 2.0 / 3.0};
    std::vector<double> E(patches.size(), 0.0);
    for (std::size_t k = 0; k < patches.size(); ++k) {
        const RoomPatch& patch = patches[k];
        const double nearLimit = 36.0 * (Norm2(patch.halfU) + Norm2(patch.halfV));
        double sum = 0.0;
        for (const PreparedLuminaire& luminaire : luminaires) {
            if (Norm2(Sub(luminaire.centre, patch.centre)) <= nearLimit) {
                double mean = 0.0;
                for (const double s : kOffsets) {
                    for (const double t : kOffsets) {
                        const Point3D q = Add(Add(patch.centre, Scale(patch.halfU, s)), Scale(patch.halfV, t));
                        mean += RoomIlluminanceAt(luminaire, patch, q);
                    }
                }
                sum += mean / 9.0;
            } else {
                sum += RoomIlluminanceAt(luminaire, patch, patch.centre);
            }
        }
        E[k] = sum;
    }
    return E;
}

std::vector<double> DirectPatchIlluminanceOfType(const std::vector<RoomPatch>& patches, const PreparedLuminaire& type,
                                                 const std::vector<Point3D>& centres) {
    static constexpr double kOffsets[3] = {-2.0 / 3.0, 0.0, 2.0 / 3.0};
    // Intensity toward an offset point - centre, keyed by the offset's exact bits.
    struct OffsetHash {
        std::size_t operator()(const std::array<std::uint64_t, 3>& k) const {
            std::uint64_t h = k[0] * 0x9E3779B97F4A7C15ull;
            h ^= k[1] + 0x7F4A7C159E3779B9ull + (h << 6) + (h >> 2);
            h ^= k[2] + 0x94D049BB133111EBull + (h << 6) + (h >> 2);
            return static_cast<std::size_t>(h);
        }
    };
    std::unordered_map<std::array<std::uint64_t, 3>, double, OffsetHash> intensities;
    intensities.reserve(1 << 16);
    auto pointValue = [&](const RoomPatch& patch, Point3D q, Point3D centre) {
        const Point3D e = Sub(centre, q);
        const double e2 = Norm2(e);
        if (e2 <= 1e-12) {
            return 0.0;
        }
        const double c = Dot(e, patch.normal) / std::sqrt(e2);
        if (!(c > 0.0)) {
            return 0.0;
        }
        const Point3D d{q.x - centre.x, q.y - centre.y, q.z - centre.z};
        const std::array<std::uint64_t, 3> key{std::bit_cast<std::uint64_t>(d.x), std::bit_cast<std::uint64_t>(d.y),
                                               std::bit_cast<std::uint64_t>(d.z)};
        const auto [it, inserted] = intensities.try_emplace(key, 0.0);
        if (inserted) {
            PreparedLuminaire at = type;
            at.centre = centre;
            it->second = PreparedIntensityToward(at, q);
        }
        return it->second * c / e2;
    };
    std::vector<double> E(patches.size(), 0.0);
    for (std::size_t k = 0; k < patches.size(); ++k) {
        const RoomPatch& patch = patches[k];
        const double nearLimit = 36.0 * (Norm2(patch.halfU) + Norm2(patch.halfV));
        double sum = 0.0;
        for (const Point3D& centre : centres) {
            // Box patches are axis-aligned, so every sample point of the patch lies exactly in its plane: a
            // luminaire not in front of that plane gives none of them light.
            if (!(Dot(Sub(centre, patch.centre), patch.normal) > 0.0)) {
                continue;
            }
            if (Norm2(Sub(centre, patch.centre)) <= nearLimit) {
                double mean = 0.0;
                for (const double s : kOffsets) {
                    for (const double t : kOffsets) {
                        mean += pointValue(patch, Add(Add(patch.centre, Scale(patch.halfU, s)), Scale(patch.halfV, t)),
                                           centre);
                    }
                }
                sum += mean / 9.0;
            } else {
                sum += pointValue(patch, patch.centre, centre);
            }
        }
        E[k] = sum;
    }
    return E;
}

double ScaleToEmittedFlux(const std::vector<RoomPatch>& patches, double emittedFlux, std::vector<double>& E) {
    double direct = 0.0;
    for (std::size_t k = 0; k < patches.size(); ++k) {
        direct += E[k] * patches[k].area;
    }
    const double fraction = emittedFlux > 0.0 ? direct / emittedFlux : 0.0;
    if (direct > 0.0 && emittedFlux > 0.0) {
        const double scale = emittedFlux / direct;
        for (double& e : E) {
            e *= scale;
        }
    }
    return fraction;
}

bool BuildFormFactors(const std::vector<RoomPatch>& patches, std::vector<float>& formFactors, std::string& error) {
    const std::size_t n = patches.size();
    formFactors.clear();
    try {
        // Exchange areas G (symmetric, zero diagonal), kept as the packed upper triangle.
        std::vector<double> G(n > 1 ? n * (n - 1) / 2 : 0);
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t j = i + 1; j < n; ++j) {
                // Patches of one plane do not see each other.
                if (Dot(patches[i].normal, patches[j].normal) > 0.999999) {
                    continue;
                }
                const double gij = PatchViewFactor(patches[i].centre, patches[i].normal, patches[j]) * patches[i].area;
                const double gji = PatchViewFactor(patches[j].centre, patches[j].normal, patches[i]) * patches[j].area;
                G[Packed(i, j, n)] = 0.5 * (gij + gji);
            }
        }
        // Closure: scale symmetrically until every patch sees the whole closed box.
        std::vector<double> rowSum(n);
        std::vector<double> w(n);
        for (int round = 0; round < 100; ++round) {
            std::fill(rowSum.begin(), rowSum.end(), 0.0);
            for (std::size_t i = 0; i < n; ++i) {
                for (std::size_t j = i + 1; j < n; ++j) {
                    const double g = G[Packed(i, j, n)];
                    rowSum[i] += g;
                    rowSum[j] += g;
                }
            }
            double deviation = 0.0;
            for (std::size_t i = 0; i < n; ++i) {
                const double r = rowSum[i] > 0.0 ? rowSum[i] / patches[i].area : 1.0;
                w[i] = 1.0 / std::sqrt(r);
                deviation = std::max(deviation, std::abs(r - 1.0));
            }
            if (deviation < 1e-6) {
                break;
            }
            for (std::size_t i = 0; i < n; ++i) {
                for (std::size_t j = i + 1; j < n; ++j) {
                    G[Packed(i, j, n)] *= w[i] * w[j];
                }
            }
        }
        formFactors.assign(n * n, 0.0f);
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t j = i + 1; j < n; ++j) {
                const double g = G[Packed(i, j, n)];
                formFactors[i * n + j] = static_cast<float>(g / patches[i].area);
                formFactors[j * n + i] = static_cast<float>(g / patches[j].area);
            }
        }
    } catch (const std::bad_alloc&) {
        formFactors.clear();
        formFactors.shrink_to_fit();
        error = "memoria insuficiente para o modelo de radiosidade (" + std::to_string(n) + " retalhos)";
        return false;
    }
    return true;
}

std::vector<double> SolveExitance(const std::vector<RoomPatch>& patches, const std::vector<double>& E,
                                  const std::vector<float>& formFactors) {
    const std::size_t n = patches.size();
    std::vector<double> M(n);
    for (std::size_t k = 0; k < n; ++k) {
        M[k] = patches[k].reflectance * E[k];
    }
    for (int sweep = 0; sweep < 200; ++sweep) {
        double largestChange = 0.0;
        double largestValue = 0.0;
        for (std::size_t k = 0; k < n; ++k) {
            const float* row = formFactors.data() + k * n;
            double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
            std::size_t j = 0;
            for (; j + 4 <= n; j += 4) {
                s0 += row[j] * M[j];
                s1 += row[j + 1] * M[j + 1];
                s2 += row[j + 2] * M[j + 2];
                s3 += row[j + 3] * M[j + 3];
            }
            for (; j < n; ++j) {
                s0 += row[j] * M[j];
            }
            const double value = patches[k].reflectance * (E[k] + ((s0 + s1) + (s2 + s3)));
            largestChange = std::max(largestChange, std::abs(value - M[k]));
            largestValue = std::max(largestValue, value);
            M[k] = value;
        }
        if (largestChange <= 1e-6 * largestValue) {
            break;
        }
    }
    return M;
}

std::vector<double> ReflectedIlluminance(const std::vector<SensorPoint>& points, const std::vector<RoomPatch>& patches,
                                         const std::vector<double>& M) {
    std::vector<double> result;
    result.reserve(points.size());
    for (const SensorPoint& point : points) {
        double sum = 0.0;
        for (std::size_t k = 0; k < patches.size(); ++k) {
            if (M[k] != 0.0) {
                sum += PatchViewFactor({point.x, point.y, point.z}, {point.dx, point.dy, point.dz}, patches[k]) * M[k];
            }
        }
        result.push_back(sum);
    }
    return result;
}

std::vector<double> ComputeRoomIlluminance(const RoomBox& box, const std::vector<Luminaire>& luminaires,
                                           const std::vector<SensorPoint>& points, double patchSize,
                                           double* directFraction, std::string* error) {
    const std::vector<RoomPatch> patches = BuildRoomPatches(box.sizeX, box.sizeY, box.height, box, patchSize);
    std::vector<CalculationLuminaire> calculation;
    calculation.reserve(luminaires.size());
    double emitted = 0.0;
    for (const Luminaire& luminaire : luminaires) {
        calculation.emplace_back(luminaire);
        emitted += Photometry::TotalLuminousFlux(calculation.back().photometry) *
                   LuminaireFluxFactor(luminaire.photometry) * luminaire.dimming;
    }
    std::vector<PreparedLuminaire> prepared;
    prepared.reserve(calculation.size());
    for (const CalculationLuminaire& luminaire : calculation) {
        prepared.push_back(PrepareLuminaire(luminaire.luminaire, luminaire.photometry));
    }
    std::vector<double> E = DirectPatchIlluminance(patches, prepared);
    const double fraction = ScaleToEmittedFlux(patches, emitted, E);
    if (directFraction != nullptr) {
        *directFraction = fraction;
    }
    std::vector<float> formFactors;
    std::string problem;
    if (!BuildFormFactors(patches, formFactors, problem)) {
        if (error != nullptr) {
            *error = problem;
        }
        return {};
    }
    const std::vector<double> M = SolveExitance(patches, E, formFactors);
    return ReflectedIlluminance(points, patches, M);
}

} // namespace Kandelor::Simulation
