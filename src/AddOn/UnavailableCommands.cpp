// Commands of subsystems not in this build. Each tells the user so in one line; none pretends to have done its
// work. A subsystem that arrives moves its functions out of this file.

#include "AddOn/AddOnMain.hpp"
#include "AddOn/CommandFunctions.hpp"
#include "AddOn/Log.hpp"

#include "api/Palettes.hpp"

#include <string>
#include <vector>

namespace Kandelor {

// Keep in step with the functions below: a command moved out of this file leaves this list too.
std::vector<std::int16_t> UnavailableCommandIds() {
    // One id a line, so that each command leaving this file is a one-line change.
    // clang-format off
    return {
        32504,
    };
    // clang-format on
}

namespace {
void Unavailable(const std::string& command) {
    Log::BeginCommandLog(command);
    Log::ReportAlert("o comando \"" + command + "\" não está disponível nesta versão.");
}
} // namespace

namespace Commands {

void ImportLuminaireFromSketchUp() {
    Unavailable("Importar luminaria (SketchUp + IES)");
}

} // namespace Commands

} // namespace Kandelor
