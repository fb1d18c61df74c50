#pragma once
// The program run as a user runs it: its temporary, settings and data folders in a folder of the test's own, and the
// calculable sample copied under a name of the test's.

#include "Support/Files.hpp"
#include "Support/RunProgram.hpp"
#include "Support/TempEnv.hpp"
#include "project/Json.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace TestSupport {

class ProgramFixture : public testing::Test {
protected:
    ProgramResult Run(std::vector<std::string> args, std::vector<std::string> env = {}) {
        args.insert(args.begin(), SOLVANE_BINARY_DIR "/solvane");
        const std::vector<std::string> own = Environment();
        env.insert(env.begin(), own.begin(), own.end());
        return RunProgram(args, temp.root / ("run" + std::to_string(++runs)), env);
    }
    // The program started as Run starts it and left running; Finish collects it.
    struct Started {
        pid_t pid = 0;
        std::filesystem::path scratch;
    };
    Started Start(std::vector<std::string> args, std::vector<std::string> env = {}) {
        args.insert(args.begin(), SOLVANE_BINARY_DIR "/solvane");
        const std::filesystem::path scratch = temp.root / ("run" + std::to_string(++runs));
        const std::vector<std::string> own = Environment();
        env.insert(env.begin(), own.begin(), own.end());
        return {StartProgram(args, scratch, env), scratch};
    }
    static ProgramResult Finish(const Started& started) { return WaitProgram(started.pid, started.scratch); }
    // The program's folders in the test's own.
    std::vector<std::string> Environment() const {
        return {"TMPDIR=" + temp.root.string(),
                "XDG_RUNTIME_DIR=", "SOLVANE_CONFIG_DIR=" + (temp.root / "config").string(),
                "SOLVANE_DATA_DIR=" + (temp.root / "data").string(), "RADIANCE=" + Radiance()};
    }
    // The calculable sample with its embedded library.
    std::filesystem::path CopyCalculable(const std::filesystem::path& target) {
        namespace fs = std::filesystem;
        const fs::path samples = SOLVANE_SOURCE_DIR "/samples";
        fs::create_directories(target.parent_path());
        fs::copy_file(samples / "projeto-luminotecnico.json", target, fs::copy_options::overwrite_existing);
        fs::copy(samples / "projeto-luminotecnico - Biblioteca Inserida", Library(target),
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        return target;
    }
    // The calculable sample's project written to `project` with the parameters of each of its luminaires passed
    // through `change` with its place among them; their GUIDs in that order.
    static std::vector<std::string>
    WriteSampleLuminaires(const std::filesystem::path& project,
                          const std::function<void(std::size_t, Host::Value&)>& change) {
        Host::Value json;
        std::string error;
        EXPECT_TRUE(Host::Json::Read(ReadFile(SOLVANE_SOURCE_DIR "/samples/projeto-luminotecnico.json"), json, error))
            << error;
        std::vector<std::string> guids;
        for (Host::Value& element : json["elements"].MutableArray()) {
            Host::Value& params = element["memo"]["params"];
            const auto& list = params.AsArray();
            if (std::none_of(list.begin(), list.end(),
                             [](const Host::Value& p) { return p["name"].AsString() == "kdContractVersion"; }))
                continue;
            change(guids.size(), params);
            guids.push_back(element["guid"].AsString());
        }
        std::ofstream(project, std::ios::trunc) << Host::Json::Write(json);
        return guids;
    }
    // The illuminance of every calculation point of the last run (lux), in the order of the run's points.
    std::vector<double> LastRunPointValues() const {
        std::istringstream text(ReadFile(temp.PrivateFolder() / "Solvane" / "calculo" / "illuminance.txt"));
        std::vector<double> lux;
        for (double r, g, b; text >> r >> g >> b;)
            lux.push_back(179.0 * (0.265 * r + 0.67 * g + 0.065 * b));
        return lux;
    }
    static std::filesystem::path Library(const std::filesystem::path& project) {
        return project.parent_path() / (project.stem().string() + " - Biblioteca Inserida");
    }
    // The Radiance installation the program finds: the environment's, else the project's own.
    static std::string Radiance() {
        const char* own = std::getenv("RADIANCE");
        return own != nullptr && *own != '\0' ? own : SOLVANE_SOURCE_DIR "/.venv/radiance";
    }

    TempEnv temp;
    int runs = 0;
};

} // namespace TestSupport
