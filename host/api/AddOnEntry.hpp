#pragma once
// What an add-on module exports: the table of its four entry points, asked for with GetExportedFuncAddrs.
// The host calls CheckEnvironment, RegisterInterface, Initialize once each in this order, and FreeData before it
// unloads the module.

#include "api/Errors.hpp"
#include "api/GSUniString.hpp"

#include <cstdint>

constexpr std::uint32_t APIKitInterfaceVersion = 0x1D0001;
constexpr std::int32_t APIHostVersion = 29000;

enum API_AddonType : std::int32_t {
    APIAddon_DontRegister = -1,
    APIAddon_Unknown = 0,
    APIAddon_Normal = 1, // a normally loaded add-on
    APIAddon_Preload = 2,
};

struct API_AddOnInfo {
    GS::UniString name;
    GS::UniString description;
};

struct API_EnvirParams {
    API_AddOnInfo addOnInfo; // set by CheckEnvironment
    std::int32_t hostVersion = APIHostVersion;
};

struct API_ExportedFuncs {
    std::uint32_t interfaceVersion = 0;
    std::int32_t hostVersion = 0;
    API_AddonType (*checkEnvironment)(API_EnvirParams* envir) = nullptr;
    GSErrCode (*registerInterface)() = nullptr;
    GSErrCode (*initialize)() = nullptr;
    GSErrCode (*freeData)() = nullptr;
    // Runs one command by id for the command-line program; true when the add-on knows the id.
    bool (*runCommand)(std::int16_t commandId) = nullptr;
    // The command id a menu item runs (0 for none), so the program can list its commands.
    std::int16_t (*menuItemCommand)(std::int32_t menuResId, std::int32_t itemIndex) = nullptr;
};

extern "C" {
using GetExportedFuncAddrsProc = GSErrCode (*)(API_ExportedFuncs* funcs);
}

// The symbol name the host looks up in the module.
constexpr const char* GetExportedFuncAddrsName = "GetExportedFuncAddrs";
