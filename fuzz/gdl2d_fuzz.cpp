// Fuzz target for the stand-in host's 2D GDL interpreter: any script text must end in a result or an error,
// never in a crash, a hang or undefined behaviour. Built by scripts/fuzz-gdl2d.sh, not by CMake or CI.
#include "gdl2d/GdlInterpreter.hpp"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string script(reinterpret_cast<const char*>(data), size);
    Gdl2D::Run run;
    run.variables["A"] = Gdl2D::Value{false, 1.0, {}, {}};
    run.variables["B"] = Gdl2D::Value{false, 0.5, {}, {}};
    run.libraryGlobals["Tessaro OVM"]["tsrPlanRep"] = Gdl2D::Value{false, 3.0, {}, {}};
    std::size_t coordinates = 0;
    Gdl2D::Interpret(script, run,
                     [&](const API_Primitive&, const std::vector<API_Coord>* coords, const std::vector<std::int32_t>*,
                         const std::vector<API_PolyArc>*) {
                         coordinates += coords ? coords->size() : 0;
                         return NoError;
                     });
    return 0;
}
