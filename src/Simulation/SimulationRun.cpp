#include "Simulation/SimulationRun.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <map>
#include <system_error>
#include <thread>

#include "Photometry/IesPhotometry.hpp"
#include "Simulation/AmbientEstimate.hpp"
#include "Simulation/Enclosures.hpp"
#include "Simulation/LuminairePlacement.hpp"
#include "Simulation/ProcessRunner.hpp"
#include "Simulation/RadianceOutput.hpp"
#include "Simulation/SceneFiles.hpp"
#include "Simulation/ToolInvocation.hpp"
#include "api/PlatformFiles.hpp"

namespace Kandelor::Simulation {

namespace {

using Clock = std::chrono::steady_clock;

// Growing outputs are counted at most this often: each count reads the files from their start.
constexpr std::chrono::nanoseconds kLineCountInterval{500'000'000};
// Rays of the reflected-light estimate: its statistical error stays near 2 %, which moves the results by a few
// tenths of a per cent.
constexpr std::size_t kAmbientProbeRays = 2048;

std::string Decimal(std::uint64_t n) {
    return std::to_string(n);
}

// The IES text that ies2rad converts holds only the photometric data: keywords could reach a shell inside ies2rad,
// and a tilt file would be looked for beside it.
bool ConversionPhotometry(const Luminaire& luminaire, Photometry::IesPhotometry& photometry) {
    photometry = PiecePhotometry(luminaire);
    if (photometry.tiltMode != 0 && photometry.tiltMode != 1)
        return false;
    photometry.keywords.clear();
    photometry.otherLines.clear();
    return true;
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
    return "o calculo somaria " + Decimal(total) + limit + " (a maior malha, " + largest->name + ", tem " +
           Decimal(largestCount) + "); calcule menos Zonas de cada vez";
}

struct Run {
    const Scene& scene;
    const SimulationOptions& options;
    const std::function<bool()>& cancel;
    const std::function<void(const std::string&)>& log;
    const std::function<void(SimulationStage, double)>& progress;

    SimulationResult result;
    PollState poll;
    Clock::time_point lastCount = Clock::now();
    std::function<bool()> pollCallback;
    std::filesystem::path work;
    // The engine's rtrace arguments with the run's ambient value: every reflected-light rtrace of the run uses them.
    std::vector<std::string> rtrace;
    // With enclosures traced apart, each group's ambient value, which its points and observers use instead.
    std::vector<AmbientValue> groupAmbient;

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

    void BeginStage(SimulationStage stage, std::vector<std::filesystem::path> outputs, std::uint64_t expectedLines) {
        poll.stage = static_cast<std::int32_t>(stage);
        poll.outputs = std::move(outputs);
        poll.expectedLines = expectedLines;
        if (progress)
            progress(stage, 0.0);
    }

    bool Poll() {
        if (progress && poll.expectedLines > 0 && Clock::now() - lastCount >= kLineCountInterval) {
            lastCount = Clock::now();
            const std::uint64_t lines = CountLineFeeds(poll.outputs);
            ReportProgress(static_cast<SimulationStage>(poll.stage),
                           static_cast<double>(lines) / static_cast<double>(poll.expectedLines));
        }
        return cancel ? cancel() : false;
    }

    bool Write(const std::string& name, const std::string& text) { return WriteTextFile(work / name, text); }

    // Reflected light on every k-th point first, in as many processes as the slices, each on its own part of the
    // seed points and all filling the one shared ambient file. Separate processes rather than rtrace's own: those
    // would wait for each other at every flushed ray, and the progress counts flushed lines.
    // Empty when done, else the run's error text.
    std::string Seed(const std::string& seed, std::int32_t processes, const ToolContext& tools);

    // Each group's scene: the building, frozen once, and the group's luminaires. Empty when done, else the error.
    std::string BuildEnclosureScenes(const EnclosureGroups& groups, const std::vector<std::string>& placedTexts,
                                     std::int32_t processes, const ToolContext& tools);

    // The points of each group of planes traced in its own scene; the values go to "illuminance.txt" in the order of
    // all points. Empty when done, else the run's error text.
    std::string TraceByEnclosure(const EnclosureGroups& groups, std::int32_t processes, bool direct,
                                 const ToolContext& tools, std::uint64_t pointCount);

    // Estimates the light beyond the last bounce from the points' surroundings; empty when done, else the error.
    std::string EstimateAmbient(const std::string& points, const ToolContext& tools);

    // The same for each group in its own scene, from its planes' points (or its loose points when it has no plane):
    // a dim room beside a bright one keeps its own reflected light.
    std::string EstimateAmbientByGroup(const EnclosureGroups& groups, std::int32_t processes, const ToolContext& tools);

    // The loose points with all light, each with its group's ambient value, joined into "points.txt". Empty when
    // done, else the tool's error text.
    std::string TraceLoosePointsByGroup(const EnclosureGroups& groups, std::int32_t processes,
                                        const ToolContext& tools);

    // The lines of the calculation points of each group, in the order of all points.
    std::vector<std::vector<std::size_t>> GroupMembers(const EnclosureGroups& groups) const;

    SimulationResult Execute();
};

std::vector<std::vector<std::size_t>> Run::GroupMembers(const EnclosureGroups& groups) const {
    std::vector<std::vector<std::size_t>> members(groups.luminaires.size());
    std::size_t next = 0;
    for (std::size_t p = 0; p < scene.planes.size(); ++p) {
        const std::uint64_t n = GridPointCount(scene.planes[p].grid);
        for (std::uint64_t k = 0; k < n; ++k)
            members[groups.planeGroup[p]].push_back(next++);
    }
    return members;
}

std::string Run::BuildEnclosureScenes(const EnclosureGroups& groups, const std::vector<std::string>& placedTexts,
                                      std::int32_t processes, const ToolContext& tools) {
    const std::size_t count = groups.luminaires.size();
    LogLine("recintos: " + Decimal(groups.planeGroups) +
            " grupo(s) de planos, cada um com as luminarias que o alcancam");
    // The building once, frozen, as an instance in every group's scene: each octree holds little of its own.
    std::string error;
    if (!RunTool(tools, "oconv", {"-f", "materials.rad", "geometry.rad"}, {}, work / "building.oct", error))
        return "montagem da cena (oconv): " + error;
    std::vector<ToolCall> octrees;
    for (std::size_t g = 0; g < count; ++g) {
        const std::string name = "enclosure_" + Decimal(g + 1);
        std::string text = "void instance edificio\n1 building.oct\n0\n0\n\n";
        for (const std::size_t i : groups.luminaires[g])
            text += placedTexts[i];
        if (!Write(name + ".rad", text))
            return "nao foi possivel gravar os arquivos da cena";
        octrees.push_back({{name + ".rad"}, {}, work / (name + ".oct")});
    }
    if (std::vector<std::string> errors; !RunToolBatch(tools, "oconv", octrees, processes, errors)) {
        const auto failed = std::find_if(errors.begin(), errors.end(), [](const std::string& e) { return !e.empty(); });
        return "montagem da cena (oconv): " + (failed != errors.end() ? *failed : std::string());
    }
    return {};
}

std::string Run::TraceByEnclosure(const EnclosureGroups& groups, std::int32_t processes, bool direct,
                                  const ToolContext& tools, std::uint64_t pointCount) {
    const std::size_t count = groups.luminaires.size();
    // The points of each group, by their position among all points.
    const std::vector<std::string> lines = NonEmptyLines(Radiance::WriteSensors(scene));
    if (lines.size() != pointCount)
        return "nao foi possivel gravar os pontos de calculo";
    const std::vector<std::vector<std::size_t>> members = GroupMembers(groups);

    // Jobs of at most a share of the points, the groups' first pieces before their second ones: the processes of one
    // round then work on different groups, and a later piece of a group finds the reflected light of its first.
    const std::uint64_t share =
        std::max<std::uint64_t>(150, (pointCount + 4 * static_cast<std::uint64_t>(processes) - 1) /
                                         (4 * static_cast<std::uint64_t>(processes)));
    struct Job {
        std::size_t group = 0;
        std::size_t first = 0; // position in the group's members
        std::size_t size = 0;
    };
    std::vector<Job> jobs;
    for (std::size_t piece = 0;; ++piece) {
        bool any = false;
        for (std::size_t g = 0; g < count; ++g) {
            const std::size_t pieces = (members[g].size() + share - 1) / share;
            if (piece >= pieces)
                continue;
            any = true;
            const std::size_t first = members[g].size() * piece / pieces;
            jobs.push_back({g, first, members[g].size() * (piece + 1) / pieces - first});
        }
        if (!any)
            break;
    }

    std::vector<std::filesystem::path> stale;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(work, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().extension() == ".amb")
            stale.push_back(it->path());
    }
    for (const std::filesystem::path& file : stale)
        std::filesystem::remove(file, ec);

    std::vector<Radiance::ProcessJob> processJobs;
    std::vector<std::filesystem::path> outputs;
    for (std::size_t j = 0; j < jobs.size(); ++j) {
        const std::string group = "enclosure_" + Decimal(jobs[j].group + 1);
        const std::string name = group + "_" + Decimal(j + 1);
        std::string text;
        for (std::size_t k = 0; k < jobs[j].size; ++k)
            text += lines[members[jobs[j].group][jobs[j].first + k]] + "\n";
        if (!Write(name + ".pts", text))
            return "nao foi possivel gravar os pontos do processo " + Decimal(j + 1);
        Radiance::ProcessJob job;
        job.program = options.binFolder / "rtrace";
        job.arguments = direct ? WithFlushEveryRay(rtrace)
                               : WithAmbientFile(WithAmbientValue(rtrace, groupAmbient[jobs[j].group]), group + ".amb");
        job.arguments.back() = group + ".oct";
        job.workingFolder = work;
        job.inputFile = work / (name + ".pts");
        job.outputFile = work / (name + ".txt");
        job.rayPath = tools.rayPath;
        outputs.push_back(job.outputFile);
        processJobs.push_back(std::move(job));
    }

    BeginStage(SimulationStage::Points, outputs, pointCount);
    const std::size_t width = static_cast<std::size_t>(std::max<std::int32_t>(processes, 1));
    for (std::size_t start = 0; start < processJobs.size(); start += width) {
        const std::vector<Radiance::ProcessJob> round(
            processJobs.begin() + static_cast<std::ptrdiff_t>(start),
            processJobs.begin() + static_cast<std::ptrdiff_t>(std::min(start + width, processJobs.size())));
        const std::vector<Radiance::ProcessResult> ran = Radiance::RunProcessBatch(round, pollCallback);
        for (std::size_t j = 0; j < ran.size(); ++j) {
            const Radiance::ProcessResult& r = ran[j];
            if (r.cancelled) {
                result.cancelled = true;
                return "calculo cancelado";
            }
            if (!r.started || r.exitCode != 0) {
                std::string text = "calculo (rtrace, processo " + Decimal(start + j + 1) + "): ";
                if (r.started)
                    text += "erro " + Decimal(r.exitCode) + " ";
                return text + FirstLine(r.errorText);
            }
        }
    }
    ReportProgress(SimulationStage::Points, 1.0);

    std::vector<std::string> values(pointCount);
    for (std::size_t j = 0; j < jobs.size(); ++j) {
        std::string text;
        if (!ReadTextFile(outputs[j], text))
            return "nao foi possivel ler a saida do processo " + Decimal(j + 1);
        std::vector<std::string> out = NonEmptyLines(text);
        if (out.size() != jobs[j].size)
            return "as saidas dos processos do rtrace nao fecham com os pontos";
        for (std::size_t k = 0; k < out.size(); ++k)
            values[members[jobs[j].group][jobs[j].first + k]] = std::move(out[k]);
    }
    std::string joined;
    for (const std::string& v : values)
        joined += v + "\n";
    if (!Write("illuminance.txt", joined))
        return "as saidas dos processos do rtrace nao fecham com os pontos";
    return {};
}

std::string Run::Seed(const std::string& seed, std::int32_t processes, const ToolContext& tools) {
    if (!Write("seed.pts", seed))
        return "nao foi possivel gravar os pontos da semente";
    LogLine("rtrace: semente da luz refletida");
    const auto seedLines = static_cast<std::uint64_t>(std::count(seed.begin(), seed.end(), '\n'));
    const auto parts =
        static_cast<std::int32_t>(std::clamp<std::uint64_t>(seedLines, 1, static_cast<std::uint64_t>(processes)));
    const std::vector<std::string> slices = SplitPoints(seed, parts);
    std::vector<ToolCall> calls;
    std::vector<std::filesystem::path> outputs;
    for (std::int32_t j = 1; j <= parts; ++j) {
        const std::string n = Decimal(static_cast<std::uint64_t>(j));
        if (!Write("seed_" + n + ".pts", slices[static_cast<std::size_t>(j - 1)]))
            return "nao foi possivel gravar os pontos da semente";
        calls.push_back(
            {WithAmbientFile(rtrace, "ambient.amb"), work / ("seed_" + n + ".pts"), work / ("seed_" + n + ".txt")});
        outputs.push_back(calls.back().outputFile);
    }
    BeginStage(SimulationStage::Seed, outputs, seedLines);
    if (std::vector<std::string> errors; !RunToolBatch(tools, "rtrace", calls, parts, errors)) {
        const auto failed = std::find_if(errors.begin(), errors.end(), [](const std::string& e) { return !e.empty(); });
        return "calculo (rtrace, semente): " + (failed != errors.end() ? *failed : std::string());
    }
    // One line per seed point in "seed.txt", as from a single process; only the ambient file is used further.
    std::vector<std::string> texts(outputs.size());
    for (std::size_t j = 0; j < outputs.size(); ++j)
        ReadTextFile(outputs[j], texts[j]);
    std::string joined;
    JoinOutputs(texts, seedLines, joined);
    Write("seed.txt", joined);
    return {};
}

namespace {

constexpr const char* kAmbientLine = "motor: luz alem da ultima reflexao calculada estimada por balanco de fluxo";
// Groups of a run named one by one in its report line; beyond this, their range.
constexpr std::size_t kAmbientGroupsNamed = 4;

// The rtrace values as rtrace is given them: a report line, so decimal points.
std::string AmbientArguments(const AmbientValue& v) {
    return "-av " + FormatEngineNumber(v.r) + " " + FormatEngineNumber(v.g) + " " + FormatEngineNumber(v.b);
}

// The reflected illuminance the value stands for, in lux with one decimal and a decimal point.
std::string AmbientLux(const AmbientValue& v) {
    char buffer[64];
    const double lux = std::round(AmbientIlluminance(v) * 10.0) / 10.0;
    const auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, lux, std::chars_format::fixed, 1);
    return (ec == std::errc() ? std::string(buffer, ptr) : std::string("?")) + " lx";
}

} // namespace

std::string Run::EstimateAmbient(const std::string& points, const ToolContext& tools) {
    const std::string rays = AmbientProbeRays(points, kAmbientProbeRays);
    if (rays.empty())
        return {};
    if (!Write("ambient_probe.pts", rays))
        return "nao foi possivel gravar os raios da estimativa da luz refletida";
    std::string error;
    std::string text;
    AmbientValue value;
    if (!RunTool(tools, "rtrace", AmbientProbeArguments(rtrace), work / "ambient_probe.pts", work / "ambient_probe.txt",
                 error))
        return "estimativa da luz refletida (rtrace): " + error;
    if (!ReadTextFile(work / "ambient_probe.txt", text) || !AmbientFromProbe(text, rays, scene, value))
        return "a estimativa da luz refletida nao tem um valor por raio";
    rtrace = WithAmbientValue(std::move(rtrace), value);
    result.ambientRed = value.r;
    result.ambientGreen = value.g;
    result.ambientBlue = value.b;
    LogLine(std::string(kAmbientLine) + ": " + AmbientArguments(value) + " (" + AmbientLux(value) +
            " de luz refletida)");
    return {};
}

std::string Run::EstimateAmbientByGroup(const EnclosureGroups& groups, std::int32_t processes,
                                        const ToolContext& tools) {
    const std::size_t count = groups.luminaires.size();
    groupAmbient.assign(count, {});
    const std::vector<std::string> sensors = NonEmptyLines(Radiance::WriteSensors(scene));
    const std::vector<std::string> loose = NonEmptyLines(Radiance::WriteLoosePoints(scene));
    const std::vector<std::vector<std::size_t>> members = GroupMembers(groups);
    std::vector<std::string> rays(count);
    std::vector<ToolCall> calls;
    std::vector<std::size_t> owners;
    for (std::size_t g = 0; g < count; ++g) {
        std::string points;
        for (const std::size_t k : members[g]) {
            if (k < sensors.size())
                points += sensors[k] + "\n";
        }
        for (std::size_t k = 0; points.empty() && k < loose.size(); ++k) {
            if (k < groups.looseGroup.size() && groups.looseGroup[k] == g)
                points += loose[k] + "\n";
        }
        rays[g] = AmbientProbeRays(points, kAmbientProbeRays);
        if (rays[g].empty())
            continue;
        const std::string name = "ambient_probe_" + Decimal(g + 1);
        if (!Write(name + ".pts", rays[g]))
            return "nao foi possivel gravar os raios da estimativa da luz refletida";
        std::vector<std::string> args = AmbientProbeArguments(rtrace);
        args.back() = "enclosure_" + Decimal(g + 1) + ".oct";
        calls.push_back({std::move(args), work / (name + ".pts"), work / (name + ".txt")});
        owners.push_back(g);
    }
    if (std::vector<std::string> errors; !RunToolBatch(tools, "rtrace", calls, processes, errors)) {
        const auto failed = std::find_if(errors.begin(), errors.end(), [](const std::string& e) { return !e.empty(); });
        return "estimativa da luz refletida (rtrace): " + (failed != errors.end() ? *failed : std::string());
    }
    for (std::size_t c = 0; c < calls.size(); ++c) {
        std::string text;
        if (!ReadTextFile(calls[c].outputFile, text) ||
            !AmbientFromProbe(text, rays[owners[c]], scene, groupAmbient[owners[c]]))
            return "a estimativa da luz refletida nao tem um valor por raio";
    }
    if (!scene.planes.empty()) {
        const AmbientValue& first = groupAmbient[groups.planeGroup[0]];
        result.ambientRed = first.r;
        result.ambientGreen = first.g;
        result.ambientBlue = first.b;
    }

    // Each group by the name of its first plane, which the user knows: a Zone's.
    std::vector<std::string> names(count, "observadores");
    for (std::size_t p = scene.planes.size(); p-- > 0;)
        names[groups.planeGroup[p]] = scene.planes[p].name;
    std::string line = std::string(kAmbientLine) + ", por recinto (luz refletida): ";
    if (count <= kAmbientGroupsNamed) {
        for (std::size_t g = 0; g < count; ++g) {
            line += (g > 0 ? "; " : "") + names[g] + ": " + AmbientLux(groupAmbient[g]) + " (" +
                    AmbientArguments(groupAmbient[g]) + ")";
        }
    } else {
        const auto [dimmest, brightest] = std::minmax_element(
            groupAmbient.begin(), groupAmbient.end(),
            [](const AmbientValue& a, const AmbientValue& b) { return AmbientIlluminance(a) < AmbientIlluminance(b); });
        const auto named = [&](std::vector<AmbientValue>::const_iterator it) {
            return AmbientLux(*it) + " (" + names[static_cast<std::size_t>(it - groupAmbient.cbegin())] + ", " +
                   AmbientArguments(*it) + ")";
        };
        line += Decimal(count) + " grupos, " +
                (AmbientLux(*dimmest) == AmbientLux(*brightest)
                     ? "todos com " + AmbientLux(*dimmest) + " (" + AmbientArguments(*dimmest) + ")"
                     : "de " + named(dimmest) + " a " + named(brightest));
    }
    LogLine(line);
    return {};
}

std::string Run::TraceLoosePointsByGroup(const EnclosureGroups& groups, std::int32_t processes,
                                         const ToolContext& tools) {
    const std::vector<std::string> loose = NonEmptyLines(Radiance::WriteLoosePoints(scene));
    const std::size_t looseCount = scene.loosePoints.size();
    if (loose.size() != looseCount || groups.looseGroup.size() != looseCount)
        return "nao foi possivel gravar os pontos avulsos";
    std::vector<std::vector<std::size_t>> of(groups.luminaires.size());
    for (std::size_t k = 0; k < looseCount; ++k)
        of[groups.looseGroup[k]].push_back(k);
    // In the whole scene, as the direct light alone, with the ambient value of the group each point stands in.
    std::vector<ToolCall> calls;
    std::vector<std::size_t> owners;
    std::vector<std::filesystem::path> outputs;
    for (std::size_t g = 0; g < of.size(); ++g) {
        if (of[g].empty())
            continue;
        const std::string name = "points_" + Decimal(g + 1);
        std::string text;
        for (const std::size_t k : of[g])
            text += loose[k] + "\n";
        if (!Write(name + ".pts", text))
            return "nao foi possivel gravar os pontos avulsos";
        calls.push_back({WithFlushEveryRay(WithAmbientValue(rtrace, groupAmbient[g])), work / (name + ".pts"),
                         work / (name + ".txt")});
        owners.push_back(g);
        outputs.push_back(calls.back().outputFile);
    }
    outputs.push_back(work / "points_direct.txt");
    BeginStage(SimulationStage::Observers, outputs, 2 * looseCount);
    if (std::vector<std::string> errors; !RunToolBatch(tools, "rtrace", calls, processes, errors)) {
        const auto failed = std::find_if(errors.begin(), errors.end(), [](const std::string& e) { return !e.empty(); });
        return "pontos avulsos (rtrace): " + (failed != errors.end() ? *failed : std::string());
    }
    std::vector<std::string> values(looseCount);
    for (std::size_t c = 0; c < calls.size(); ++c) {
        const std::vector<std::size_t>& points = of[owners[c]];
        std::string text;
        std::vector<double> lux;
        if (!ReadTextFile(calls[c].outputFile, text) || !Radiance::ParseIlluminance(text, points.size(), lux))
            return "pontos avulsos (rtrace): ";
        const std::vector<std::string> lines = NonEmptyLines(text);
        for (std::size_t k = 0; k < points.size() && k < lines.size(); ++k)
            values[points[k]] = lines[k];
    }
    std::string joined;
    for (const std::string& v : values)
        joined += v + "\n";
    if (!Write("points.txt", joined))
        return "pontos avulsos (rtrace): nao foi possivel gravar points.txt";
    return {};
}

SimulationResult Run::Execute() {
    pollCallback = [this] { return Poll(); };
    work = options.workFolder;

    // 1. Working folder and tool context. The folder is held for the whole run: a second run in it would mix its
    // files with this one's and read the other's results as its own.
    std::error_code ec;
    std::filesystem::create_directories(work, ec);
    if (work.empty() || !std::filesystem::is_directory(work, ec))
        return Fail("nao foi possivel criar a pasta de trabalho do calculo");
    Platform::FolderLock lock;
    if (std::string why; Platform::LockFolder(work, lock, why) != Platform::LockOutcome::Locked) {
        result.busy = true;
        return Fail("outro calculo esta em andamento na pasta de trabalho " + work.string() +
                    "; aguarde o fim dele e tente de novo");
    }
    // A number that is not finite would reach the scene files and the programs' arguments as "nan".
    if (const std::string element = Radiance::NonFiniteElement(scene); !element.empty())
        return Fail(element + ": um valor numerico nao e finito (nan ou infinito); corrija o elemento");
    if (const std::string refused = RefusedPointCount(scene); !refused.empty())
        return Fail(refused);
    // Every program runs in the working folder, so "." finds its files there; its full path could itself hold the ':'
    // that separates RAYPATH's folders.
    const std::string rayPath = ".:" + options.libFolder.native();
    const ToolContext tools{options.binFolder, work, rayPath, pollCallback, result};

    std::uint64_t pointCount = 0;
    for (const CalculationPlane& plane : scene.planes)
        pointCount += GridPointCount(plane.grid);
    const std::uint64_t looseCount = scene.loosePoints.size();

    // 2-4. Scene files.
    LogLine("cena: " + Decimal(scene.polygons.size()) + " superficie(s), " + Decimal(scene.materials.size()) +
            " material(is), " + Decimal(scene.luminaires.size()) + " luminaria(s)");
    if (!Write("materials.rad", Radiance::WriteMaterials(scene)) ||
        !Write("geometry.rad", Radiance::WriteGeometry(scene)) || !Write("sensors.pts", Radiance::WriteSensors(scene)))
        return Fail("nao foi possivel gravar os arquivos da cena");
    if (pointCount == 0 && looseCount == 0)
        return Fail("nenhum ponto de calculo nas zonas");

    // Number of rtrace processes, also the number of preparing programs run at a time. Direct light only costs a
    // fraction of a reflected-light run per point and has nothing to seed.
    rtrace = Radiance::RtraceOptions(options);
    const bool direct = DirectLightOnly(rtrace);
    const unsigned hardwareThreads = std::thread::hardware_concurrency();
    std::int32_t processes = 0;
    if (options.processCount > 0)
        processes = options.processCount;
    else if (options.useEngineSettings && options.engine.processes > 0)
        processes = options.engine.processes;
    else
        processes = AutomaticProcessCount(pointCount, static_cast<std::int32_t>(hardwareThreads),
                                          direct ? RelativeCost(EngineSettings{.ambientBounces = 0})
                                          : options.useEngineSettings ? RelativeCost(options.engine)
                                                                      : 1.0);
    const std::int32_t batchWidth = std::max<std::int32_t>(processes, 1);

    // 5. Luminaires: equal photometries with equal conversion arguments share one ies2rad run. The conversions, then
    // the placements, run side by side.
    std::map<std::string, std::string> conversions;
    std::vector<std::string> sources;
    std::vector<ToolCall> conversionCalls;
    std::vector<std::size_t> conversionOwners;
    std::string preparationError; // the first luminaire that cannot be converted; later ones are not prepared
    const std::size_t luminaireCount = scene.luminaires.size();
    for (std::size_t i = 0; i < luminaireCount; ++i) {
        const Luminaire& luminaire = scene.luminaires[i];
        const std::string base = "lum" + Decimal(i + 1);

        Photometry::IesPhotometry photometry;
        if (!ConversionPhotometry(luminaire, photometry)) {
            preparationError =
                luminaire.name + ": a fotometria usa TILT de um arquivo externo, que o calculo nao aceita";
            break;
        }
        const std::string iesText = Photometry::WriteIesText(photometry);
        std::string key = iesText;
        for (const std::string& a : Radiance::Ies2radArguments(luminaire, "x"))
            key += "\n" + a;

        if (const auto found = conversions.find(key); found != conversions.end()) {
            sources.push_back(found->second);
            continue;
        }
        if (!Write(base + ".ies", iesText)) {
            preparationError = "nao foi possivel gravar o IES de " + luminaire.name;
            break;
        }
        conversions.emplace(key, base);
        sources.push_back(base);
        conversionCalls.push_back({Radiance::Ies2radArguments(luminaire, base), {}, {}});
        conversionOwners.push_back(i);
    }
    const double share = static_cast<double>(luminaireCount) / static_cast<double>(luminaireCount + 1);
    if (luminaireCount > 0)
        ReportProgress(SimulationStage::Preparation, 0.0);
    std::vector<std::string> errors;
    if (!RunToolBatch(tools, "ies2rad", conversionCalls, batchWidth, errors)) {
        for (std::size_t c = 0; c < errors.size(); ++c) {
            if (!errors[c].empty())
                return Fail(scene.luminaires[conversionOwners[c]].name + ": " + errors[c]);
        }
    }
    if (!preparationError.empty())
        return Fail(preparationError);
    if (luminaireCount > 0)
        ReportProgress(SimulationStage::Preparation, 0.5 * share);

    std::vector<std::string> placedFiles;
    std::vector<ToolCall> placements;
    for (std::size_t i = 0; i < luminaireCount; ++i) {
        const std::string base = "lum" + Decimal(i + 1);
        placements.push_back({Radiance::LuminaireSceneFiles(scene.luminaires[i], sources[i] + ".rad"),
                              {},
                              work / (base + "_placed.rad")});
        placedFiles.push_back(base + "_placed.rad");
    }
    if (!RunToolBatch(tools, "xform", placements, batchWidth, errors)) {
        for (std::size_t i = 0; i < errors.size(); ++i) {
            if (!errors[i].empty())
                return Fail(scene.luminaires[i].name + ": " + errors[i]);
        }
    }
    LogLine(Decimal(placedFiles.size()) + " luminaria(s) convertida(s) e posicionada(s)");

    // 6. Octree. The placed luminaires go to oconv as one file: it takes a bounded number of scene files, and a
    // floor of a few hundred luminaires was more than that.
    std::vector<std::string> placedTexts(luminaireCount);
    for (std::size_t i = 0; i < luminaireCount; ++i) {
        if (!ReadTextFile(work / placedFiles[i], placedTexts[i]))
            return Fail("nao foi possivel ler a luminaria posicionada " + placedFiles[i]);
    }
    std::string luminairesText;
    for (const std::string& text : placedTexts)
        luminairesText += text;
    if (!Write("luminaires.rad", luminairesText))
        return Fail("nao foi possivel gravar os arquivos da cena");
    const std::vector<std::string> octreeInputs{"materials.rad", "geometry.rad", "luminaires.rad"};
    if (std::string error; !RunTool(tools, "oconv", octreeInputs, {}, work / "scene.oct", error))
        return Fail("montagem da cena (oconv): " + error);
    ReportProgress(SimulationStage::Preparation, 1.0);
    LogLine("octree montado; calculando " + Decimal(pointCount + looseCount) + " ponto(s)");

    EnclosureGroups groups;
    if (pointCount > 0 && options.splitByEnclosure)
        groups = GroupByEnclosure(scene);
    const bool split = groups.luminaires.size() > 1;

    // 7. The light beyond the last bounce, seen from the points the run calculates; with enclosures traced apart,
    // from each group's own points, once its scene is built.
    if (!direct && !split) {
        const std::string from = pointCount > 0 ? Radiance::WriteSensors(scene) : Radiance::WriteLoosePoints(scene);
        if (const std::string error = EstimateAmbient(from, tools); !error.empty())
            return Fail(error);
    }

    std::string processLine = "rtrace em " + Decimal(static_cast<std::uint64_t>(processes)) + " processo(s)";
    if (hardwareThreads != 0)
        processLine += " (" + Decimal(hardwareThreads) + " nucleos logicos)";
    LogLine(processLine);

    if (split) {
        if (const std::string error = BuildEnclosureScenes(groups, placedTexts, batchWidth, tools); !error.empty())
            return Fail(error);
        if (!direct) {
            if (const std::string error = EstimateAmbientByGroup(groups, batchWidth, tools); !error.empty())
                return Fail(error);
        }
        if (const std::string error = TraceByEnclosure(groups, batchWidth, direct, tools, pointCount); !error.empty())
            return Fail(error);
    } else if (pointCount > 0 && processes < 2) {
        // 8. All points in one process.
        BeginStage(SimulationStage::Points, {work / "illuminance.txt"}, pointCount);
        if (std::string error;
            !RunTool(tools, "rtrace", WithFlushEveryRay(rtrace), work / "sensors.pts", work / "illuminance.txt", error))
            return Fail("calculo (rtrace): " + error);
        ReportProgress(SimulationStage::Points, 1.0);
    } else if (pointCount > 0) {
        // 9. Seed pass for the reflected light, then one slice of the points per process.
        const std::string sensors = Radiance::WriteSensors(scene);
        std::vector<std::filesystem::path> stale;
        for (std::filesystem::directory_iterator it(work, ec), end; !ec && it != end; it.increment(ec)) {
            if (it->path().extension() == ".amb")
                stale.push_back(it->path());
        }
        for (const std::filesystem::path& file : stale)
            std::filesystem::remove(file, ec);
        if (!direct) {
            if (const std::string error = Seed(SeedPoints(sensors), processes, tools); !error.empty())
                return Fail(error);
        }

        const std::vector<std::string> slices = SplitPoints(sensors, processes);
        std::vector<Radiance::ProcessJob> jobs;
        std::vector<std::filesystem::path> outputs;
        for (std::int32_t j = 1; j <= processes; ++j) {
            const std::string n = Decimal(static_cast<std::uint64_t>(j));
            if (!Write("sensors_" + n + ".pts", slices[static_cast<std::size_t>(j - 1)]))
                return Fail("nao foi possivel gravar os pontos do processo " + n);
            Radiance::ProcessJob job;
            job.program = options.binFolder / "rtrace";
            if (direct) {
                job.arguments = WithFlushEveryRay(rtrace);
            } else {
                // The slices share the seed's ambient file, as rtrace's own processes do: reflected light one slice
                // computes serves the others.
                job.arguments = WithAmbientFile(rtrace, "ambient.amb");
            }
            job.workingFolder = work;
            job.inputFile = work / ("sensors_" + n + ".pts");
            job.outputFile = work / ("illuminance_" + n + ".txt");
            job.rayPath = rayPath;
            outputs.push_back(job.outputFile);
            jobs.push_back(std::move(job));
        }
        if (!direct)
            ReportProgress(SimulationStage::Seed, 1.0);
        BeginStage(SimulationStage::Points, outputs, pointCount);
        const std::vector<Radiance::ProcessResult> ran = Radiance::RunProcessBatch(jobs, pollCallback);
        ReportProgress(SimulationStage::Points, 1.0);

        for (std::size_t j = 0; j < ran.size(); ++j) {
            const Radiance::ProcessResult& r = ran[j];
            if (r.cancelled) {
                result.cancelled = true;
                return Fail("calculo cancelado");
            }
            if (!r.started || r.exitCode != 0) {
                std::string text = "calculo (rtrace, processo " + Decimal(j + 1) + "): ";
                if (r.started)
                    text += "erro " + Decimal(r.exitCode) + " ";
                return Fail(text + FirstLine(r.errorText));
            }
        }
        std::vector<std::string> texts;
        for (std::size_t j = 0; j < outputs.size(); ++j) {
            std::string text;
            if (!ReadTextFile(outputs[j], text))
                return Fail("nao foi possivel ler a saida do processo " + Decimal(j + 1));
            texts.push_back(std::move(text));
        }
        std::string joined;
        if (!JoinOutputs(texts, pointCount, joined) || !Write("illuminance.txt", joined))
            return Fail("as saidas dos processos do rtrace nao fecham com os pontos");
    }

    // 10-11. Values per plane, in the order of the planes' grid points.
    std::vector<double> values;
    if (pointCount > 0) {
        std::string text;
        if (!ReadTextFile(work / "illuminance.txt", text) || !Radiance::ParseIlluminance(text, pointCount, values))
            return Fail("a saida do rtrace nao tem um valor por ponto");
    }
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

    // 12. Loose points: all light, then direct light only.
    if (looseCount > 0) {
        if (!Write("points.pts", Radiance::WriteLoosePoints(scene)))
            return Fail("nao foi possivel gravar os pontos avulsos");
        // Direct light alone: no bounce and no ambient value.
        std::vector<std::string> directArgs = Radiance::RtraceOptions(options);
        for (std::size_t i = 0; i + 1 < directArgs.size(); ++i) {
            if (directArgs[i] == "-ab")
                directArgs[i + 1] = "0";
        }
        directArgs = WithFlushEveryRay(std::move(directArgs));

        std::string error;
        std::string text;
        if (split && !direct) {
            error = TraceLoosePointsByGroup(groups, batchWidth, tools);
            if (!error.empty() || !ReadTextFile(work / "points.txt", text) ||
                !Radiance::ParseIlluminance(text, looseCount, result.looseIlluminance))
                return Fail(error.empty() ? std::string("pontos avulsos (rtrace): ") : error);
        } else {
            BeginStage(SimulationStage::Observers, {work / "points.txt", work / "points_direct.txt"}, 2 * looseCount);
            if (!RunTool(tools, "rtrace", WithFlushEveryRay(rtrace), work / "points.pts", work / "points.txt", error) ||
                !ReadTextFile(work / "points.txt", text) ||
                !Radiance::ParseIlluminance(text, looseCount, result.looseIlluminance))
                return Fail("pontos avulsos (rtrace): " + error);
        }
        text.clear();
        error.clear();
        if (!RunTool(tools, "rtrace", directArgs, work / "points.pts", work / "points_direct.txt", error) ||
            !ReadTextFile(work / "points_direct.txt", text) ||
            !Radiance::ParseIlluminance(text, looseCount, result.looseDirectIlluminance))
            return Fail("pontos avulsos, luz direta (rtrace): " + error);
        LogLine(Decimal(looseCount) + " ponto(s) avulso(s) calculado(s)");
    }

    LogLine("calculo concluido");
    result.ok = true;
    return result;
}

} // namespace

bool CalculationWorkFolder(std::filesystem::path& folder, std::string& error) {
    return Platform::PrivateTemporarySubfolder("Solvane/calculo", folder, error);
}

std::uint64_t CountLineFeeds(const std::vector<std::filesystem::path>& files) {
    std::uint64_t count = 0;
    for (const std::filesystem::path& file : files) {
        std::string text;
        if (ReadTextFile(file, text))
            count += static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n'));
    }
    return count;
}

SimulationResult RunSimulation(const Scene& scene, const SimulationOptions& options,
                               const std::function<bool()>& cancel, const std::function<void(const std::string&)>& log,
                               const std::function<void(SimulationStage, double)>& progress) {
    Run run{scene, options, cancel, log, progress, {}, {}, Clock::now(), {}, {}, {}, {}};
    return run.Execute();
}

} // namespace Kandelor::Simulation
