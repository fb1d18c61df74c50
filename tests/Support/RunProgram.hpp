#pragma once
// Runs a program for a test: argument vector (no shell), extra environment, standard input from a file, standard
// output and error captured.

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "Support/Files.hpp"

extern char** environ;

namespace TestSupport {

struct ProgramResult {
    int status = -1; // exit status; 128 + signal when killed
    std::string out;
    std::string err;
};

// Starts the program with its output going to "stdout.txt" and "stderr.txt" in `scratch`; its process id, 0 when
// it could not be started.
inline pid_t StartProgram(const std::vector<std::string>& argv, const std::filesystem::path& scratch,
                          const std::vector<std::string>& extraEnv = {},
                          const std::filesystem::path& input = "/dev/null") {
    std::filesystem::create_directories(scratch);
    const auto outFile = scratch / "stdout.txt", errFile = scratch / "stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    for (const auto& extra : extraEnv) {
        std::string key = extra.substr(0, extra.find('=') + 1);
        std::erase_if(env, [&](const std::string& s) { return s.rfind(key, 0) == 0; });
        env.push_back(extra);
    }
    std::vector<char*> args, envp;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : 0;
}

// Waits for a program that StartProgram started to end and collects what it wrote.
inline ProgramResult WaitProgram(pid_t pid, const std::filesystem::path& scratch) {
    ProgramResult result;
    if (pid <= 0)
        return result;
    int status = 0;
    bool reaped = false;
    while (!reaped) {
        const pid_t done = waitpid(pid, &status, 0);
        reaped = done == pid;
        if (done < 0 && errno != EINTR)
            return result;
    }
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = ReadFile(scratch / "stdout.txt");
    result.err = ReadFile(scratch / "stderr.txt");
    return result;
}

// Waits until a program that StartProgram started stops itself (SIGSTOP) or ends: true when it stopped. Either way it
// is left unreaped, for WaitProgram to collect once it is sent SIGCONT (or has ended).
inline bool WaitUntilStopped(pid_t pid) {
    siginfo_t info{};
    while (::waitid(P_PID, id_t(pid), &info, WSTOPPED | WEXITED | WNOWAIT) != 0)
        if (errno != EINTR)
            return false;
    return info.si_code == CLD_STOPPED;
}

inline ProgramResult RunProgram(const std::vector<std::string>& argv, const std::filesystem::path& scratch,
                                const std::vector<std::string>& extraEnv = {},
                                const std::filesystem::path& input = "/dev/null") {
    return WaitProgram(StartProgram(argv, scratch, extraEnv, input), scratch);
}

} // namespace TestSupport
