// Feeds arbitrary bytes to the reader of library part files and of their parameter section, then hands what it read
// to everything that walks a parameter list: the project file's form of it and the 2D script's variables. Whatever
// reads must write back and read again to the same part; whatever is refused must leave nothing allocated.

#include "gdl2d/ParameterVariables.hpp"
#include "library/ParameterSection.hpp"
#include "library/ParameterValues.hpp"
#include "library/PartFile.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

void WalkParameters(std::string_view bytes) {
    HostLibrary::ParameterSection section;
    std::string error;
    if (!HostLibrary::DecodeParameterSection(bytes, section, error)) {
        if (section.addPars != nullptr || error.empty())
            __builtin_trap();
        return;
    }
    const std::int64_t count =
        BMGetHandleSize(AddParsAsHandle(section.addPars)) / static_cast<std::int64_t>(sizeof(API_AddParType));
    for (std::int64_t i = 0; i < count; ++i) {
        if (!HostLibrary::ArrayValuesFit((*section.addPars)[i]))
            __builtin_trap();
    }
    const std::string written =
        HostLibrary::EncodeParameterSection(section.addPars, section.a, section.b, section.details);
    HostLibrary::ParameterSection again;
    if (!HostLibrary::DecodeParameterSection(written, again, error) ||
        HostLibrary::EncodeParameterSection(again.addPars, again.a, again.b, again.details) != written)
        __builtin_trap();
    HostDisposeAddPars(&again.addPars);

    std::map<std::string, Gdl2D::Value> variables;
    Gdl2D::AddParameterVariables(section.addPars, variables);
    (void)HostLibrary::DescribeAddPars(section.addPars);
    // What a reader accepted, a project file must keep.
    API_AddParType** fromProject = nullptr;
    if (!HostLibrary::AddParsFromValue(HostLibrary::AddParsToValue(section.addPars), fromProject))
        __builtin_trap();
    HostDisposeAddPars(&fromProject);
    HostDisposeAddPars(&section.addPars);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // A parameter section on its own reaches its records quickly; a whole part file wraps it.
    if (bytes.substr(0, 4) == "PARD") {
        WalkParameters(bytes);
        return 0;
    }
    HostLibrary::PartFile part;
    std::string error;
    if (!HostLibrary::DecodePartFile(bytes, part, error)) {
        if (error.empty())
            __builtin_trap();
        return 0;
    }
    const std::string written = HostLibrary::EncodePartFile(part);
    HostLibrary::PartFile again;
    if (!HostLibrary::DecodePartFile(written, again, error) || HostLibrary::EncodePartFile(again) != written)
        __builtin_trap();
    for (const HostLibrary::PartSection& s : part.sections) {
        if (s.code == HostLibrary::FourCC("PARD"))
            WalkParameters(s.data);
    }
    return 0;
}
