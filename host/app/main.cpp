// solvane: the stand-in host program. Loads the Solvane add-on, opens a project, runs a command and saves it.

#include "app/CommandLine.hpp"
#include "app/PartCommand.hpp"
#include "app/Runner.hpp"
#include "app/ViewCommand.hpp"

#include <iostream>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // Printing a library part file needs neither a project nor the add-on.
    if (!args.empty() && args[0] == "part")
        return App::PartCommand(std::vector<std::string>(args.begin() + 1, args.end()));
    // Drawing a project needs no add-on either.
    if (!args.empty() && args[0] == "view")
        return App::ViewCommand(std::vector<std::string>(args.begin() + 1, args.end()));
    App::Options options;
    std::string error;
    if (!App::ParseCommandLine(args, options, error)) {
        App::Complain(error + " (veja solvane --help)");
        return App::ExitUsage;
    }
    switch (options.mode) {
    case App::Mode::Help:
        std::cout << App::HelpText;
        return App::ExitOk;
    case App::Mode::Version:
        std::cout << "solvane " << SOLVANE_VERSION << std::endl;
        return App::ExitOk;
    case App::Mode::Demo:
        return App::Demo(options);
    case App::Mode::Run:
        return App::Run(options);
    }
    return App::ExitUsage;
}
