#pragma once
// A temporary folder of the test's own, set as TMPDIR (with XDG_RUNTIME_DIR unset) so that the host's private
// temporary folder lands inside it; removed at the end.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "Support/EnvironmentGuard.hpp"

namespace TestSupport {

class TempEnv {
public:
    TempEnv() {
        std::string pattern = (std::filesystem::temp_directory_path() / "solvane-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        root = pattern;
        environment.Set("TMPDIR", root.c_str());
        environment.Set("XDG_RUNTIME_DIR", nullptr);
    }
    ~TempEnv() {
        std::error_code ec;
        std::filesystem::permissions(root, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(root, ec);
    }
    TempEnv(const TempEnv&) = delete;
    TempEnv& operator=(const TempEnv&) = delete;

    // The host's private folder inside the test's TMPDIR.
    std::filesystem::path PrivateFolder() const { return root / ("solvane-" + std::to_string(::geteuid())); }

    std::filesystem::path root;

private:
    EnvironmentGuard environment;
};

} // namespace TestSupport
