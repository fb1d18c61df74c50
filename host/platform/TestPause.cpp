#include "platform/TestPause.hpp"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {

// Opened without blocking and without following a link; only a FIFO is kept.
int OpenFifo(const std::filesystem::path& path, int mode) {
    const int fd = ::open(path.c_str(), mode | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

void PauseAtTestStep(std::string_view step) {
    static bool paused = false;
    const char* setting = std::getenv("SOLVANE_TEST_PAUSE");
    if (paused || setting == nullptr)
        return;
    const std::string_view value(setting);
    const std::size_t colon = value.find(':');
    if (colon == std::string_view::npos || value.substr(0, colon) != step)
        return;
    paused = true;
    const std::filesystem::path folder(std::string(value.substr(colon + 1)));
    // Opened for reading and writing, the FIFO never shows an end: the read below waits for the test's byte, and the
    // test can open it for writing without waiting as soon as we have arrived.
    const int go = OpenFifo(folder / "siga", O_RDWR);
    if (go < 0)
        return;
    const int arrived = OpenFifo(folder / "chegou", O_WRONLY); // ENXIO: no test listens
    if (arrived < 0) {
        ::close(go);
        return;
    }
    const std::string line = std::string(step) + "\n";
    const bool told = ::write(arrived, line.data(), line.size()) == ssize_t(line.size());
    ::close(arrived);
    if (told && ::fcntl(go, F_SETFL, ::fcntl(go, F_GETFL) & ~O_NONBLOCK) == 0) {
        char byte = 0;
        while (::read(go, &byte, 1) < 0 && errno == EINTR) {
        }
    }
    ::close(go);
}

} // namespace Platform
