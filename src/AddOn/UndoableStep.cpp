#include "AddOn/UndoableStep.hpp"

#include "AddOn/Log.hpp"

#include "api/GSUniString.hpp"
#include "api/Undo.hpp"

#include <exception>

namespace Kandelor::Archicad {

GSErrCode CallUndoableStep(const std::string& name, const std::function<GSErrCode()>& body) {
    return HostCallUndoableCommand(GS::UniString(name, GS::CC_UTF8), [&]() -> GSErrCode {
        // The host would drop the message, or worse, be left by an exception mid-step.
        try {
            return body();
        } catch (const std::exception& e) {
            Log::Report("EXCECAO em " + name + ": " + e.what());
        } catch (...) {
            Log::Report("EXCECAO desconhecida em " + name);
        }
        return APIERR_GENERAL;
    });
}

} // namespace Kandelor::Archicad
