#include "api/Undo.hpp"
#include "project/Project.hpp"

using namespace Host;

GSErrCode HostCallUndoableCommand(const GS::UniString& name, const std::function<GSErrCode()>& body) {
    if (SwitchedOff("HostCallUndoableCommand"))
        return APIERR_NOTOFFERED;
    Session& session = TheSession();
    if (session.insideStep || !body)
        return session.insideStep ? APIERR_REFUSEDCMD : APIERR_BADPARS;
    const std::string stepName = name.ToCStr(GS::CC_UTF8);
    session.stepNames.push_back(stepName);
    session.step = BeginStepChanges(session.project.model);
    session.insideStep = true;
    NoteProjectChange();
    GSErrCode result = APIERR_GENERAL;
    try {
        result = body();
    } catch (...) {
        result = APIERR_GENERAL;
    }
    session.insideStep = false;
    NoteProjectChange();
    StepChanges changes = std::move(session.step);
    session.step = {};
    if (result != NoError) {
        ExchangeStepChanges(session.project.model, changes);
        session.failedSteps.push_back(stepName);
        return result;
    }
    session.undo.push_back({stepName, std::move(changes)});
    session.redo.clear();
    return NoError;
}
