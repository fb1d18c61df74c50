#include "app/PartCommand.hpp"

#include "app/Runner.hpp"
#include "app/Terminal.hpp"
#include "library/PartDump.hpp"

#include <iostream>

namespace App {

int PartCommand(const std::vector<std::string>& args) {
    if (args.empty() || args.size() > 2 || args[0].empty() || args[0][0] == '-') {
        Complain("uso: solvane part ARQUIVO.gsm [sections|2d|3d|parameter-script|description|parameters]");
        return ExitUsage;
    }
    std::string out, error;
    if (!HostLibrary::DumpPartFile(args[0], args.size() == 2 ? args[1] : std::string(), out, error)) {
        Complain(error);
        return error.rfind("vista de objeto desconhecida", 0) == 0 ? ExitUsage : ExitInput;
    }
    std::cout << Printable(out, true);
    return ExitOk;
}

} // namespace App
