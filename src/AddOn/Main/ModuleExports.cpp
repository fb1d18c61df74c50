// The loadable module's export table: the host asks for it once, then calls the entry points through it.

#include "AddOn/AddOnMain.hpp"
#include "AddOn/MenuCommands.hpp"

namespace {

API_AddonType CheckEnvironmentEntry(API_EnvirParams* envir) {
    return Kandelor::CheckEnvironment(envir);
}
GSErrCode RegisterInterfaceEntry() {
    return Kandelor::RegisterInterface();
}
GSErrCode InitializeEntry() {
    return Kandelor::Initialize();
}
GSErrCode FreeDataEntry() {
    return Kandelor::FreeData();
}

bool RunCommandEntry(std::int16_t commandId) {
    if (Kandelor::CommandFunctionFor(commandId) == nullptr)
        return false;
    Kandelor::DispatchCommand(commandId);
    return true;
}

std::int16_t MenuItemCommandEntry(std::int32_t menuResId, std::int32_t itemIndex) {
    return Kandelor::MenuCommandId(menuResId, itemIndex);
}

} // namespace

extern "C" __attribute__((visibility("default"))) GSErrCode GetExportedFuncAddrs(API_ExportedFuncs* funcs) {
    if (funcs == nullptr)
        return APIERR_BADPARS;
    funcs->interfaceVersion = APIKitInterfaceVersion;
    funcs->hostVersion = APIHostVersion;
    funcs->checkEnvironment = CheckEnvironmentEntry;
    funcs->registerInterface = RegisterInterfaceEntry;
    funcs->initialize = InitializeEntry;
    funcs->freeData = FreeDataEntry;
    funcs->runCommand = RunCommandEntry;
    funcs->menuItemCommand = MenuItemCommandEntry;
    return NoError;
}
