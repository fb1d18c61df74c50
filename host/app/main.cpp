// solvane: the stand-in host program. Loads the Solvane add-on, opens a project, runs a command and saves it.

#include "app/CommandLine.hpp"
#include "app/InfoCommands.hpp"
#include "app/PartCommand.hpp"
#include "app/Runner.hpp"
#include "app/ViewCommand.hpp"

#include <csignal>
#include <iostream>

int main(int argc, char** argv) {
    // A file-size limit reached while writing is a failed write the program reports, not a silent death.
    std::signal(SIGXFSZ, SIG_IGN);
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
        std::cout << App::HelpText << std::endl;
        App::ListCommands(std::cout); // without the add-on, the help alone (and one line saying why)
        return App::ExitOk;
    case App::Mode::Commands:
        return App::ListCommands(std::cout);
    case App::Mode::Dialogs:
        return App::ShowDialogs(options.dialog, std::cout);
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
