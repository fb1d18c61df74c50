#include "Simulation/SimulationRun.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <numeric>
#include <set>
#include <string_view>
#include <system_error>
#include <thread>

#include "Photometry/IesPhotometry.hpp"
#include "Photometry/PhotometryRange.hpp"
#include "Simulation/Enclosures.hpp"
#include "Simulation/LuminaireConversion.hpp"
#include "Simulation/LuminairePlacement.hpp"
#include "Simulation/LuminaireSources.hpp"
#include "Simulation/ProcessRunner.hpp"
#include "Simulation/RadianceOutput.hpp"
#include "Simulation/ReflectedLight.hpp"
#include "Simulation/SceneFiles.hpp"
#include "Simulation/ToolInvocation.hpp"
#include "api/PlatformFiles.hpp"

namespace Kandelor::Simulation {

namespace {

using Clock = std::chrono::steady_clock;

// Growing outputs are counted at most this often: each count reads the files from their start.
constexpr std::chrono::nanoseconds kLineCountInterval{500'000'000};
// A file system with less than this free has run out of space for the run: a program writes its output in pieces of
// a few KiB, and a write that found no room leaves less than one piece.
constexpr std::uint64_t kSpaceSlack = 64 * 1024;
// What a child program writes when its output found no room (Radiance never sets a locale).
constexpr char kNoSpaceText[] = "No space left on device";

std::string Decimal(std::uint64_t n) {
    return std::to_string(n);
}

// The first luminaire whose light, with the maintenance factor, the dimming and a linear piece's length applied,
// lies beyond what Radiance holds, or whose photometry the converter cannot take, named with why; empty when every
// one can be converted. The commands leave such luminaires out before; a scene built otherwise stops here.
std::string LuminaireBeyondRange(const Scene& scene) {
    for (const Luminaire& luminaire : scene.luminaires) {
        std::string beyond = Photometry::PhotometryRangeProblem(
            PiecePhotometry(luminaire), Photometry::kContractFieldNames,
            {{luminaire.settings.maintenanceFactor, "kdMaintenanceFactor"}, {luminaire.dimming, "kdDimming"}});
        if (beyond.empty())
            beyond = ConversionRefusal(luminaire);
        if (!beyond.empty())
            return "luminaria " + luminaire.name + ": " + beyond;
    }
    return {};
}

// Why the scene has too many points to calculate, naming the plane to act on; empty when it can be calculated.
std::string RefusedPointCount(const Scene& scene) {
    const std::string limit = " pontos, acima do limite de " + Decimal(kMaxCalculationPoints) + " pontos por calculo";
    std::uint64_t total = 0;
    const CalculationPlane* largest = nullptr;
    std::uint64_t largestCount = 0;
    for (const CalculationPlane& plane : scene.planes) {
        if (plane.grid.refusedNodes > 0)
            return plane.name + ": a malha teria " + Decimal(plane.grid.refusedNodes) + limit +
                   "; divida a Zona em partes menores";
        const std::uint64_t count = GridPointCount(plane.grid);
        total += count;
        if (largest == nullptr || count > largestCount) {
            largest = &plane;
            largestCount = count;
        }
    }
    if (largest == nullptr || total <= kMaxCalculationPoints)
        return {};
    if (largestCount > kMaxCalculationPoints)
        return largest->name + ": " + Decimal(largestCount) + limit + "; divida a Zona em partes menores";
    // Fewer Zones at a time helps only when there are several (a plane of no Zone counts as one of its own); one
    // Zone's work plane comes with its walls and ceiling only when they were asked for.
    bool severalZones = false, horizontal = false;
    for (const CalculationPlane& plane : scene.planes) {
        severalZones = severalZones || plane.zone < 0 || plane.zone != scene.planes.front().zone;
        horizontal = horizontal || !plane.vertical;
    }
    const char* remedy = severalZones ? "calcule menos Zonas de cada vez"
                         : horizontal ? "divida a Zona em partes menores ou calcule-a sem as paredes e o teto"
                                      : "divida a Zona em partes menores";
    return "o calculo somaria " + Decimal(total) + limit + " (a maior malha, " + largest->name + ", tem " +
           Decimal(largestCount) + "); " + remedy;
}

// How the points are traced: the whole scene as one group, or each group of enclosures in a scene of its own.
struct TracePlan {
    EnclosureGroups groups;
    bool split = false;
    // The bounces traced in every group; 0 with direct light alone.
    std::int32_t bounces = 0;
    // Per group, the ambient resolution (-ar) that spaces its cache by its own extent.
    std::vector<std::int32_t> resolution;
    // Per group, its calculation points (positions in the list of all) in the order they are traced, from the most
    // enclosed view to the most open; apart, each with a cache of its own, those inside solid geometry, those
    // beyond a pane from their room, those closed in by a luminaire and those in a slot. All empty for direct light.
    std::vector<std::vector<std::size_t>> order;
    std::vector<std::vector<std::size_t>> inside;
    std::vector<std::vector<std::size_t>> byLuminaire;
    std::vector<std::vector<std::size_t>> beyond;
    std::vector<std::vector<std::size_t>> slot;
    // Per group, the resolutions that space the caches of its slot's points and of those beyond a pane by their
    // shortest view (a reveal outside a window's glass is as narrow as a slot); 0 where it has none.
    std::vector<std::int32_t> slotResolution, beyondResolution;

    std::string Octree(std::size_t group) const {
        return split ? "enclosure_" + Decimal(group + 1) + ".oct" : "scene.oct";
    }
    // The stem of a group's files, its ambient cache's among them.
    std::string Stem(std::size_t group) const {
        return split ? "enclosure_" + Decimal(group + 1) : std::string("ambient");
    }
};

// One rtrace process over some points of a list: its arguments (the octree last), its points by their position in
// the list, and its input and output files in the working folder.
struct TraceJob {
    std::vector<std::string> arguments;
    std::vector<std::size_t> points;
    std::string input;
    std::string output;
};

// What a failed trace says.
struct TraceFailure {
    std::string tool;     // before the program's error; empty: the failed process named by its number
    std::string mismatch; // an output without one line per point
};

// The first error of a batch of programs; empty when none failed.
std::string FirstError(const std::vector<std::string>& errors) {
    const auto failed = std::find_if(errors.begin(), errors.end(), [](const std::string& e) { return !e.empty(); });
    return failed != errors.end() ? *failed : std::string();
}

struct Run {
    Run(const Scene& s, const SimulationOptions& o, const std::function<bool()>& c,
        const std::function<void(const std::string&)>& l, const std::function<void(SimulationStage, double)>& p)
        : scene(s), options(o), cancel(c), log(l), progress(p) {}

    const Scene& scene;
    const SimulationOptions& options;
    const std::function<bool()>& cancel;
    const std::function<void(const std::string&)>& log;
    const std::function<void(SimulationStage, double)>& progress;

    SimulationResult result;
    PollState poll;
    std::uint64_t freeAtStart = 0;  // bytes free to the run in its working folder's file system as it began
    std::uint64_t leastFree = 0;    // the least free seen in it since
    bool spaceRanOut = false;       // that file system was seen (nearly) full
    bool spaceFilled = false;       // a write found no room in it: it was full then, whenever it was looked at
    std::uint64_t refusedBytes = 0; // a file of the run's own that found no room
    Clock::time_point lastCount = Clock::now();
    std::function<bool()> pollCallback;
    // The working folder, held open and locked for the whole run; `work` reaches it through that descriptor, so a
    // folder renamed on the way to it afterwards cannot send any file of the run elsewhere. `shown` is its name, for
    // the user.
    Platform::FolderLock held;
    std::filesystem::path work;
    std::filesystem::path shown;
    ToolContext tools{{}, {}, {}, pollCallback, result};

    std::uint64_t pointCount = 0;
    std::uint64_t looseCount = 0;
    // The engine's rtrace arguments, ending with "scene.oct"; each trace adds its group's scene and ambient value.
    std::vector<std::string> engine;
    bool direct = false;
    unsigned hardwareThreads = 0;
    std::int32_t processes = 1;
    std::int32_t width = 1;               // programs run at a time
    LightSources lights;                  // what reaches Radiance of the luminaires
    std::vector<std::string> placedTexts; // per light source
    ScenePieces pieces; // of the polygons of many vertices: cut once for the scene file and the enclosures
    TracePlan plan;
    std::string pointValues; // the text of "illuminance.txt"

    void LogLine(const std::string& line) {
        result.log.push_back(line);
        if (log)
            log(line);
    }

    SimulationResult Fail(const std::string& text) {
        result.error = text;
        return result;
    }

    void ReportProgress(SimulationStage stage, double fraction) {
        if (progress)
            progress(stage, std::clamp(fraction, 0.0, 1.0));
    }

    // A stage starts from nothing done: its programs register their outputs as they start.
    void BeginStage(SimulationStage stage, std::uint64_t expectedLines) {
        poll.stage = static_cast<std::int32_t>(stage);
        poll.outputs.clear();
        poll.expectedLines = expectedLines;
        poll.doneLines = 0;
        if (progress)
            progress(stage, 0.0);
    }

    // The stage's progress: the lines of its ended programs and those last counted in the running ones' outputs.
    // Each running output counts at most what it will hold and an ended one exactly that, so the fraction never
    // goes back when a program ends, whatever was counted of it.
    void ReportStageProgress() {
        if (poll.expectedLines == 0)
            return;
        std::uint64_t lines = poll.doneLines;
        for (const RunningOutput& output : poll.outputs)
            lines += output.counted;
        ReportProgress(static_cast<SimulationStage>(poll.stage),
                       static_cast<double>(lines) / static_cast<double>(poll.expectedLines));
    }
    void StartOutput(const std::filesystem::path& file, std::uint64_t lines) {
        poll.outputs.push_back({file, lines, 0});
    }
    void EndOutput(const std::filesystem::path& file) {
        const auto ended = std::find_if(poll.outputs.begin(), poll.outputs.end(),
                                        [&](const RunningOutput& output) { return output.file == file; });
        if (ended == poll.outputs.end())
            return;
        poll.doneLines += ended->lines;
        poll.outputs.erase(ended);
        ReportStageProgress();
    }

    bool Poll() {
        NoteFreeSpace(0);
        if (progress && poll.expectedLines > 0 && Clock::now() - lastCount >= kLineCountInterval) {
            lastCount = Clock::now();
            for (RunningOutput& output : poll.outputs)
                output.counted = std::clamp(CountLineFeeds(output.file), output.counted, output.lines);
            ReportStageProgress();
        }
        return cancel ? cancel() : false;
    }

    bool Write(const std::string& name, const std::string& text) {
        std::string error;
        if (WriteTextFile(work / name, text, &error))
            return true;
        // The error ends with the system's own words for why; a write that found no room says the disk was full.
        const bool noRoom = error.ends_with(std::strerror(ENOSPC));
        spaceFilled = spaceFilled || noRoom;
        if (NoteFreeSpace(text.size()) || noRoom)
            refusedBytes = text.size();
        return false;
    }

    // Whether the working folder's file system has no room for `bytes` more (or nearly none at all). The least free
    // seen and whether it ran out are remembered: the parts that end later free some of it again before the run can
    // say why it stopped.
    bool NoteFreeSpace(std::uint64_t bytes) {
        std::error_code ec;
        const std::filesystem::space_info space = std::filesystem::space(work, ec);
        if (ec)
            return false;
        leastFree = std::min<std::uint64_t>(leastFree, space.available);
        const bool full = space.available < bytes + kSpaceSlack;
        spaceRanOut = spaceRanOut || full;
        return full;
    }
    // Whether the run stopped for want of space: the disk is (or was seen) nearly full, or a write (its own, or a
    // program's that said so) found no room.
    bool RanOutOfSpace(const std::string& error);
    // The error of a run that stopped for want of space says so: where, how much the run came to take of what was
    // free when it began, the file of its own that found no room, and that its files were removed to free the space.
    // Once a write found no room the disk was full, so the run came to take all that was free: the least free seen
    // depends on when the space was last looked at before the programs stopped and the parts that ended freed theirs.
    std::string WithSpaceShortage(const std::string& error);
    // Every file in the working folder: a predecessor's (a run that was killed, failed or was cancelled before this
    // one) or this run's own once it ran out of space. Only through the folder's held descriptor; folders in it stay.
    void ClearWorkFolder();

    // The stages of a run, in order; each returns empty when done, else the run's error text.
    std::string WriteScene();
    std::string PrepareLuminaires();
    std::string BuildOctrees();
    std::string PlanReflectedLight();
    // Each group's points from the most enclosed view to the most open one, and the resolutions of the caches of
    // those traced apart, in a scene that spans `sceneExtent`.
    std::string OrderByView(double sceneExtent);
    std::string TracePoints();
    std::string CollectZones();
    std::string TraceLoosePoints();

    // Each group's scene: the building, frozen once, and the light sources of the group's luminaires, under the
    // whole scene's octree bound.
    std::string BuildEnclosureScenes(const std::vector<std::string>& resolution);

    // The jobs of the points traced group by group, each in its group's scene, in as many rounds as they take.
    std::vector<TraceJob> GroupJobs() const;

    // Runs the jobs `width` at a time and gives each point of the list its output line, in the list's order.
    std::string Trace(const std::vector<std::string>& points, const std::vector<TraceJob>& jobs,
                      const TraceFailure& failure, std::vector<std::string>& values);

    // The engine's arguments in a group's scene with its bounces and resolution and, when named, a shared ambient
    // file.
    // `resolution`, when not 0, replaces the group's.
    std::vector<std::string> TraceArguments(std::size_t group, const std::string& ambientFile,
                                            std::int32_t resolution = 0) const;
    // Direct light alone in a group's scene: no bounce.
    std::vector<std::string> DirectArguments(std::size_t group) const;

    // The calculation points of each group, in the order of the list of all.
    std::vector<std::vector<std::size_t>> PointsByGroup() const;
    // The calculation points of each group in the order they are traced, those traced apart left out.
    std::vector<std::vector<std::size_t>> GroupMembers() const;

    // Ambient files of an earlier run would feed it values of another scene.
    void RemoveAmbientFiles();

    SimulationResult Execute();
};

std::vector<std::string> Run::TraceArguments(std::size_t group, const std::string& ambientFile,
                                             std::int32_t resolution) const {
    std::vector<std::string> args = engine;
    args.back() = plan.Octree(group);
    if (plan.bounces > 0) {
        args = WithOptionValue(std::move(args), "-ab", Decimal(static_cast<std::uint64_t>(plan.bounces)));
        if (resolution == 0 && group < plan.resolution.size())
            resolution = plan.resolution[group];
        if (resolution > 0)
            args = WithOptionValue(std::move(args), "-ar", Decimal(static_cast<std::uint64_t>(resolution)));
    }
    return ambientFile.empty() ? WithFlushEveryRay(std::move(args)) : WithAmbientFile(args, ambientFile);
}

std::vector<std::string> Run::DirectArguments(std::size_t group) const {
    std::vector<std::string> args = engine;
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == "-ab")
            args[i + 1] = "0";
    }
    args.back() = plan.Octree(group);
    return WithFlushEveryRay(std::move(args));
}

std::vector<std::vector<std::size_t>> Run::PointsByGroup() const {
    std::vector<std::vector<std::size_t>> members(plan.groups.luminaires.size());
    for (std::size_t k = 0; k < plan.groups.pointGroup.size(); ++k)
        members[plan.groups.pointGroup[k]].push_back(k);
    return members;
}

std::vector<std::vector<std::size_t>> Run::GroupMembers() const {
    return plan.order.size() == plan.groups.luminaires.size() ? plan.order : PointsByGroup();
}

void Run::RemoveAmbientFiles() {
    Platform::RemoveFilesIn(held, [](const std::string& name) { return name.ends_with(".amb"); });
}

std::string Run::Trace(const std::vector<std::string>& points, const std::vector<TraceJob>& jobs,
                       const TraceFailure& failure, std::vector<std::string>& values) {
    std::vector<Radiance::ProcessJob> processJobs;
    for (std::size_t j = 0; j < jobs.size(); ++j) {
        std::string text;
        for (const std::size_t k : jobs[j].points)
            text += points[k] + "\n";
        if (!Write(jobs[j].input, text))
            return "nao foi possivel gravar os pontos do processo " + Decimal(j + 1);
        Radiance::ProcessJob job;
        job.program = options.binFolder / "rtrace";
        job.arguments = jobs[j].arguments;
        job.workingFolder = work;
        job.inputFile = work / jobs[j].input;
        job.outputFile = work / jobs[j].output;
        job.rayPath = tools.rayPath;
        processJobs.push_back(std::move(job));
    }

    // `width` at a time, the next job starting whenever one ends: rounds waited for their slowest job (the first
    // pieces of a room, which fill its cache, take several times the later ones). Only the outputs of the jobs that
    // have started measure the progress.
    Radiance::ProcessBatchSteps steps;
    steps.beforeStart = [&](std::size_t j) {
        StartOutput(processJobs[j].outputFile, jobs[j].points.size());
        return true;
    };
    steps.afterEnd = [&](std::size_t j, const Radiance::ProcessResult& r) {
        NoteFreeSpace(0);
        if (r.exitCode == 0)
            EndOutput(processJobs[j].outputFile);
    };
    const std::vector<Radiance::ProcessResult> ran = Radiance::RunProcessBatch(
        processJobs, pollCallback, static_cast<std::size_t>(std::max<std::int32_t>(width, 1)), steps);
    poll.outputs.clear();
    for (std::size_t j = 0; j < processJobs.size(); ++j) {
        if (j >= ran.size())
            return failure.tool + "rtrace: " + Radiance::kStartFailure;
        const Radiance::ProcessResult& r = ran[j];
        if (!failure.tool.empty()) {
            if (const std::string error = ToolError(tools, "rtrace", r); !error.empty())
                return failure.tool + error;
            continue;
        }
        if (r.cancelled) {
            result.cancelled = true;
            return "calculo cancelado";
        }
        if (!r.started || r.exitCode != 0) {
            std::string text = "calculo (rtrace, processo " + Decimal(j + 1) + "): ";
            if (r.started)
                text += "erro " + Decimal(r.exitCode) + " ";
            return text + FirstLine(r.errorText);
        }
    }

    values.assign(points.size(), {});
    for (std::size_t j = 0; j < jobs.size(); ++j) {
        std::string text;
        if (!ReadTextFile(work / jobs[j].output, text))
            return failure.tool.empty() ? "nao foi possivel ler a saida do processo " + Decimal(j + 1)
                                        : failure.mismatch;
        std::vector<std::string> out = NonEmptyLines(text);
        if (out.size() != jobs[j].points.size())
            return failure.mismatch;
        for (std::size_t k = 0; k < out.size(); ++k)
            values[jobs[j].points[k]] = std::move(out[k]);
    }
    return {};
}

std::string Run::WriteScene() {
    // A number that is not finite would reach the scene files and the programs' arguments as "nan".
    if (const std::string element = Radiance::NonFiniteElement(scene); !element.empty())
        return element + ": um valor numerico nao e finito (nan ou infinito); corrija o elemento";
    if (const std::string beyond = LuminaireBeyondRange(scene); !beyond.empty())
        return beyond;
    if (const std::string refused = RefusedPointCount(scene); !refused.empty())
        return refused;
    for (const CalculationPlane& plane : scene.planes)
        pointCount += GridPointCount(plane.grid);
    looseCount = scene.loosePoints.size();

    LogLine("cena: " + Decimal(scene.polygons.size()) + " superficie(s), " + Decimal(scene.materials.size()) +
            " material(is), " + Decimal(scene.luminaires.size()) + " luminaria(s)");
    pieces = PiecesOfScene(scene);
    if (!Write("materials.rad", Radiance::WriteMaterials(scene)) ||
        !Write("geometry.rad", Radiance::WriteGeometry(scene, &pieces)) ||
        !Write("sensors.pts", Radiance::WriteSensors(scene)))
        return "nao foi possivel gravar os arquivos da cena";
    if (pointCount == 0 && looseCount == 0)
        return "nenhum ponto de calculo nas zonas";

    // Number of rtrace processes, also the number of preparing programs run at a time. Direct light only costs a
    // fraction of a reflected-light run per point and has nothing to seed.
    engine = Radiance::RtraceOptions(options, Radiance::LightSourceCount(scene));
    direct = DirectLightOnly(engine);
    hardwareThreads = std::thread::hardware_concurrency();
    if (options.processCount > 0)
        processes = options.processCount;
    else if (options.useEngineSettings && options.engine.processes > 0)
        processes = options.engine.processes;
    else
        processes = AutomaticProcessCount(pointCount, static_cast<std::int32_t>(hardwareThreads),
                                          direct ? RelativeCost(EngineSettings{.ambientBounces = 0})
                                          : options.useEngineSettings ? RelativeCost(options.engine)
                                                                      : 1.0);
    width = std::max<std::int32_t>(processes, 1);
    return {};
}

std::string Run::PrepareLuminaires() {
    // Luminaires whose openings overlap go to Radiance summed: each would hide the others' light.
    lights = PlanLightSources(scene);
    const std::vector<Luminaire>& sources = lights.sources;
    // Equal photometries with equal conversion arguments share one ies2rad run. The conversions, then the
    // placements, run side by side.
    std::map<std::string, std::string> conversions;
    std::vector<std::string> sourceNames;
    std::vector<ToolCall> conversionCalls;
    std::vector<std::size_t> conversionOwners;
    std::string preparationError; // the first source that cannot be converted; later ones are not prepared
    std::set<std::string> readings;
    const std::size_t sourceCount = sources.size();
    for (std::size_t i = 0; i < sourceCount; ++i) {
        const Luminaire& luminaire = sources[i];
        const std::string base = "lum" + Decimal(i + 1);

        Photometry::IesPhotometry photometry;
        std::string reading;
        if (!ConversionPhotometry(luminaire, photometry, &reading)) {
            preparationError =
                luminaire.name + ": a fotometria usa TILT de um arquivo externo, que o calculo nao aceita";
            break;
        }
        // Said once for each type of luminaire so read.
        if (!reading.empty()) {
            const std::string who = luminaire.displayName.empty() ? luminaire.name : luminaire.displayName;
            if (readings.insert(who + "\n" + reading).second)
                LogLine("luminaria " + who + ": " + reading);
        }
        const std::string iesText = Photometry::WriteIesText(photometry);
        std::string key = iesText;
        for (const std::string& a : Radiance::Ies2radArguments(luminaire, "x"))
            key += "\n" + a;

        if (const auto found = conversions.find(key); found != conversions.end()) {
            sourceNames.push_back(found->second);
            continue;
        }
        if (!Write(base + ".ies", iesText)) {
            preparationError = "nao foi possivel gravar o IES de " + luminaire.name;
            break;
        }
        conversions.emplace(key, base);
        sourceNames.push_back(base);
        conversionCalls.push_back({Radiance::Ies2radArguments(luminaire, base), {}, {}});
        conversionOwners.push_back(i);
    }
    const double share = static_cast<double>(sourceCount) / static_cast<double>(sourceCount + 1);
    if (sourceCount > 0)
        ReportProgress(SimulationStage::Preparation, 0.0);
    std::vector<std::string> errors;
    if (!RunToolBatch(tools, "ies2rad", conversionCalls, width, errors)) {
        for (std::size_t c = 0; c < errors.size(); ++c) {
            if (!errors[c].empty())
                return sources[conversionOwners[c]].name + ": " + errors[c];
        }
    }
    if (!preparationError.empty())
        return preparationError;
    if (sourceCount > 0)
        ReportProgress(SimulationStage::Preparation, 0.5 * share);

    std::vector<std::string> placedFiles;
    std::vector<ToolCall> placements;
    for (std::size_t i = 0; i < sourceCount; ++i) {
        const std::string base = "lum" + Decimal(i + 1);
        placements.push_back(
            {Radiance::LuminaireSceneFiles(sources[i], sourceNames[i] + ".rad"), {}, work / (base + "_placed.rad")});
        placedFiles.push_back(base + "_placed.rad");
    }
    if (!RunToolBatch(tools, "xform", placements, width, errors)) {
        for (std::size_t i = 0; i < errors.size(); ++i) {
            if (!errors[i].empty())
                return sources[i].name + ": " + errors[i];
        }
    }
    // Every luminaire reached Radiance, alone or in a sum.
    LogLine(Decimal(scene.luminaires.size()) + " luminaria(s) convertida(s) e posicionada(s)");
    for (const std::string& line : LightSourceLines(lights))
        LogLine(line);
    // rtrace weighs the sources it is given, not the luminaires they sum.
    std::uint64_t sourceLights = 0;
    for (const Luminaire& source : sources)
        sourceLights += Radiance::LightSourceCount(source);
    engine = Radiance::RtraceOptions(options, sourceLights);

    placedTexts.assign(sourceCount, {});
    for (std::size_t i = 0; i < sourceCount; ++i) {
        if (!ReadTextFile(work / placedFiles[i], placedTexts[i]))
            return "nao foi possivel ler a luminaria posicionada " + placedFiles[i];
    }
    return {};
}

std::string Run::BuildOctrees() {
    // A scene oconv could not bound is refused before any octree.
    const Radiance::OctreeBound bound = Radiance::BoundOctree(scene, lights.openings);
    if (!bound.refusal.empty())
        return bound.refusal;
    // The placed luminaires go to oconv as one file: it takes a bounded number of scene files, and a floor of a few
    // hundred luminaires was more than that.
    std::string luminairesText;
    for (const std::string& text : placedTexts)
        luminairesText += text;
    if (!Write("luminaires.rad", luminairesText))
        return "nao foi possivel gravar os arquivos da cena";
    plan.groups = pointCount > 0 && options.splitByEnclosure ? GroupByEnclosure(scene, &pieces) : OneGroup(scene);
    plan.split = plan.groups.luminaires.size() > 1;
    // The whole scene, and the building alone (frozen once, an instance in every group's scene), side by side.
    const std::vector<std::string>& resolution = bound.arguments;
    std::vector<std::string> whole = resolution;
    whole.insert(whole.end(), {"materials.rad", "geometry.rad", "luminaires.rad"});
    std::vector<ToolCall> octrees{{whole, {}, work / "scene.oct"}};
    if (plan.split) {
        std::vector<std::string> building{"-f"};
        building.insert(building.end(), resolution.begin(), resolution.end());
        building.insert(building.end(), {"materials.rad", "geometry.rad"});
        octrees.push_back({building, {}, work / "building.oct"});
    }
    if (std::vector<std::string> errors; !RunToolBatch(tools, "oconv", octrees, width, errors))
        return "montagem da cena (oconv): " + FirstError(errors);
    ReportProgress(SimulationStage::Preparation, 1.0);
    LogLine("octree montado; calculando " + Decimal(pointCount + looseCount) + " ponto(s)");
    return plan.split ? BuildEnclosureScenes(resolution) : std::string();
}

std::string Run::BuildEnclosureScenes(const std::vector<std::string>& resolution) {
    const std::size_t count = plan.groups.luminaires.size();
    LogLine("recintos: " + Decimal(plan.groups.planeGroups) +
            " grupo(s) de planos, cada um com as luminarias que o alcancam");
    std::vector<ToolCall> octrees;
    for (std::size_t g = 0; g < count; ++g) {
        const std::string name = "enclosure_" + Decimal(g + 1);
        // A summed source reaches every group that took any of its luminaires, once.
        std::vector<std::size_t> sources;
        for (const std::size_t i : plan.groups.luminaires[g]) {
            if (i < lights.ofLuminaire.size())
                sources.insert(sources.end(), lights.ofLuminaire[i].begin(), lights.ofLuminaire[i].end());
        }
        std::sort(sources.begin(), sources.end());
        sources.erase(std::unique(sources.begin(), sources.end()), sources.end());
        std::string text = "void instance edificio\n1 building.oct\n0\n0\n\n";
        for (const std::size_t s : sources)
            text += placedTexts[s];
        if (!Write(name + ".rad", text))
            return "nao foi possivel gravar os arquivos da cena";
        std::vector<std::string> arguments = resolution;
        arguments.push_back(name + ".rad");
        octrees.push_back({arguments, {}, work / plan.Octree(g)});
    }
    if (std::vector<std::string> errors; !RunToolBatch(tools, "oconv", octrees, width, errors))
        return "montagem da cena (oconv): " + FirstError(errors);
    return {};
}

namespace {

// Groups of a run named one by one in a report line; beyond this, their range.
constexpr std::size_t kGroupsNamed = 4;
// Points of one rtrace job of the view probe: 9.6 MB of rays and answers on disk while it runs. Smaller parts cost more
// starts; 1024 kept a floor of 32 offices' probe as quick as larger parts, with 4 processes 38 MB at once.
constexpr std::size_t kProbePoints = 1024;

struct Extent {
    Point3D low{1e300, 1e300, 1e300};
    Point3D high{-1e300, -1e300, -1e300};

    void Add(double x, double y, double z) {
        low = {std::min(low.x, x), std::min(low.y, y), std::min(low.z, z)};
        high = {std::max(high.x, x), std::max(high.y, y), std::max(high.z, z)};
    }
    // The largest side; 0 for nothing added.
    double Side() const { return high.x < low.x ? 0.0 : std::max({high.x - low.x, high.y - low.y, high.z - low.z}); }
};

// The point of an rtrace input line ("x y z dx dy dz"); false when it has none.
bool LinePoint(const std::string& line, Point3D& point) {
    std::string_view rest(line);
    return Radiance::ReadNumber(rest, point.x) && Radiance::ReadNumber(rest, point.y) &&
           Radiance::ReadNumber(rest, point.z);
}

} // namespace

std::string Run::OrderByView(double sceneExtent) {
    const std::vector<std::string> sensors = NonEmptyLines(Radiance::WriteSensors(scene));
    const std::vector<std::vector<std::size_t>> members = PointsByGroup();
    plan.order = members;
    plan.inside.assign(members.size(), {});
    plan.byLuminaire.assign(members.size(), {});
    plan.beyond.assign(members.size(), {});
    plan.slot.assign(members.size(), {});
    plan.slotResolution.assign(members.size(), 0);
    plan.beyondResolution.assign(members.size(), 0);

    // A group's probe goes to rtrace in parts: 64 rays a point are 3.6 kB of rays and 6.4 kB of answers, and a floor
    // may hold two million points. Each part's rays are written as its rtrace starts, its answers read and both files
    // removed as it ends, so the working folder never holds more parts than run at once.
    const std::size_t partPoints = options.probePoints > 0 ? options.probePoints : kProbePoints;
    struct Part {
        std::size_t group = 0, first = 0, last = 0;
        std::string name;
    };
    std::vector<Part> parts;
    std::vector<Radiance::ProcessJob> jobs;
    std::uint64_t probed = 0;
    for (std::size_t g = 0; g < members.size(); ++g) {
        for (std::size_t first = 0; first < members[g].size(); first += partPoints) {
            const std::size_t last = std::min(members[g].size(), first + partPoints);
            const std::string name =
                (plan.split ? "view_" + Decimal(g + 1) + "_" : std::string("view_")) + Decimal(first / partPoints + 1);
            jobs.push_back(ToolJob(
                tools, "rtrace", {ViewProbeArguments(plan.Octree(g)), work / (name + ".pts"), work / (name + ".txt")}));
            parts.push_back({g, first, last, name});
            probed += last - first;
        }
    }
    constexpr std::uint64_t kRays = kViewRaysPerSide * kViewRaysPerSide;
    // The probe is the pass before the points: its answers, one line a ray, measure the progress.
    BeginStage(SimulationStage::Seed, probed * kRays);

    std::vector<std::vector<PointView>> partViews(parts.size());
    std::vector<bool> started(parts.size(), false), read(parts.size(), false);
    std::string writeError;
    bool failed = false; // a part's rtrace failed: no further part starts
    Radiance::ProcessBatchSteps steps;
    steps.beforeStart = [&](std::size_t c) {
        if (failed)
            return false;
        const Part& part = parts[c];
        std::vector<std::string> points;
        for (std::size_t m = part.first; m < part.last; ++m)
            points.push_back(members[part.group][m] < sensors.size() ? sensors[members[part.group][m]] : std::string());
        if (!Write(part.name + ".pts", ViewProbeRays(points))) {
            writeError = "nao foi possivel gravar os raios da vista dos pontos";
            return false;
        }
        started[c] = true;
        StartOutput(jobs[c].outputFile, (part.last - part.first) * kRays);
        return true;
    };
    steps.afterEnd = [&](std::size_t c, const Radiance::ProcessResult& r) {
        const Part& part = parts[c];
        // Before this part's files are removed: a part that ran out of space may have ended just before.
        NoteFreeSpace(0);
        if (r.cancelled || !r.started || r.exitCode != 0) {
            failed = true;
            return;
        }
        std::string text;
        if (ReadTextFile(jobs[c].outputFile, text) && ReadViews(text, part.last - part.first, scene, partViews[c])) {
            read[c] = true;
            Platform::RemoveFileIn(held, jobs[c].inputFile.filename().string());
            Platform::RemoveFileIn(held, jobs[c].outputFile.filename().string());
        }
        EndOutput(jobs[c].outputFile);
    };
    const std::vector<Radiance::ProcessResult> ran = Radiance::RunProcessBatch(
        jobs, pollCallback, static_cast<std::size_t>(std::max<std::int32_t>(width, 1)), steps);
    poll.outputs.clear();
    if (!writeError.empty())
        return writeError;
    // The first part that failed, in the parts' order; a cancel marks every part.
    for (std::size_t c = 0; c < parts.size(); ++c) {
        if (c < ran.size() && (started[c] || ran[c].cancelled)) {
            if (const std::string error = ToolError(tools, "rtrace", ran[c]); !error.empty())
                return "vista dos pontos (rtrace): " + error;
        }
    }
    if (std::find(read.begin(), read.end(), false) != read.end())
        return "a vista dos pontos nao tem uma distancia por raio";
    ReportProgress(SimulationStage::Seed, 1.0);

    for (std::size_t c = 0; c < parts.size();) {
        const std::size_t g = parts[c].group;
        std::vector<PointView> views;
        for (; c < parts.size() && parts[c].group == g; ++c) {
            views.insert(views.end(), partViews[c].begin(), partViews[c].end());
            partViews[c] = {};
        }
        plan.order[g].clear();
        double leastSlot = kSlotView, leastBeyond = kSlotView;
        for (const std::size_t k : EnclosedFirst(views)) {
            const std::size_t point = members[g][k];
            const bool beyond = point < plan.groups.beyondPane.size() && plan.groups.beyondPane[point] != 0;
            if (views[k].inside) {
                plan.inside[g].push_back(point);
            } else if (beyond) {
                plan.beyond[g].push_back(point);
                leastBeyond = std::min(leastBeyond, views[k].distance);
            } else if (views[k].byLuminaire) {
                plan.byLuminaire[g].push_back(point);
            } else if (views[k].slot) {
                plan.slot[g].push_back(point);
                leastSlot = std::min(leastSlot, views[k].opaque);
            } else {
                plan.order[g].push_back(point);
            }
        }
        if (!plan.beyond[g].empty())
            plan.beyondResolution[g] = SlotAmbientResolution(plan.resolution[g], sceneExtent, leastBeyond);
        if (!plan.slot[g].empty())
            plan.slotResolution[g] = SlotAmbientResolution(plan.resolution[g], sceneExtent, leastSlot);
    }
    return {};
}

// The bounces every group is traced with, and each group's ambient resolution by its own extent.
std::string Run::PlanReflectedLight() {
    const std::size_t count = plan.groups.luminaires.size();
    plan.bounces = direct ? 0 : TracedBounces(engine);
    plan.resolution.clear();
    if (plan.bounces == 0)
        return {};

    Extent scene;
    for (const ScenePolygon& polygon : this->scene.polygons) {
        for (const Point3D& v : polygon.vertices)
            scene.Add(v.x, v.y, v.z);
    }
    for (const Luminaire& luminaire : this->scene.luminaires)
        scene.Add(luminaire.x, luminaire.y, luminaire.z);
    std::vector<Extent> extents(count);
    const auto addPoints = [&](const std::string& text, const std::vector<std::size_t>& groupOf) {
        const std::vector<std::string> lines = NonEmptyLines(text);
        for (std::size_t k = 0; k < lines.size() && k < groupOf.size(); ++k) {
            if (Point3D p; groupOf[k] < count && LinePoint(lines[k], p))
                extents[groupOf[k]].Add(p.x, p.y, p.z);
        }
    };
    addPoints(Radiance::WriteSensors(this->scene), plan.groups.pointGroup);
    addPoints(Radiance::WriteLoosePoints(this->scene), plan.groups.looseGroup);
    for (std::size_t g = 0; g < count; ++g) {
        for (const std::size_t i : plan.groups.luminaires[g]) {
            const Luminaire& luminaire = this->scene.luminaires[i];
            extents[g].Add(luminaire.x, luminaire.y, luminaire.z);
        }
    }
    std::int32_t resolution = 0;
    const std::string ar = OptionValue(engine, "-ar");
    std::from_chars(ar.data(), ar.data() + ar.size(), resolution);
    for (std::size_t g = 0; g < count; ++g)
        plan.resolution.push_back(resolution > 0 ? GroupAmbientResolution(resolution, scene.Side(), extents[g].Side())
                                                 : resolution);

    const std::string asked = OptionValue(engine, "-ab");
    if (asked != Decimal(static_cast<std::uint64_t>(plan.bounces)))
        LogLine("motor: " + Decimal(static_cast<std::uint64_t>(plan.bounces)) +
                " reflexoes calculadas (o perfil pede " + asked + "), ate o peso-limite do perfil (-lw " +
                OptionValue(engine, "-lw") + "); nenhum valor constante alem da ultima");
    if (const std::string error = OrderByView(scene.Side()); !error.empty())
        return error;
    std::size_t slotPoints = 0;
    for (const std::vector<std::size_t>& slot : plan.slot)
        slotPoints += slot.size();
    if (slotPoints > 0) {
        const auto [least, most] = std::minmax_element(
            plan.slotResolution.begin(), plan.slotResolution.end(),
            [](std::int32_t a, std::int32_t b) { return (a == 0 ? INT32_MAX : a) < (b == 0 ? INT32_MAX : b); });
        const auto text = [](std::int32_t r) { return Decimal(static_cast<std::uint64_t>(r)); };
        LogLine("motor: " + Decimal(slotPoints) +
                " ponto(s) em frestas (vista abaixo de 0.15 m) com cache proprio (-ar " + text(*least) +
                (*most > *least ? " a " + text(*most) : std::string()) + ")");
    }

    std::size_t byLuminaire = 0;
    for (const std::vector<std::size_t>& points : plan.byLuminaire)
        byLuminaire += points.size();
    if (byLuminaire > 0)
        LogLine("motor: " + Decimal(byLuminaire) + " ponto(s) junto a luminarias com cache proprio");

    // Each group by the name of its first plane, which the user knows: a Zone's.
    std::vector<std::string> names(count, "observadores");
    std::vector<bool> named(count, false);
    std::size_t point = 0;
    for (const CalculationPlane& plane : this->scene.planes) {
        for (std::uint64_t k = GridPointCount(plane.grid); k > 0 && point < plan.groups.pointGroup.size(); --k) {
            const std::size_t g = plan.groups.pointGroup[point++];
            if (!named[g])
                names[g] = plane.name;
            named[g] = true;
        }
    }
    if (std::all_of(plan.resolution.begin(), plan.resolution.end(), [&](std::int32_t r) { return r == resolution; }))
        return {};
    std::string line = "motor: resolucao da luz refletida (-ar) pela extensao de cada grupo: ";
    const auto text = [](std::int32_t r) { return Decimal(static_cast<std::uint64_t>(r)); };
    if (count <= kGroupsNamed) {
        for (std::size_t g = 0; g < count; ++g)
            line += (g > 0 ? "; " : "") + names[g] + " " + text(plan.resolution[g]);
    } else {
        const auto [least, most] = std::minmax_element(plan.resolution.begin(), plan.resolution.end());
        const auto name = [&](std::vector<std::int32_t>::const_iterator it) {
            return names[static_cast<std::size_t>(it - plan.resolution.cbegin())];
        };
        line += Decimal(count) + " grupos, " +
                (*least == *most
                     ? "todos com " + text(*least)
                     : "de " + text(*least) + " (" + name(least) + ") a " + text(*most) + " (" + name(most) + ")");
    }
    LogLine(line);
    return {};
}

std::vector<TraceJob> Run::GroupJobs() const {
    const std::size_t count = plan.groups.luminaires.size();
    const std::vector<std::vector<std::size_t>> members = GroupMembers();
    // Jobs of at most a share of the points, the groups' first pieces before their second ones: the processes of one
    // round then work on different groups, and a later piece of a group finds the reflected light of its first. Each
    // piece holds points of views alike, as the group's list runs from the most enclosed to the most open.
    const std::uint64_t share =
        processes < 2 ? std::max<std::uint64_t>(pointCount, 1)
                      : std::max<std::uint64_t>(150, (pointCount + 4 * static_cast<std::uint64_t>(processes) - 1) /
                                                         (4 * static_cast<std::uint64_t>(processes)));
    const auto files = [&](std::size_t g, const std::string& piece) {
        return plan.split ? plan.Stem(g) + "_" + piece : "sensors_" + piece;
    };
    std::vector<TraceJob> jobs;
    // Slots first: their finer cache costs the most per point, and its pieces share it with each other only.
    std::size_t slotPoints = 0;
    for (const std::vector<std::size_t>& slot : plan.slot)
        slotPoints += slot.size();
    const std::size_t runners = static_cast<std::size_t>(std::max(width, 1));
    const std::size_t slotShare = std::max<std::size_t>(8, (slotPoints + runners - 1) / runners);
    for (std::size_t g = 0; g < count && g < plan.slot.size(); ++g) {
        const std::vector<std::size_t>& slot = plan.slot[g];
        const std::size_t pieces = (slot.size() + slotShare - 1) / slotShare;
        for (std::size_t piece = 0; piece < pieces; ++piece) {
            const std::string name = files(g, "slot_" + Decimal(piece + 1));
            jobs.push_back({TraceArguments(g, plan.Stem(g) + "_slot.amb", plan.slotResolution[g]),
                            {slot.begin() + static_cast<std::ptrdiff_t>(slot.size() * piece / pieces),
                             slot.begin() + static_cast<std::ptrdiff_t>(slot.size() * (piece + 1) / pieces)},
                            name + ".pts",
                            plan.split ? name + ".txt" : "illuminance_slot_" + Decimal(piece + 1) + ".txt"});
        }
    }
    // Points inside solid geometry, beyond a pane from their room or closed in by a luminaire keep their reflected
    // light to themselves. Their caches start empty, as the slots' do: traced before the rooms' pieces, they run
    // beside them instead of after them.
    for (const auto& [apart, suffix] : {std::pair{&plan.inside, "inside"}, std::pair{&plan.beyond, "beyond"},
                                        std::pair{&plan.byLuminaire, "luminaire"}}) {
        const bool beyond = apart == &plan.beyond;
        for (std::size_t g = 0; g < count && g < apart->size(); ++g) {
            if ((*apart)[g].empty())
                continue;
            const std::string name = files(g, suffix);
            const std::int32_t resolution = beyond && g < plan.beyondResolution.size() ? plan.beyondResolution[g] : 0;
            jobs.push_back({TraceArguments(g, plan.Stem(g) + "_" + suffix + ".amb", resolution), (*apart)[g],
                            name + ".pts", plan.split ? name + ".txt" : "illuminance_" + std::string(suffix) + ".txt"});
        }
    }
    std::size_t pieceCount = 0;
    for (std::size_t piece = 0;; ++piece) {
        bool any = false;
        for (std::size_t g = 0; g < count; ++g) {
            const std::size_t pieces = (members[g].size() + share - 1) / share;
            if (piece >= pieces)
                continue;
            any = true;
            const std::size_t first = members[g].size() * piece / pieces;
            const std::size_t last = members[g].size() * (piece + 1) / pieces;
            const std::string number = Decimal(++pieceCount);
            const std::string name = files(g, number);
            jobs.push_back({TraceArguments(g, direct ? std::string() : plan.Stem(g) + ".amb"),
                            {members[g].begin() + static_cast<std::ptrdiff_t>(first),
                             members[g].begin() + static_cast<std::ptrdiff_t>(last)},
                            name + ".pts",
                            plan.split ? name + ".txt" : "illuminance_" + number + ".txt"});
        }
        if (!any)
            break;
    }
    return jobs;
}

// Each group's points in its scene (the whole scene when it is not traced apart), in one process or in pieces.
std::string Run::TracePoints() {
    std::string processLine = "rtrace em " + Decimal(static_cast<std::uint64_t>(processes)) + " processo(s)";
    if (hardwareThreads != 0)
        processLine += " (" + Decimal(hardwareThreads) + " nucleos logicos)";
    LogLine(processLine);
    if (pointCount == 0)
        return {};

    const std::vector<std::string> points = NonEmptyLines(Radiance::WriteSensors(scene));
    if (points.size() != pointCount)
        return "nao foi possivel gravar os pontos de calculo";
    // One process fails as a single rtrace run does, whether the points are traced in one scene or group by group.
    TraceFailure failure{{}, "as saidas dos processos do rtrace nao fecham com os pontos"};
    if (processes < 2)
        failure = {"calculo (rtrace): ", "a saida do rtrace nao tem um valor por ponto"};
    RemoveAmbientFiles();
    std::vector<TraceJob> jobs;
    if (plan.split || !direct) {
        jobs = GroupJobs();
    } else if (processes < 2) {
        std::vector<std::size_t> all(points.size());
        std::iota(all.begin(), all.end(), std::size_t{0});
        jobs.push_back({TraceArguments(0, {}), all, "sensors.pts", "illuminance.txt"});
    } else {
        // Direct light shares nothing between points: one slice per process.
        for (std::int32_t j = 1; j <= processes; ++j) {
            const std::string n = Decimal(static_cast<std::uint64_t>(j));
            TraceJob& job = jobs.emplace_back();
            job.arguments = TraceArguments(0, {});
            for (std::size_t k = points.size() * static_cast<std::size_t>(j - 1) / static_cast<std::size_t>(processes);
                 k < points.size() * static_cast<std::size_t>(j) / static_cast<std::size_t>(processes); ++k)
                job.points.push_back(k);
            job.input = "sensors_" + n + ".pts";
            job.output = "illuminance_" + n + ".txt";
        }
    }

    BeginStage(SimulationStage::Points, pointCount);
    std::vector<std::string> values;
    if (const std::string error = Trace(points, jobs, failure, values); !error.empty())
        return error;
    ReportProgress(SimulationStage::Points, 1.0);
    for (const std::string& v : values)
        pointValues += v + "\n";
    if (!Write("illuminance.txt", pointValues))
        return "as saidas dos processos do rtrace nao fecham com os pontos";
    return {};
}

// Values per plane, in the order of the planes' grid points.
std::string Run::CollectZones() {
    std::vector<double> values;
    if (pointCount > 0 && !Radiance::ParseIlluminance(pointValues, pointCount, values))
        return "a saida do rtrace nao tem um valor por ponto";
    std::size_t next = 0;
    for (const CalculationPlane& plane : scene.planes) {
        ZoneResult zone;
        zone.name = plane.name;
        if (pointCount > 0) {
            const std::size_t count = GridPointCount(plane.grid);
            zone.illuminance.assign(values.begin() + static_cast<std::ptrdiff_t>(next),
                                    values.begin() + static_cast<std::ptrdiff_t>(next + count));
            next += count;
        }
        zone.statistics = ZoneStatistics(plane.grid, zone.illuminance);
        result.zones.push_back(std::move(zone));
    }
    return {};
}

// The loose points, each in its group's scene: all light, then direct light alone.
std::string Run::TraceLoosePoints() {
    if (looseCount == 0)
        return {};
    const std::string text = Radiance::WriteLoosePoints(scene);
    if (!Write("points.pts", text))
        return "nao foi possivel gravar os pontos avulsos";
    const std::vector<std::string> points = NonEmptyLines(text);
    if (points.size() != looseCount || plan.groups.looseGroup.size() != looseCount)
        return "nao foi possivel gravar os pontos avulsos";
    std::vector<std::vector<std::size_t>> of(plan.groups.luminaires.size());
    for (std::size_t k = 0; k < looseCount; ++k)
        of[plan.groups.looseGroup[k]].push_back(k);

    std::vector<TraceJob> lit, directLit;
    for (std::size_t g = 0; g < of.size(); ++g) {
        if (of[g].empty())
            continue;
        const std::string n = plan.split ? "_" + Decimal(g + 1) : std::string();
        // The eyes read their group's cache, which its points have filled: rtrace takes no surface's value for a
        // point in front of it, and building the room's reflected light afresh for a few eyes cost more than the
        // room's points (15 s against 0.1 s for four eyes of the sample office, the same light within 0.4 %).
        lit.push_back({TraceArguments(g, direct ? std::string() : plan.Stem(g) + ".amb"), of[g], "points" + n + ".pts",
                       "points" + n + ".txt"});
        directLit.push_back({DirectArguments(g), of[g], "points" + n + ".pts", "points_direct" + n + ".txt"});
    }
    BeginStage(SimulationStage::Observers, 2 * looseCount);

    const struct {
        const std::vector<TraceJob>& jobs;
        std::string failure;
        std::string file;
        std::vector<double>& lux;
    } passes[] = {
        {lit, "pontos avulsos (rtrace): ", "points.txt", result.looseIlluminance},
        {directLit, "pontos avulsos, luz direta (rtrace): ", "points_direct.txt", result.looseDirectIlluminance}};
    for (const auto& pass : passes) {
        std::vector<std::string> values;
        if (const std::string error = Trace(points, pass.jobs, {pass.failure, pass.failure}, values); !error.empty())
            return error;
        std::string joined;
        for (const std::string& v : values)
            joined += v + "\n";
        if (!Write(pass.file, joined) || !Radiance::ParseIlluminance(joined, looseCount, pass.lux))
            return pass.failure;
    }
    LogLine(Decimal(looseCount) + " ponto(s) avulso(s) calculado(s)");
    return {};
}

void Run::ClearWorkFolder() {
    Platform::RemoveFilesIn(held);
}

namespace {

// "512 KB", "3.2 MB": sizes in binary multiples, as the rest of the add-on shows them.
std::string SizeText(std::uint64_t bytes) {
    constexpr double kMiB = 1024.0 * 1024.0;
    if (bytes < 1024 * 1024)
        return Decimal((bytes + 1023) / 1024) + " KB";
    return Radiance::FormatNumber(static_cast<double>(bytes) / kMiB, 1) + " MB";
}

} // namespace

bool Run::RanOutOfSpace(const std::string& error) {
    return NoteFreeSpace(0) || spaceRanOut || spaceFilled || error.find(kNoSpaceText) != std::string::npos;
}

std::string Run::WithSpaceShortage(const std::string& error) {
    const bool filled = spaceFilled || error.find(kNoSpaceText) != std::string::npos;
    const std::uint64_t taken = filled ? freeAtStart : freeAtStart - std::min(leastFree, freeAtStart);
    std::string text = error + "; sem espaco em disco na pasta de trabalho " + shown.string() +
                       ": o calculo chegou a ocupar " + SizeText(taken) + " dos " + SizeText(freeAtStart) +
                       " livres quando comecou";
    if (refusedBytes > 0)
        text += " e gravava um arquivo de " + SizeText(refusedBytes);
    return text + "; os arquivos do calculo foram apagados para liberar o espaco; libere espaco no disco ou aponte "
                  "TMPDIR para uma pasta com mais espaco";
}

SimulationResult Run::Execute() {
    pollCallback = [this] { return Poll(); };
    shown = options.workFolder;

    // The folder is held for the whole run: a second run in it would mix its files with this one's and read the
    // other's results as its own.
    if (shown.empty())
        return Fail("nao foi possivel criar a pasta de trabalho do calculo");
    std::string why;
    switch (Platform::LockWorkFolder(shown, held, why)) {
    case Platform::LockOutcome::Locked:
        break;
    case Platform::LockOutcome::Busy:
        result.busy = true;
        return Fail("outro calculo esta em andamento na pasta de trabalho " + shown.string() +
                    "; aguarde o fim dele e tente de novo");
    case Platform::LockOutcome::Refused:
        return Fail("pasta de trabalho recusada: " + why);
    case Platform::LockOutcome::Failed:
        return Fail("nao foi possivel criar a pasta de trabalho do calculo");
    }
    work = Platform::HeldFolderPath(held);
    if (work.empty())
        work = shown;
    // Every program runs in the working folder, so "." finds its files there; its full path could itself hold the ':'
    // that separates RAYPATH's folders.
    tools.binFolder = options.binFolder;
    tools.workFolder = work;
    tools.rayPath = ".:" + options.libFolder.native();

    // What a predecessor left (one that failed, was cancelled or was killed on its way) may fill the disk.
    ClearWorkFolder();
    std::error_code ec;
    if (const std::filesystem::space_info space = std::filesystem::space(work, ec); !ec)
        freeAtStart = leastFree = space.available;

    for (const auto stage : {&Run::WriteScene, &Run::PrepareLuminaires, &Run::BuildOctrees, &Run::PlanReflectedLight,
                             &Run::TracePoints, &Run::CollectZones, &Run::TraceLoosePoints}) {
        if (const std::string error = (this->*stage)(); !error.empty()) {
            // A failed or cancelled run leaves its files for the user to look into (the next run clears them), but
            // not a full disk that would stop the next one.
            if (result.cancelled || !RanOutOfSpace(error))
                return Fail(error);
            ClearWorkFolder();
            return Fail(WithSpaceShortage(error));
        }
    }
    LogLine("calculo concluido");
    result.ok = true;
    return result;
}

} // namespace

bool CalculationWorkFolder(std::filesystem::path& folder, std::string& error) {
    return Platform::PrivateLargeTemporarySubfolder("Solvane/calculo", folder, error);
}

std::uint64_t CountLineFeeds(const std::filesystem::path& file) {
    std::string text;
    if (!ReadTextFile(file, text))
        return 0;
    return static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n'));
}

SimulationResult RunSimulation(const Scene& scene, const SimulationOptions& options,
                               const std::function<bool()>& cancel, const std::function<void(const std::string&)>& log,
                               const std::function<void(SimulationStage, double)>& progress) {
    Run run{scene, options, cancel, log, progress};
    return run.Execute();
}

} // namespace Kandelor::Simulation
