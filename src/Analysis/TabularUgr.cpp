#include "Analysis/TabularUgr.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <new>

#include "Analysis/StandardRoomLight.hpp"
#include "Simulation/LuminairePlacement.hpp"

namespace Kandelor::Simulation {

namespace {

constexpr const char* kOutOfMemory = "memoria insuficiente para o modelo de radiosidade da tabela UGR";

// Value of a room for one viewing direction from its observers' results.
double DirectionValue(const UgrObserverResult* first, const UgrObserverResult* second) {
    const double a = second != nullptr && second->valid ? second->ugr : 0.0;
    const double b = first != nullptr && first->valid ? first->ugr : 0.0;
    return std::max(a, b);
}

} // namespace

const std::vector<UgrRoomSize>& UgrStandardRooms() {
    static const std::vector<UgrRoomSize> rooms{{2, 2}, {2, 3},  {2, 4},  {2, 6},  {2, 8},  {2, 12}, {4, 2},
                                                {4, 3}, {4, 4},  {4, 6},  {4, 8},  {4, 12}, {8, 4},  {8, 6},
                                                {8, 8}, {8, 12}, {12, 4}, {12, 6}, {12, 8}};
    return rooms;
}

const std::vector<UgrReflectanceSet>& UgrReflectanceSets() {
    static const std::vector<UgrReflectanceSet> sets{
        {0.7, 0.5, 0.2}, {0.7, 0.3, 0.2}, {0.5, 0.5, 0.2}, {0.5, 0.3, 0.2}, {0.3, 0.3, 0.2}};
    return sets;
}

UgrRoom UgrReferenceRoom(double H, bool crosswise) {
    return UgrRoom{4 * H, 8 * H, H, 1.2, 0.7, 0.5, 0.2, crosswise};
}

std::int32_t NearestReflectanceSet(double ceiling, double walls) {
    std::int32_t best = 0;
    double bestDistance = 1e30;
    const auto& sets = UgrReflectanceSets();
    for (std::size_t k = 0; k < sets.size(); ++k) {
        const double d = (sets[k].ceiling - ceiling) * (sets[k].ceiling - ceiling) +
                         (sets[k].walls - walls) * (sets[k].walls - walls);
        if (d < bestDistance - 1e-12) {
            bestDistance = d;
            best = static_cast<std::int32_t>(k);
        }
    }
    return best;
}

void NearestStandardRoom(double xRatio, double yRatio, double& x, double& y) {
    double bestDistance = 1e30;
    for (const UgrRoomSize& room : UgrStandardRooms()) {
        const double lx = std::log(std::max(xRatio, 1e-6) / room.x);
        const double ly = std::log(std::max(yRatio, 1e-6) / room.y);
        const double d = lx * lx + ly * ly;
        if (d < bestDistance - 1e-12) {
            bestDistance = d;
            x = room.x;
            y = room.y;
        }
    }
}

std::vector<UgrObserverResult> ComputeRoomUgr(const Luminaire& luminaire, const UgrRoom& room,
                                              const UgrOptions& options) {
    // The layout grows with the room's size over H: a room that is not a standard one is never laid out.
    if (!UgrMountingHeightProblem(room.mountingHeight).empty() ||
        !(room.sizeX <= 12.0 * kMaximumUgrMountingHeight && room.sizeY <= 12.0 * kMaximumUgrMountingHeight)) {
        return std::vector<UgrObserverResult>(4);
    }
    try {
        const UgrRoomModel model = BuildRoomSurfaces(luminaire, room);
        const std::vector<double> indirect = ComputeBoxRoomLighting(model, room, nullptr);
        std::vector<UgrObserverResult> results;
        for (std::size_t k = 0; k < model.observers.size(); ++k) {
            // A model that could not be solved leaves no background: the ratings stay invalid.
            const double background = k < indirect.size() ? indirect[k] : 0.0;
            results.push_back(ComputeUgrAtObserver(model.observers[k], model.luminaires, background, options));
        }
        return results;
    } catch (const std::bad_alloc&) {
        return std::vector<UgrObserverResult>(4); // no room model: every rating invalid
    }
}

StandardRoomGeometry BuildStandardRoomGeometry(const UgrRoom& room) {
    StandardRoomGeometry geometry;
    const double Z = room.mountingHeight + room.eyeHeight;
    const RoomBox box{room.sizeX, room.sizeY, Z, 0.0, 0.0, 0.0};
    // An empty or undefined room has no form factors (0/0): it stays unsolvable.
    for (const double side : {room.sizeX, room.sizeY, Z, room.mountingHeight}) {
        if (!(side > 0.0) || !std::isfinite(side)) {
            return geometry;
        }
    }
    geometry.patches = BuildRoomPatches(room.sizeX, room.sizeY, Z, box, StandardRoomPatchSize(room));
    std::string error;
    geometry.solvable = BuildFormFactors(geometry.patches, geometry.formFactors, error);
    return geometry;
}

namespace {

// Rooms kept: a table asks for 19, a zone rating for 2 more; a room holds its patches and weights, well under 1 MB.
// Types mounted at a few different heights each make 19 more.
constexpr std::size_t kCachedRooms = 96;
// The weights of the reflected light are solved once per room and reflectance set, so much tighter than a single
// radiosity solve (1e-6): what a rating then differs from the room's own solve is that solve's error.
constexpr double kWeightTolerance = 1e-8;

// Per observer of a pair, the weight of each patch's direct illuminance in the light reflected to the eye.
using PairWeights = std::vector<std::vector<double>>;

// What a standard room's rating needs that does not depend on the luminaire.
struct StandardRoomModel {
    std::vector<RoomPatch> patches;
    bool solvable = false;
    StandardRoomLattice lattice;
    DirectLightPlan direct;           // only for a room whose patches lie off the lattice
    std::vector<SensorPoint> sensors; // the four observers' eyes; the first two look along Y
    std::vector<UgrReflectanceSet> sets;
    std::vector<PairWeights> weights; // per standard set, for the two observers looking along Y
    // Weights first asked for later (the observers looking along X, other sets), kept once solved.
    mutable std::mutex laterMutex;
    mutable std::map<std::array<double, 4>, std::shared_ptr<const PairWeights>> later;
};

bool SameSet(const UgrReflectanceSet& a, const UgrReflectanceSet& b) {
    return a.ceiling == b.ceiling && a.walls == b.walls && a.floor == b.floor;
}

std::vector<std::vector<double>> PatchReflectances(const std::vector<RoomPatch>& patches,
                                                   const std::vector<UgrReflectanceSet>& sets) {
    std::vector<std::vector<double>> reflectances(sets.size(), std::vector<double>(patches.size()));
    for (std::size_t s = 0; s < sets.size(); ++s) {
        for (std::size_t k = 0; k < patches.size(); ++k) {
            const double nz = patches[k].normal.z;
            reflectances[s][k] = nz > 0.5 ? sets[s].floor : nz < -0.5 ? sets[s].ceiling : sets[s].walls;
        }
    }
    return reflectances;
}

std::vector<SensorPoint> PairSensors(const StandardRoomModel& model, bool alongX) {
    const auto first = model.sensors.begin() + (alongX ? 2 : 0);
    return {first, first + 2};
}

void FillStandardRoomModel(StandardRoomModel& model, const UgrRoom& room) {
    StandardRoomGeometry geometry = BuildStandardRoomGeometry(room);
    model.solvable = geometry.solvable;
    if (!model.solvable) {
        return;
    }
    model.patches = std::move(geometry.patches);
    model.lattice = BuildStandardRoomLattice(room, model.patches);
    if (!model.lattice.valid) {
        model.direct = BuildDirectLightPlan(model.patches, StandardRoomLayout(room));
    }
    for (const ObserverPoint& o : StandardRoomObservers(room)) {
        model.sensors.push_back({o.x, o.y, o.z, o.dirX, o.dirY, 0.0});
    }
    // The form factors (the bulk of the memory) serve only these weights and go with the geometry.
    model.sets = UgrReflectanceSets();
    model.weights = ReflectedLightWeights(PairSensors(model, false), model.patches, geometry.formFactors,
                                          PatchReflectances(model.patches, model.sets), kWeightTolerance);
}

// The model of a room of this size built before, or built now and kept: every table and zone rating of the process
// asks again for the same few rooms. Shared between threads.
std::shared_ptr<const StandardRoomModel> CachedStandardRoomModel(const UgrRoom& room) {
    const std::array<double, 4> key{room.sizeX, room.sizeY, room.mountingHeight, room.eyeHeight};
    auto build = [&room] {
        auto model = std::make_shared<StandardRoomModel>();
        FillStandardRoomModel(*model, room);
        return std::shared_ptr<const StandardRoomModel>(std::move(model));
    };
    // A key that is not finite cannot be ordered; such a room is never solvable anyway.
    if (!std::all_of(key.begin(), key.end(), [](double v) { return std::isfinite(v); })) {
        return build();
    }
    static std::mutex mutex;
    static std::map<std::array<double, 4>, std::shared_ptr<const StandardRoomModel>> rooms;
    const std::lock_guard lock(mutex);
    if (const auto found = rooms.find(key); found != rooms.end()) {
        return found->second;
    }
    std::shared_ptr<const StandardRoomModel> model = build();
    // Only a solved room is kept: one that ran out of memory is tried again next time.
    if (model->solvable) {
        if (rooms.size() >= kCachedRooms) {
            rooms.clear();
        }
        rooms.emplace(key, model);
    }
    return model;
}

// The weights of each set for the pair of observers looking along Y or along X: kept with the model, or solved now
// (all missing sets together) and kept. The model must outlive the result.
std::vector<std::shared_ptr<const PairWeights>> WeightsOfSets(const StandardRoomModel& model, const UgrRoom& room,
                                                              const std::vector<UgrReflectanceSet>& sets, bool alongX) {
    std::vector<std::shared_ptr<const PairWeights>> weights(sets.size());
    auto key = [alongX](const UgrReflectanceSet& set) {
        return std::array<double, 4>{set.ceiling, set.walls, set.floor, alongX ? 1.0 : 0.0};
    };
    const std::lock_guard lock(model.laterMutex);
    std::vector<std::size_t> missing;
    for (std::size_t s = 0; s < sets.size(); ++s) {
        for (std::size_t kept = 0; kept < model.sets.size() && !alongX; ++kept) {
            if (SameSet(sets[s], model.sets[kept])) {
                weights[s] =
                    std::shared_ptr<const PairWeights>(std::shared_ptr<const PairWeights>(), &model.weights[kept]);
            }
        }
        if (weights[s] == nullptr) {
            if (const auto found = model.later.find(key(sets[s])); found != model.later.end()) {
                weights[s] = found->second;
            } else {
                missing.push_back(s);
            }
        }
    }
    if (missing.empty()) {
        return weights;
    }
    const StandardRoomGeometry geometry = BuildStandardRoomGeometry(room);
    if (!geometry.solvable) {
        throw std::bad_alloc();
    }
    std::vector<UgrReflectanceSet> missingSets;
    for (const std::size_t s : missing) {
        missingSets.push_back(sets[s]);
    }
    std::vector<PairWeights> solved =
        ReflectedLightWeights(PairSensors(model, alongX), geometry.patches, geometry.formFactors,
                              PatchReflectances(geometry.patches, missingSets), kWeightTolerance);
    constexpr std::size_t kLaterKept = 32;
    if (model.later.size() + missing.size() > kLaterKept) {
        model.later.clear();
    }
    for (std::size_t i = 0; i < missing.size(); ++i) {
        weights[missing[i]] = std::make_shared<const PairWeights>(std::move(solved[i]));
        model.later.emplace(key(sets[missing[i]]), weights[missing[i]]);
    }
    return weights;
}

// One luminaire type as the standard rooms turn it (crosswise or not).
struct RoomType {
    Luminaire tabular;
    Photometry::IesPhotometry piece;
    PreparedLuminaire prepared; // refers to `piece`
    double pieceFlux = 0.0;

    RoomType(const Luminaire& luminaire, const UgrRoom& room)
        : tabular(StandardRoomTemplate(luminaire, room)), piece(PiecePhotometry(tabular)),
          prepared(PrepareLuminaire(tabular, piece)),
          pieceFlux(Photometry::TotalLuminousFlux(piece) * prepared.fluxFactor) {}
    RoomType(const RoomType&) = delete;
    RoomType& operator=(const RoomType&) = delete;
};

// A standard room lit by one type: the direct light of its patches, scaled to the emitted flux, and its layout.
struct LitRoom {
    std::vector<double> E;
    std::vector<PreparedLuminaire> layout;
};

// `table` (may be null) is the type's light table of the room's mounting height.
LitRoom LightRoom(const StandardRoomModel& model, const UgrRoom& room, const RoomType& type,
                  const LatticeLightTable* table) {
    LitRoom lit;
    const std::vector<RoomPatch>& patches = model.patches;
    if (table != nullptr && LatticeTableServes(*table, model.lattice)) {
        lit.E = LatticeDirectLight(model.lattice, patches, *table);
    } else if (model.lattice.valid) {
        lit.E = LatticeDirectLight(
            model.lattice, patches,
            BuildLatticeLightTable(type.prepared, model.lattice.section, model.lattice.nx, model.lattice.ny));
    } else {
        lit.E = DirectPatchIlluminanceOfPlan(patches, model.direct, type.prepared);
    }
    // Rotation 0 and no centre offsets: each luminaire's photometric centre is its position.
    double emitted = 0.0;
    for (const Point3D& position : StandardRoomLayout(room)) {
        PreparedLuminaire copy = type.prepared;
        copy.centre = position;
        lit.layout.push_back(copy);
        emitted += type.pieceFlux;
    }
    ScaleToEmittedFlux(patches, emitted, lit.E);
    return lit;
}

// For each set, the results of the two observers looking along Y (or along X).
std::vector<std::array<UgrObserverResult, 2>> RatePair(const StandardRoomModel& model, const UgrRoom& room,
                                                       const LitRoom& lit, const std::vector<UgrReflectanceSet>& sets,
                                                       bool alongX, const UgrOptions& options) {
    const std::vector<ObserverPoint> observers = StandardRoomObservers(room);
    UgrObserverResult counted[2];
    double glare[2] = {0.0, 0.0};
    for (std::size_t k = 0; k < 2; ++k) {
        glare[k] = UgrGlareSum(observers[k + (alongX ? 2 : 0)], lit.layout, options, counted[k]);
    }
    const auto weights = WeightsOfSets(model, room, sets, alongX);
    std::vector<std::array<UgrObserverResult, 2>> results(sets.size());
    for (std::size_t s = 0; s < sets.size(); ++s) {
        for (std::size_t k = 0; k < 2; ++k) {
            const std::vector<double>& w = (*weights[s])[k];
            double indirect = 0.0;
            for (std::size_t p = 0; p < lit.E.size(); ++p) {
                indirect += w[p] * lit.E[p];
            }
            results[s][k] = counted[k];
            FinishUgr(results[s][k], glare[k], indirect);
        }
    }
    return results;
}

// Value of the room for each set.
std::vector<double> RateRoom(const StandardRoomModel& model, const UgrRoom& room, const RoomType& type,
                             const LatticeLightTable* table, const std::vector<UgrReflectanceSet>& sets,
                             const UgrOptions& options) {
    const LitRoom lit = LightRoom(model, room, type, table);
    std::vector<double> values;
    for (const auto& pair : RatePair(model, room, lit, sets, false, options)) {
        values.push_back(DirectionValue(&pair[0], &pair[1]));
    }
    return values;
}

std::vector<double> RateStandardRoomOrThrow(const Luminaire& luminaire, const UgrRoom& room,
                                            const std::vector<UgrReflectanceSet>& sets, const UgrOptions& options) {
    const std::shared_ptr<const StandardRoomModel> model = CachedStandardRoomModel(room);
    if (!model->solvable) {
        return {};
    }
    const RoomType type(luminaire, room);
    return RateRoom(*model, room, type, nullptr, sets, options);
}

} // namespace

std::vector<double> RateStandardRoom(const Luminaire& luminaire, const UgrRoom& room,
                                     const std::vector<UgrReflectanceSet>& sets, const UgrOptions& options) {
    try {
        return RateStandardRoomOrThrow(luminaire, room, sets, options);
    } catch (const std::bad_alloc&) {
        return {};
    }
}

double WorstRoomUgr(const Luminaire& luminaire, UgrRoom& room, const UgrOptions& options) {
    double worst = 0.0;
    if (!UgrMountingHeightProblem(room.mountingHeight).empty()) {
        return worst;
    }
    auto take = [&worst](const UgrObserverResult& result) {
        if (result.valid) {
            worst = std::max(worst, result.ugr);
        }
    };
    // A luminaire the table cannot rate goes the literal way, which leaves out what it cannot compute.
    const bool literal = !UgrTableProblem(luminaire).empty();
    for (const bool crosswise : {false, true}) {
        room.crosswise = crosswise;
        try {
            const std::shared_ptr<const StandardRoomModel> model = literal ? nullptr : CachedStandardRoomModel(room);
            if (model == nullptr || !model->solvable) {
                for (const UgrObserverResult& result : ComputeRoomUgr(luminaire, room, options)) {
                    take(result);
                }
                continue;
            }
            const RoomType type(luminaire, room);
            const LitRoom lit = LightRoom(*model, room, type, nullptr);
            const UgrReflectanceSet set{room.ceilingReflectance, room.wallReflectance, room.floorReflectance};
            for (const bool alongX : {false, true}) {
                const auto results = RatePair(*model, room, lit, {set}, alongX, options);
                for (const UgrObserverResult& result : results.front()) {
                    take(result);
                }
            }
        } catch (const std::bad_alloc&) {
            // no room model: no rating in this direction
        }
    }
    return worst;
}

std::string UgrTableProblem(const Luminaire& luminaire) {
    constexpr const char* kReader = "a tabela UGR";
    const Photometry::IesPhotometry& p = luminaire.photometry;
    if (p.photometricType != 1)
        return AnalysisLightProblem(luminaire, kReader);
    if (!(std::abs(p.width) * std::abs(p.length) > 0.0))
        return "a fotometria nao declara a area luminosa (largura e comprimento 0), de que o UGR depende";
    // The standard rooms hang the type upright, along and across: its TILT factor is read as it hangs there, and a
    // room it leaves dark would rate "< 10".
    for (const bool crosswise : {false, true}) {
        if (std::string problem =
                AnalysisLightProblem(StandardRoomTemplate(luminaire, UgrReferenceRoom(1.0, crosswise)), kReader);
            !problem.empty())
            return problem;
    }
    return {};
}

std::string UgrMountingHeightProblem(double H) {
    if (std::isnan(H) || H > kMaximumUgrMountingHeight) {
        return "a altura de montagem fica mais de 100 m acima do olho, fora do metodo tabular";
    }
    if (!(H > 0.0)) {
        return "as luminarias nao ficam acima do olho, fora do metodo tabular";
    }
    return {};
}

std::vector<UgrTableRow> BuildUgrTable(const Luminaire& luminaire, double H, const UgrOptions& options,
                                       std::string* error) {
    std::vector<UgrTableRow> rows;
    // A table that cannot be computed is said so: zeros would read as "no glare".
    std::string problem = UgrTableProblem(luminaire);
    if (problem.empty()) {
        problem = UgrMountingHeightProblem(H);
    }
    if (!problem.empty()) {
        if (error != nullptr) {
            *error = problem;
        }
        return rows;
    }
    const std::vector<UgrReflectanceSet>& sets = UgrReflectanceSets();
    try {
        std::vector<UgrRoom> rooms;
        std::vector<std::shared_ptr<const StandardRoomModel>> models;
        int nx = 0;
        int ny = 0;
        const StandardRoomLattice* lattice = nullptr;
        for (const UgrRoomSize& size : UgrStandardRooms()) {
            rooms.push_back(UgrRoom{size.x * H, size.y * H, H, 1.2, 0.0, 0.0, 0.0, false});
            models.push_back(CachedStandardRoomModel(rooms.back()));
            if (!models.back()->solvable) {
                throw std::bad_alloc();
            }
            if (models.back()->lattice.valid) {
                lattice = lattice != nullptr ? lattice : &models.back()->lattice;
                nx = std::max(nx, models.back()->lattice.nx);
                ny = std::max(ny, models.back()->lattice.ny);
            }
            UgrTableRow row;
            row.x = size.x;
            row.y = size.y;
            rows.push_back(row);
        }
        // One light table per viewing direction serves all rooms.
        for (const bool crosswise : {false, true}) {
            UgrRoom first = rooms.front();
            first.crosswise = crosswise;
            const RoomType type(luminaire, first);
            LatticeLightTable table;
            if (lattice != nullptr) {
                table = BuildLatticeLightTable(type.prepared, lattice->section, nx, ny);
            }
            for (std::size_t r = 0; r < rooms.size(); ++r) {
                UgrRoom room = rooms[r];
                room.crosswise = crosswise;
                const std::vector<double> values =
                    RateRoom(*models[r], room, type, lattice != nullptr ? &table : nullptr, sets, options);
                for (std::size_t k = 0; k < values.size() && k < 5; ++k) {
                    (crosswise ? rows[r].crosswiseUgr : rows[r].endwiseUgr)[k] = values[k];
                }
            }
        }
    } catch (const std::bad_alloc&) {
        if (error != nullptr) {
            *error = kOutOfMemory;
        }
        return {};
    }
    return rows;
}

TabularUgrResult TabularUgrForZone(const Luminaire& luminaire, double sizeX, double sizeY, double H,
                                   double ceilingReflectance, double wallReflectance, const UgrOptions& options,
                                   std::string* error) {
    TabularUgrResult result;
    std::string problem = UgrTableProblem(luminaire);
    if (problem.empty()) {
        problem = UgrMountingHeightProblem(H);
    }
    if (!problem.empty()) {
        if (error != nullptr) {
            *error = problem;
        }
        return result;
    }
    const std::int32_t set = NearestReflectanceSet(ceilingReflectance, wallReflectance);
    const UgrReflectanceSet& reflectances = UgrReflectanceSets()[static_cast<std::size_t>(set)];
    try {
        for (int orientation = 0; orientation < 2; ++orientation) {
            const double xRatio = orientation == 0 ? sizeX / H : sizeY / H;
            const double yRatio = orientation == 0 ? sizeY / H : sizeX / H;
            double x = 2.0;
            double y = 2.0;
            NearestStandardRoom(xRatio, yRatio, x, y);
            for (const bool crosswise : {false, true}) {
                const UgrRoom room{
                    x * H, y * H, H, 1.2, reflectances.ceiling, reflectances.walls, reflectances.floor, crosswise};
                const std::vector<double> values = RateStandardRoom(luminaire, room, {reflectances}, options);
                if (values.empty()) {
                    throw std::bad_alloc();
                }
                if (values.front() > result.ugr) {
                    result = {values.front(), x, y, xRatio, yRatio, set, crosswise ? 1 : 0};
                }
            }
        }
    } catch (const std::bad_alloc&) {
        if (error != nullptr) {
            *error = kOutOfMemory;
        }
        return TabularUgrResult{};
    }
    return result;
}

} // namespace Kandelor::Simulation
