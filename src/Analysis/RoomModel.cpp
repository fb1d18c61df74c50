#include "Analysis/RoomModel.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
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
std::size_t RowStart(std::size_t i, std::size_t n) {
    return i * n - i * (i + 1) / 2;
}
std::size_t Packed(std::size_t i, std::size_t j, std::size_t n) {
    return RowStart(i, n) + (j - i - 1);
}

// A luminaire this close to a surface's plane (metres) lies on it.
constexpr double kOnPlane = 1e-7;

} // namespace

bool LuminaireOnPatch(const RoomPatch& patch, Point3D centre) {
    const Point3D d = Sub(centre, patch.centre);
    if (!(std::abs(Dot(d, patch.normal)) <= kOnPlane)) {
        return false;
    }
    const double s = Dot(d, patch.halfU) / Norm2(patch.halfU);
    const double t = Dot(d, patch.halfV) / Norm2(patch.halfV);
    return s >= -1.0 && s < 1.0 && t >= -1.0 && t < 1.0;
}

namespace {

// Flux behind the planes a luminaire lies on, for each of the box's six normals, computed when first asked.
struct FluxBehindCache {
    const PreparedLuminaire& luminaire;
    std::array<std::pair<Point3D, double>, 6> known{};
    std::size_t count = 0;

    double Behind(Point3D normal) {
        for (std::size_t i = 0; i < count; ++i) {
            if (Dot(known[i].first, normal) > 0.999999) {
                return known[i].second;
            }
        }
        const double flux = FluxBehindPlane(luminaire, normal);
        if (count < known.size()) {
            known[count++] = {normal, flux};
        }
        return flux;
    }
};

} // namespace

double FluxBehindPlane(const PreparedLuminaire& luminaire, Point3D normal) {
    // Midpoint rule over the hemisphere around w = -normal: directions d with d . normal < 0.
    constexpr int kPolar = 45;
    constexpr int kAzimuth = 96;
    const double length = std::sqrt(Norm2(normal));
    if (!(length > 0.0)) {
        return 0.0;
    }
    const Point3D w = Scale(normal, -1.0 / length);
    const Point3D a = std::abs(w.x) < 0.9 ? Point3D{1, 0, 0} : Point3D{0, 1, 0};
    const Point3D uRaw = Sub(a, Scale(w, Dot(a, w)));
    const Point3D u = Scale(uRaw, 1.0 / std::sqrt(Norm2(uRaw)));
    const Point3D v{w.y * u.z - w.z * u.y, w.z * u.x - w.x * u.z, w.x * u.y - w.y * u.x};
    const double dPolar = 0.5 * kPi / kPolar;
    const double dAzimuth = 2.0 * kPi / kAzimuth;
    double sum = 0.0;
    for (int i = 0; i < kPolar; ++i) {
        const double theta = (i + 0.5) * dPolar;
        const double st = std::sin(theta);
        const double ct = std::cos(theta);
        for (int j = 0; j < kAzimuth; ++j) {
            const double phi = (j + 0.5) * dAzimuth;
            const Point3D d = Add(Scale(w, ct), Add(Scale(u, st * std::cos(phi)), Scale(v, st * std::sin(phi))));
            sum += PreparedIntensityToward(luminaire, Add(luminaire.centre, d)) * st;
        }
    }
    return sum * dPolar * dAzimuth;
}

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
    // A side that is a whole number of patch sizes but for rounding (12 H over H / 2 can come out
    // as 24.000000000000004) gets that number, not one more.
    auto pieces = [&](double length) {
        const double n = patchSize > 0.0 ? std::ceil(length / patchSize * (1.0 - 1e-12)) : 1.0;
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
    std::vector<FluxBehindCache> behind;
    behind.reserve(luminaires.size());
    for (const PreparedLuminaire& luminaire : luminaires) {
        behind.push_back({luminaire});
    }
    for (std::size_t k = 0; k < patches.size(); ++k) {
        const RoomPatch& patch = patches[k];
        const double nearLimit = 36.0 * (Norm2(patch.halfU) + Norm2(patch.halfV));
        double sum = 0.0;
        for (std::size_t i = 0; i < luminaires.size(); ++i) {
            const PreparedLuminaire& luminaire = luminaires[i];
            // A luminaire on a surface (mounted on the ceiling, say) sends what it emits behind that plane onto
            // the surface itself: without this its upward light would land nowhere.
            if (LuminaireOnPatch(patch, luminaire.centre)) {
                sum += behind[i].Behind(patch.normal) / patch.area;
                continue;
            }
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

namespace {

// Sample points of a patch: s outer, t inner; the middle one is the patch centre itself.
constexpr double kSampleOffsets[3] = {-2.0 / 3.0, 0.0, 2.0 / 3.0};
constexpr int kSamples = 9;
constexpr int kMiddleSample = 4;

} // namespace

DirectLightPlan BuildDirectLightPlan(const std::vector<RoomPatch>& patches, const std::vector<Point3D>& centres) {
    // The intensity toward a sample point depends only on the offset (point - centre), computed per axis. Offsets
    // are named per axis by their exact bits, so the intensity of an offset met before is reused exactly.
    DirectLightPlan plan;
    plan.centres = centres;
    for (int axis = 0; axis < 3; ++axis) {
        std::vector<double>& values = plan.axisValues[axis];
        for (const Point3D& c : centres) {
            values.push_back(axis == 0 ? c.x : axis == 1 ? c.y : c.z);
        }
        std::sort(values.begin(), values.end());
        values.erase(std::unique(values.begin(), values.end()), values.end());
        for (const Point3D& c : centres) {
            const double v = axis == 0 ? c.x : axis == 1 ? c.y : c.z;
            plan.centreAxis[axis].push_back(
                static_cast<std::int32_t>(std::lower_bound(values.begin(), values.end(), v) - values.begin()));
        }
    }
    plan.samples.resize(patches.size() * kSamples);
    for (std::size_t k = 0; k < patches.size(); ++k) {
        for (int s = 0; s < 3; ++s) {
            for (int t = 0; t < 3; ++t) {
                plan.samples[k * kSamples + 3 * s + t] =
                    Add(Add(patches[k].centre, Scale(patches[k].halfU, kSampleOffsets[s])),
                        Scale(patches[k].halfV, kSampleOffsets[t]));
            }
        }
    }
    for (int axis = 0; axis < 3; ++axis) {
        std::unordered_map<std::uint64_t, std::int32_t> offsetIds;
        const std::vector<double>& values = plan.axisValues[axis];
        plan.offsetId[axis].reserve(plan.samples.size() * values.size());
        for (const Point3D& q : plan.samples) {
            const double qa = axis == 0 ? q.x : axis == 1 ? q.y : q.z;
            for (const double v : values) {
                const auto [it, inserted] = offsetIds.try_emplace(std::bit_cast<std::uint64_t>(qa - v),
                                                                  static_cast<std::int32_t>(offsetIds.size()));
                plan.offsetId[axis].push_back(it->second);
            }
        }
        plan.counts[axis] = offsetIds.size();
    }
    // A standard room needs a few million entries; a layout whose offsets do not repeat gains nothing from the
    // table, so it is computed pair by pair instead.
    constexpr std::size_t kMaxTableEntries = std::size_t{1} << 24;
    plan.tabulated = plan.counts[0] * plan.counts[1] * plan.counts[2] <= kMaxTableEntries;
    if (!plan.tabulated) {
        for (std::vector<std::int32_t>& ids : plan.offsetId) {
            ids.clear();
            ids.shrink_to_fit();
        }
    }
    return plan;
}

std::vector<double> DirectPatchIlluminanceOfPlan(const std::vector<RoomPatch>& patches, const DirectLightPlan& plan,
                                                 const PreparedLuminaire& type) {
    const std::vector<Point3D>& centres = plan.centres;
    if (!plan.tabulated) {
        std::vector<PreparedLuminaire> each(centres.size(), type);
        for (std::size_t i = 0; i < centres.size(); ++i) {
            each[i].centre = centres[i];
        }
        return DirectPatchIlluminance(patches, each);
    }
    const std::size_t ny = plan.counts[1];
    const std::size_t nz = plan.counts[2];
    std::vector<double> intensities(plan.counts[0] * ny * nz, std::numeric_limits<double>::quiet_NaN());
    FluxBehindCache behind{type};

    std::vector<double> E(patches.size(), 0.0);
    for (std::size_t k = 0; k < patches.size(); ++k) {
        const RoomPatch& patch = patches[k];
        const double nearLimit = 36.0 * (Norm2(patch.halfU) + Norm2(patch.halfV));
        auto pointValue = [&](int sample, std::size_t i) {
            const Point3D q = plan.samples[k * kSamples + sample];
            const Point3D& centre = centres[i];
            const Point3D e = Sub(centre, q);
            const double e2 = Norm2(e);
            if (e2 <= 1e-12) {
                return 0.0;
            }
            const double c = Dot(e, patch.normal) / std::sqrt(e2);
            if (!(c > 0.0)) {
                return 0.0;
            }
            const std::size_t row = k * kSamples + static_cast<std::size_t>(sample);
            const std::size_t ix = plan.offsetId[0][row * plan.axisValues[0].size() + plan.centreAxis[0][i]];
            const std::size_t iy = plan.offsetId[1][row * plan.axisValues[1].size() + plan.centreAxis[1][i]];
            const std::size_t iz = plan.offsetId[2][row * plan.axisValues[2].size() + plan.centreAxis[2][i]];
            double& intensity = intensities[(ix * ny + iy) * nz + iz];
            if (std::isnan(intensity)) {
                PreparedLuminaire at = type;
                at.centre = centre;
                intensity = PreparedIntensityToward(at, q);
            }
            return intensity * c / e2;
        };
        double sum = 0.0;
        for (std::size_t i = 0; i < centres.size(); ++i) {
            const Point3D& centre = centres[i];
            // On the patch's plane: what it emits behind the plane lands on the patch (see DirectPatchIlluminance).
            // A luminaire farther from the plane than that is never on the patch: the test is skipped.
            const double height = Dot(Sub(centre, patch.centre), patch.normal);
            if (std::abs(height) <= kOnPlane && LuminaireOnPatch(patch, centre)) {
                sum += behind.Behind(patch.normal) / patch.area;
                continue;
            }
            // Box patches are axis-aligned, so every sample point of the patch lies exactly in its plane: a
            // luminaire not in front of that plane gives none of them light.
            if (!(height > 0.0)) {
                continue;
            }
            if (Norm2(Sub(centre, patch.centre)) <= nearLimit) {
                double mean = 0.0;
                for (int sample = 0; sample < kSamples; ++sample) {
                    mean += pointValue(sample, i);
                }
                sum += mean / 9.0;
            } else {
                sum += pointValue(kMiddleSample, i);
            }
        }
        E[k] = sum;
    }
    return E;
}

std::vector<double> DirectPatchIlluminanceOfType(const std::vector<RoomPatch>& patches, const PreparedLuminaire& type,
                                                 const std::vector<Point3D>& centres) {
    return DirectPatchIlluminanceOfPlan(patches, BuildDirectLightPlan(patches, centres), type);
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
                const double* row = G.data() + RowStart(i, n);
                double sum = 0.0;
                for (std::size_t j = i + 1; j < n; ++j) {
                    const double g = row[j - i - 1];
                    sum += g;
                    rowSum[j] += g;
                }
                rowSum[i] += sum;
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
                double* row = G.data() + RowStart(i, n);
                for (std::size_t j = i + 1; j < n; ++j) {
                    row[j - i - 1] *= w[i] * w[j];
                }
            }
        }
        formFactors.assign(n * n, 0.0f);
        for (std::size_t i = 0; i < n; ++i) {
            const double* row = G.data() + RowStart(i, n);
            for (std::size_t j = i + 1; j < n; ++j) {
                const double g = row[j - i - 1];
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
    std::vector<double> reflectances(patches.size());
    for (std::size_t k = 0; k < patches.size(); ++k) {
        reflectances[k] = patches[k].reflectance;
    }
    return SolveExitanceSets(E, formFactors, {reflectances}).front();
}

namespace {

// Gauss-Seidel sweeps for S systems at once; S fixed at compile time keeps the partial sums in registers.
template <std::size_t S>
void SweepSystems(const std::vector<double>& E, const std::vector<float>& formFactors,
                  const std::vector<std::vector<double>>& reflectances, double tolerance, std::vector<double>& M) {
    const std::size_t n = E.size();
    std::array<bool, S> active{};
    active.fill(true);
    std::size_t remaining = S;
    for (int sweep = 0; sweep < 200 && remaining > 0; ++sweep) {
        std::array<double, S> largestChange{};
        std::array<double, S> largestValue{};
        for (std::size_t k = 0; k < n; ++k) {
            const float* row = formFactors.data() + k * n;
            // Four partial sums per system (j modulo 4, the tail into the first), added as (0 + 1) + (2 + 3).
            std::array<std::array<double, S>, 4> lanes{};
            std::size_t j = 0;
            for (; j + 4 <= n; j += 4) {
                for (std::size_t lane = 0; lane < 4; ++lane) {
                    const double f = row[j + lane];
                    const double* m = M.data() + (j + lane) * S;
                    for (std::size_t s = 0; s < S; ++s) {
                        lanes[lane][s] += f * m[s];
                    }
                }
            }
            for (; j < n; ++j) {
                const double f = row[j];
                const double* m = M.data() + j * S;
                for (std::size_t s = 0; s < S; ++s) {
                    lanes[0][s] += f * m[s];
                }
            }
            for (std::size_t s = 0; s < S; ++s) {
                if (!active[s]) {
                    continue;
                }
                const double sum = (lanes[0][s] + lanes[1][s]) + (lanes[2][s] + lanes[3][s]);
                const double value = reflectances[s][k] * (E[k] + sum);
                double& current = M[k * S + s];
                largestChange[s] = std::max(largestChange[s], std::abs(value - current));
                largestValue[s] = std::max(largestValue[s], value);
                current = value;
            }
        }
        for (std::size_t s = 0; s < S; ++s) {
            if (active[s] && largestChange[s] <= tolerance * largestValue[s]) {
                active[s] = false;
                --remaining;
            }
        }
    }
}

} // namespace

std::vector<std::vector<double>> SolveExitanceSets(const std::vector<double>& E, const std::vector<float>& formFactors,
                                                   const std::vector<std::vector<double>>& reflectances,
                                                   double tolerance) {
    const std::size_t n = E.size();
    std::vector<std::vector<double>> result;
    // Systems are solved in groups of up to five, each group reading every form-factor row once per sweep.
    for (std::size_t first = 0; first < reflectances.size(); first += 5) {
        const std::size_t S = std::min<std::size_t>(5, reflectances.size() - first);
        const std::vector<std::vector<double>> group(reflectances.begin() + first, reflectances.begin() + first + S);
        std::vector<double> M(n * S);
        for (std::size_t k = 0; k < n; ++k) {
            for (std::size_t s = 0; s < S; ++s) {
                M[k * S + s] = group[s][k] * E[k];
            }
        }
        switch (S) {
        case 1:
            SweepSystems<1>(E, formFactors, group, tolerance, M);
            break;
        case 2:
            SweepSystems<2>(E, formFactors, group, tolerance, M);
            break;
        case 3:
            SweepSystems<3>(E, formFactors, group, tolerance, M);
            break;
        case 4:
            SweepSystems<4>(E, formFactors, group, tolerance, M);
            break;
        default:
            SweepSystems<5>(E, formFactors, group, tolerance, M);
            break;
        }
        for (std::size_t s = 0; s < S; ++s) {
            std::vector<double> exitance(n);
            for (std::size_t k = 0; k < n; ++k) {
                exitance[k] = M[k * S + s];
            }
            result.push_back(std::move(exitance));
        }
    }
    return result;
}

std::vector<std::vector<std::vector<double>>>
ReflectedLightWeights(const std::vector<SensorPoint>& points, const std::vector<RoomPatch>& patches,
                      const std::vector<float>& formFactors, const std::vector<std::vector<double>>& reflectances,
                      double tolerance) {
    // The reflected light at a sensor is V . M with M = R (E + F M); so it is w . E with w = R (V + F^T w), the same
    // system over the transposed form factors with the sensor's view factors in place of E.
    const std::size_t n = patches.size();
    std::vector<float> transposed(n * n);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) {
            transposed[j * n + i] = formFactors[i * n + j];
        }
    }
    std::vector<std::vector<std::vector<double>>> weights(reflectances.size());
    for (const SensorPoint& point : points) {
        std::vector<double> V(n);
        for (std::size_t k = 0; k < n; ++k) {
            V[k] = PatchViewFactor({point.x, point.y, point.z}, {point.dx, point.dy, point.dz}, patches[k]);
        }
        std::vector<std::vector<double>> perSet = SolveExitanceSets(V, transposed, reflectances, tolerance);
        for (std::size_t s = 0; s < reflectances.size(); ++s) {
            weights[s].push_back(std::move(perSet[s]));
        }
    }
    return weights;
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
                                           double* directFraction, std::string* error,
                                           std::vector<std::string>* skipped) {
    try {
        // An empty or undefined box has no surfaces to exchange light: its form factors would be 0/0.
        for (const double side : {box.sizeX, box.sizeY, box.height, patchSize}) {
            if (!(side > 0.0) || !std::isfinite(side)) {
                if (error != nullptr) {
                    *error = "medidas do ambiente invalidas para o modelo de radiosidade";
                }
                return {};
            }
        }
        const std::vector<RoomPatch> patches = BuildRoomPatches(box.sizeX, box.sizeY, box.height, box, patchSize);
        std::vector<CalculationLuminaire> calculation;
        calculation.reserve(luminaires.size());
        double emitted = 0.0;
        for (const Luminaire& luminaire : luminaires) {
            CalculationLuminaire prepared(luminaire);
            const double flux = Photometry::TotalLuminousFlux(prepared.photometry);
            // A flux that cannot be computed (-1) is no flux: the luminaire is left out, never added as -1 lm.
            if (flux < 0.0) {
                if (skipped != nullptr) {
                    skipped->push_back(luminaire.name);
                }
                continue;
            }
            emitted += flux * prepared.fluxFactor;
            calculation.push_back(std::move(prepared));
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
    } catch (const std::bad_alloc&) {
        if (error != nullptr) {
            *error = "memoria insuficiente para o modelo de radiosidade";
        }
        return {};
    }
}

} // namespace Kandelor::Simulation
