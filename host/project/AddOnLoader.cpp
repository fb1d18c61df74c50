#include "project/AddOnLoader.hpp"

#include "project/AddOnRegistry.hpp"

#include <dlfcn.h>

namespace Host {

namespace {
struct Loaded {
    void* handle = nullptr;
    API_ExportedFuncs funcs;
    API_EnvirParams envir;
};

Loaded& TheLoaded() {
    static Loaded loaded;
    return loaded;
}
} // namespace

bool LoadAddOn(const std::filesystem::path& module, std::string& error) {
    if (TheLoaded().handle != nullptr) {
        error = "um complemento já está carregado";
        return false;
    }
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(module, ec);
    void* handle = ::dlopen(absolute.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = ::dlerror();
        error = "não foi possível carregar o complemento " + absolute.string() + ": " + (why ? why : "?");
        return false;
    }
    auto get = reinterpret_cast<GetExportedFuncAddrsProc>(::dlsym(handle, GetExportedFuncAddrsName));
    API_ExportedFuncs funcs;
    if (get == nullptr || get(&funcs) != NoError) {
        error = "o complemento " + absolute.string() + " não tem a tabela de pontos de entrada";
        ::dlclose(handle);
        return false;
    }
    if (funcs.interfaceVersion != APIKitInterfaceVersion || funcs.checkEnvironment == nullptr ||
        funcs.registerInterface == nullptr || funcs.initialize == nullptr || funcs.freeData == nullptr) {
        error = "o complemento " + absolute.string() + " foi feito para outra versão da interface";
        ::dlclose(handle);
        return false;
    }
    Loaded& loaded = TheLoaded();
    loaded.handle = handle;
    loaded.funcs = funcs;
    loaded.envir = API_EnvirParams{};
    AddOnRegistry& registry = TheAddOnRegistry();
    bool dark = registry.darkMode;
    auto failures = registry.paletteRegistrationFailures;
    registry = AddOnRegistry{};
    registry.darkMode = dark;
    registry.paletteRegistrationFailures = failures;
    registry.moduleFile = absolute;
    return true;
}

bool AddOnLoaded() {
    return TheLoaded().handle != nullptr;
}
const API_EnvirParams& AddOnEnvironment() {
    return TheLoaded().envir;
}

StartupResult StartAddOn() {
    StartupResult result;
    Loaded& loaded = TheLoaded();
    AddOnRegistry& registry = TheAddOnRegistry();
    if (loaded.handle == nullptr) {
        result.error = "nenhum complemento carregado";
        return result;
    }
    registry.phase = AddOnPhase::CheckEnvironment;
    result.addOnType = loaded.funcs.checkEnvironment(&loaded.envir);
    if (result.addOnType != APIAddon_Normal && result.addOnType != APIAddon_Preload) {
        registry.phase = AddOnPhase::NotLoaded;
        result.error = "o complemento recusou o ambiente (código " + std::to_string(result.addOnType) + ")";
        return result;
    }
    result.loaded = true;
    registry.phase = AddOnPhase::RegisterInterface;
    result.registerInterface = loaded.funcs.registerInterface();
    if (result.registerInterface != NoError) {
        registry.phase = AddOnPhase::Running;
        return result;
    }
    registry.phase = AddOnPhase::Initialize;
    result.initialize = loaded.funcs.initialize();
    registry.phase = AddOnPhase::Running;
    return result;
}

bool RunAddOnCommand(std::int16_t commandId) {
    Loaded& loaded = TheLoaded();
    if (loaded.handle == nullptr || loaded.funcs.runCommand == nullptr)
        return false;
    return loaded.funcs.runCommand(commandId);
}

std::int16_t AddOnMenuItemCommand(std::int32_t menuResId, std::int32_t itemIndex) {
    Loaded& loaded = TheLoaded();
    if (loaded.handle == nullptr || loaded.funcs.menuItemCommand == nullptr)
        return 0;
    return loaded.funcs.menuItemCommand(menuResId, itemIndex);
}

void UnloadAddOn() {
    Loaded& loaded = TheLoaded();
    if (loaded.handle == nullptr)
        return;
    AddOnRegistry& registry = TheAddOnRegistry();
    registry.phase = AddOnPhase::FreeData;
    loaded.funcs.freeData();
    ::dlclose(loaded.handle);
    loaded = Loaded{};
    bool dark = registry.darkMode;
    registry = AddOnRegistry{};
    registry.darkMode = dark;
}

} // namespace Host
