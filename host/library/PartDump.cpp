#include "library/PartDump.hpp"

#include "api/GSUniString.hpp"
#include "library/ParameterSection.hpp"
#include "library/PartFile.hpp"

#include <charconv>

namespace HostLibrary {
namespace {

std::string Number(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return std::string(buffer, result.ptr);
}

bool Script(const PartFile& part, const char (&code)[5], std::string& out, std::string& error) {
    const PartSection* section = FindSection(part, FourCC(code));
    if (section == nullptr) {
        error = std::string("o objeto não tem a seção ") + code;
        return false;
    }
    out = section->data;
    return true;
}

} // namespace

bool DumpPartFile(const std::filesystem::path& file, const std::string& what, std::string& out, std::string& error) {
    PartFile part;
    if (!ReadPartFile(file, part, error))
        return false;
    out.clear();
    if (what.empty() || what == "sections") {
        out += "type " + std::to_string(part.type) + (part.isPlaceable ? " placeable" : "") +
               (part.isTemplate ? " template" : "") + "\n";
        out += "name " + GS::Utf16ToUtf8(part.name) + "\n";
        out += "unique id " + part.ownUnId + "\n";
        out += "parent " + part.parentUnId + "\n";
        for (const PartSection& section : part.sections)
            out += FourCCText(section.code) + " " + std::to_string(section.subIdent) + " " +
                   std::to_string(section.data.size()) + " bytes\n";
        return true;
    }
    if (what == "2d")
        return Script(part, "2DSC", out, error);
    if (what == "3d")
        return Script(part, "3DSC", out, error);
    if (what == "parameter-script")
        return Script(part, "VLSC", out, error);
    if (what == "description")
        return Script(part, "CTXT", out, error);
    if (what == "parameters") {
        const PartSection* pard = FindSection(part, FourCC("PARD"));
        if (pard == nullptr) {
            error = "o objeto não tem a seção de parâmetros";
            return false;
        }
        ParameterSection section;
        if (!DecodeParameterSection(pard->data, section, error))
            return false;
        out = "A " + Number(section.a) + " B " + Number(section.b) + "\n" + DescribeAddPars(section.addPars);
        HostDisposeAddPars(&section.addPars);
        return true;
    }
    error =
        "vista de objeto desconhecida \"" + what + "\" (sections, 2d, 3d, parameter-script, description, parameters)";
    return false;
}

} // namespace HostLibrary
