/*
 * Reads a model in a forked child process under memory, CPU and wall-clock limits, and brings the
 * mesh and report back through a pipe. The child runs the read function, serialises the result
 * with EncodeModelRead and exits. The parent collects bytes until end of file, the deadline or a
 * size cap, then reaps the child. It accepts only a zero exit whose message DecodeModelRead parses
 * whole; any other outcome empties mesh and model and names the limit that stopped the read.
 */
#include "LightSources/ModelReadProcess.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <limits>
#include <new>
#include <type_traits>

namespace Kandelor::Archicad {

namespace {

// Every message starts with these eight bytes; anything else is refused.
constexpr char Magic[8] = {'S', 'L', 'V', 'M', 'O', 'D', '0', '1'};
// What a child may hand back: far above any model the limits let through, far below what would hurt.
constexpr std::size_t MaxMessageBytes = std::size_t{2} << 30;
// Each decoded text is capped at 1 MiB before any copy.
constexpr std::size_t MaxTextBytes = 1u << 20;
// The child's own exit codes.
constexpr int ChildOutOfMemory = 71;
// 71 reports bad_alloc and 72 any other failure in the child; 0 means the message was written.
constexpr int ChildFailed = 72;

// Writes raw host-order bytes, which the same binary reads back after fork; texts go as a uint64
// length followed by their bytes.
class Writer {
public:
    template <class T> void Put(const T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    void Text(const std::string& text) {
        Put<std::uint64_t>(text.size());
        bytes += text;
    }
    void Point(const Point3D& p) {
        Put(p.x);
        Put(p.y);
        Put(p.z);
    }
    std::string bytes;
};

// Every read checks the bytes left first, so a truncated message gives false and at never passes
// the size.
class Reader {
public:
    Reader(const std::string& bytes, std::size_t from) : bytes(bytes), at(from) {}
    template <class T> bool Get(T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        if (bytes.size() - at < sizeof value)
            return false;
        std::memcpy(&value, bytes.data() + at, sizeof value);
        at += sizeof value;
        return true;
    }
    bool Text(std::string& text) {
        std::uint64_t size = 0;
        if (!Get(size) || size > MaxTextBytes || size > bytes.size() - at)
            return false;
        text.assign(bytes.data() + at, static_cast<std::size_t>(size));
        at += static_cast<std::size_t>(size);
        return true;
    }
    bool Point(Point3D& p) { return Get(p.x) && Get(p.y) && Get(p.z); }
    // A count of items of at least itemBytes each that the bytes left can hold.
    bool Count(std::uint64_t& count, std::size_t itemBytes) {
        // Bounds count before any resize: 100 bytes left allow at most 4 vertices of 24 bytes.
        return Get(count) && count <= (bytes.size() - at) / itemBytes;
    }
    bool AtEnd() const { return at == bytes.size(); }

private:
    const std::string& bytes;
    std::size_t at;
};

std::string Utf8(const GS::UniString& text) {
    return text.ToCStr(GS::CC_UTF8);
}

// Empty for an empty or unconvertible location; the decoder takes an empty texture path as no
// texture.
std::string PathText(const IO::Location& location) {
    std::filesystem::path path;
    if (location.IsEmpty() || location.ToPath(&path) != NoError)
        return {};
    return path.string();
}

// A valid byte, three points of three doubles and two doubles: 1 + 72 + 16 = 89 bytes.
constexpr std::size_t FrameBytes = 1 + 3 * 3 * sizeof(double) + 2 * sizeof(double);

// write may take only part of the bytes, so this loops; EINTR retries, and an error or a zero-byte
// write gives false.
bool WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The data segment the process holds now, in bytes; the limit is counted on top of it (an instrumented build
// starts with a large one).
std::uint64_t DataSegmentBytes() {
    // Reads the VmData value, in kB, from the process status; gives 0 if there is no such line.
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmData:") {
            std::uint64_t kilobytes = 0;
            status >> kilobytes;
            return kilobytes * 1024;
        }
        status.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    return 0;
}

// Ends only in _exit, so the parent's atexit handlers and buffered streams are not run in the
// child.
[[noreturn]] void RunChild(int fd, const std::function<GSErrCode(TriangleMesh&, SketchUpModel&)>& read,
                           const ModelReadLimits& limits, std::uint64_t dataNow) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // With 500000 kB of data at fork and a 1 GiB limit, the cap is 512000000 + 1073741824 bytes.
    // The CPU soft limit raises SIGXCPU after cpuSeconds, and the hard limit follows a second
    // later.
    const rlimit memory{dataNow + limits.memoryBytes, dataNow + limits.memoryBytes};
    const rlimit cpu{limits.cpuSeconds, limits.cpuSeconds + 1};
    if (::setrlimit(RLIMIT_DATA, &memory) != 0 || ::setrlimit(RLIMIT_CPU, &cpu) != 0)
        ::_exit(ChildFailed);
    // A read error is not a failure here: it travels in the message. Only bad_alloc gets the exit
    // code the parent reports as a memory limit.
    try {
        TriangleMesh mesh;
        SketchUpModel model;
        const GSErrCode result = read(mesh, model);
        const std::string bytes = EncodeModelRead(result, mesh, model);
        ::_exit(WriteAll(fd, bytes) ? 0 : ChildFailed);
    } catch (const std::bad_alloc&) {
        ::_exit(ChildOutOfMemory);
    } catch (...) {
        ::_exit(ChildFailed);
    }
}

GS::UniString Text(const std::string& text) {
    return GS::UniString(text.c_str(), GS::CC_UTF8);
}

// Rounded down: 1073741824 gives 1024 MB.
std::string MegabytesText(std::uint64_t bytes) {
    return std::to_string(bytes >> 20) + " MB";
}

} // namespace

// Writes the magic, the result, the error text and five counters, then materials, warnings,
// vertices, triangles, triangle materials and frames, each list after its uint64 size.
// DecodeModelRead reads the same order, so the two must change together.
std::string EncodeModelRead(GSErrCode result, const TriangleMesh& mesh, const SketchUpModel& model) {
    Writer w;
    w.bytes.reserve(64 + mesh.vertices.size() * 24 + mesh.triangles.size() * (12 + 4 + FrameBytes));
    w.bytes.append(Magic, sizeof Magic);
    w.Put<std::int64_t>(result);
    w.Text(Utf8(model.error));
    for (const std::uint64_t counter :
         {model.faces, model.containers, model.triangles, model.facesWithoutOwnMaterial, model.measuredTextures})
        w.Put(counter);
    w.Put<std::uint64_t>(model.materials.size());
    for (const SketchUpMaterial& m : model.materials) {
        w.Text(Utf8(m.name));
        w.Put(m.red);
        w.Put(m.green);
        w.Put(m.blue);
        w.Put(m.transparency);
        w.Put<std::uint8_t>(m.colourOnly);
        w.Text(PathText(m.textureFile));
        w.Put<std::uint8_t>(m.textured);
        w.Put(m.textureWidth);
        w.Put(m.textureHeight);
        w.Put<std::uint8_t>(m.alphaChannel);
    }
    w.Put<std::uint64_t>(model.warnings.size());
    for (const std::string& warning : model.warnings)
        w.Text(warning);
    w.Put<std::uint64_t>(mesh.vertices.size());
    for (const Point3D& p : mesh.vertices)
        w.Point(p);
    w.Put<std::uint64_t>(mesh.triangles.size());
    for (const MeshTriangle& t : mesh.triangles) {
        w.Put(t.a);
        w.Put(t.b);
        w.Put(t.c);
    }
    w.Put<std::uint64_t>(mesh.materials.size());
    for (const std::int32_t m : mesh.materials)
        w.Put(m);
    w.Put<std::uint64_t>(mesh.frames.size());
    for (const TextureFrame& f : mesh.frames) {
        w.Put<std::uint8_t>(f.valid);
        w.Point(f.origin);
        w.Put(f.originU);
        w.Put(f.originV);
        w.Point(f.gradU);
        w.Point(f.gradV);
    }
    return std::move(w.bytes);
}

// Fills local copies and assigns the outputs only after the last byte, so false leaves them as
// they were.
bool DecodeModelRead(const std::string& bytes, GSErrCode& result, TriangleMesh& mesh, SketchUpModel& model) {
    if (bytes.size() < sizeof Magic || std::memcmp(bytes.data(), Magic, sizeof Magic) != 0)
        return false;
    Reader r(bytes, sizeof Magic);
    std::int64_t code = 0;
    std::string error;
    if (!r.Get(code) || code < std::numeric_limits<GSErrCode>::min() || code > std::numeric_limits<GSErrCode>::max() ||
        !r.Text(error))
        return false;
    SketchUpModel read;
    read.error = Text(error);
    for (std::uint64_t* counter :
         {&read.faces, &read.containers, &read.triangles, &read.facesWithoutOwnMaterial, &read.measuredTextures})
        if (!r.Get(*counter))
            return false;
    std::uint64_t count = 0;
    // A material takes at least its two text sizes and its fixed fields.
    if (!r.Count(count, 16 + 3 + 2 + 1 + 1 + 16 + 1))
        return false;
    for (std::uint64_t i = 0; i < count; ++i) {
        SketchUpMaterial m;
        std::string name, texture;
        std::uint8_t colourOnly = 0, textured = 0, alpha = 0;
        if (!r.Text(name) || !r.Get(m.red) || !r.Get(m.green) || !r.Get(m.blue) || !r.Get(m.transparency) ||
            !r.Get(colourOnly) || !r.Text(texture) || !r.Get(textured) || !r.Get(m.textureWidth) ||
            !r.Get(m.textureHeight) || !r.Get(alpha))
            return false;
        m.name = Text(name);
        m.colourOnly = colourOnly != 0;
        // A material counts as textured only with a texture path, whatever the flag says.
        m.textured = textured != 0 && !texture.empty();
        if (!texture.empty())
            m.textureFile = IO::Location(std::filesystem::path(texture));
        m.alphaChannel = alpha != 0;
        read.materials.Push(m);
    }
    if (!r.Count(count, 8))
        return false;
    for (std::uint64_t i = 0; i < count; ++i) {
        std::string warning;
        if (!r.Text(warning))
            return false;
        read.warnings.push_back(std::move(warning));
    }
    TriangleMesh got;
    if (!r.Count(count, 24))
        return false;
    got.vertices.resize(static_cast<std::size_t>(count));
    for (Point3D& p : got.vertices)
        if (!r.Point(p))
            return false;
    if (!r.Count(count, 12))
        return false;
    got.triangles.resize(static_cast<std::size_t>(count));
    for (MeshTriangle& t : got.triangles)
        if (!r.Get(t.a) || !r.Get(t.b) || !r.Get(t.c) || t.a >= got.vertices.size() || t.b >= got.vertices.size() ||
            t.c >= got.vertices.size())
            return false;
    // Exactly one material entry per triangle; frames may be fewer than triangles, never more.
    if (!r.Count(count, 4) || count != got.triangles.size())
        return false;
    got.materials.resize(static_cast<std::size_t>(count));
    for (std::int32_t& m : got.materials)
        if (!r.Get(m) || m < 0 || static_cast<std::uint64_t>(m) > read.materials.size())
            return false;
    if (!r.Count(count, FrameBytes) || count > got.triangles.size())
        return false;
    got.frames.resize(static_cast<std::size_t>(count));
    for (TextureFrame& f : got.frames) {
        std::uint8_t valid = 0;
        if (!r.Get(valid) || !r.Point(f.origin) || !r.Get(f.originU) || !r.Get(f.originV) || !r.Point(f.gradU) ||
            !r.Point(f.gradV))
            return false;
        f.valid = valid != 0;
    }
    if (!r.AtEnd())
        return false;
    result = static_cast<GSErrCode>(code);
    mesh = std::move(got);
    model = std::move(read);
    return true;
}

GSErrCode ReadModelInChild(const std::function<GSErrCode(TriangleMesh&, SketchUpModel&)>& read,
                           const ModelReadLimits& limits, TriangleMesh& mesh, SketchUpModel& model) {
    // The text rounds wall time up to whole seconds: 1500 ms shows as 2 s.
    const std::string limitsText = "(limites: " + MegabytesText(limits.memoryBytes) + " de memoria e " +
                                   std::to_string((limits.wallMilliseconds + 999) / 1000) + " s)";
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        model.error = Text("Nao foi possivel iniciar a leitura do modelo (sem canal para o processo de leitura).");
        return APIERR_GENERAL;
    }
    // Measured before fork, because the child's data segment starts from this size.
    const std::uint64_t dataNow = DataSegmentBytes();
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        model.error = Text("Nao foi possivel iniciar o processo de leitura do modelo.");
        return APIERR_GENERAL;
    }
    if (child == 0) {
        ::close(fds[0]);
        RunChild(fds[1], read, limits, dataNow);
    }
    ::close(fds[1]);

    // Because the parent closed its write end above, it sees end of file when the child exits;
    // otherwise the loop would wait for the deadline.
    std::string message;
    bool timedOut = false, tooLarge = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limits.wallMilliseconds);
    char buffer[1 << 16];
    while (true) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        // Polls at most a second at a time and recomputes the time left on each pass; EINTR and
        // empty polls loop back.
        const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 1000)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            break;
        if (ready == 0)
            continue;
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // 0 is end of file, the usual finish; a read error also ends the loop, and the exit status
        // decides.
        if (n <= 0)
            break;
        // Checked before appending, so message never exceeds 2 GiB.
        if (message.size() + static_cast<std::size_t>(n) > MaxMessageBytes) {
            tooLarge = true;
            break;
        }
        message.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    // Only a stopped read is killed; waitpid then reaps the child either way, retrying on EINTR.
    if (timedOut || tooLarge)
        ::kill(child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }

    const bool exited = WIFEXITED(status);
    // SIGXCPU from the CPU limit is reported like the wall deadline.
    const bool killedForTime = timedOut || (WIFSIGNALED(status) && (WTERMSIG(status) == SIGXCPU));
    GSErrCode result = NoError;
    // The code returned is the child's read result, which may itself be an error with its text in
    // model.error.
    if (!timedOut && !tooLarge && exited && WEXITSTATUS(status) == 0 && DecodeModelRead(message, result, mesh, model))
        return result;
    // Time is named before size, and size before the memory exit code; anything else gets the
    // general text.
    mesh = TriangleMesh();
    model = SketchUpModel();
    if (killedForTime)
        model.error = Text("A leitura do modelo passou do limite de tempo " + limitsText +
                           " e foi interrompida; o modelo foi recusado e nada foi alterado. Simplifique o modelo ou "
                           "exporte-o de novo.");
    else if (tooLarge)
        model.error = Text("O modelo lido e grande demais para ser recebido; o modelo foi recusado e nada foi "
                           "alterado. Simplifique o modelo.");
    else if (exited && WEXITSTATUS(status) == ChildOutOfMemory)
        model.error = Text("A leitura do modelo passou do limite de memoria " + limitsText +
                           " e foi interrompida; o modelo foi recusado e nada foi alterado. Simplifique o modelo ou "
                           "exporte-o de novo.");
    else
        model.error = Text("A leitura do modelo terminou sem resultado: o arquivo passou de um limite " + limitsText +
                           " ou derrubou o leitor; o modelo foi recusado e nada foi alterado. Verifique se o arquivo "
                           "esta inteiro, ou exporte-o de novo.");
    return APIERR_GENERAL;
}

} // namespace Kandelor::Archicad
