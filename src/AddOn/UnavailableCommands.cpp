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
        32505,
        32507,
        32509,
        32512,
        32510,
        32518,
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

void CalculateLighting() {
    Unavailable("Calcular iluminacao (Zonas selecionadas ou do pavimento)");
}
void CalculateSectionPlane() {
    Unavailable("Calcular plano vertical (Corte ativo)");
}
void CalculateInteriorElevationWalls() {
    Unavailable("Calcular paredes (Elevacao Interior ativa)");
}
void LuminaireScheduleSheet() {
    Unavailable("Quadro de luminarias (Folha de Trabalho)");
}
void UgrTableSheet() {
    Unavailable("Tabela UGR das luminarias selecionadas");
}
void GenerateLightingViews() {
    Unavailable("Gerar vistas (Simulacao e Projeto)");
}

} // namespace Commands

} // namespace Kandelor
