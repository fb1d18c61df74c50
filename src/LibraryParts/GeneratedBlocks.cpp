#include "LibraryParts/GeneratedBlocks.hpp"

#include "Photometry/PlanSymbolData.hpp"

#include <cstring>

namespace Kandelor::Archicad {
namespace {

constexpr const char* kCrLf = "\r\n";

// Texts built with LF alone (circuit text, plan-symbol script) get CR LF inside the blocks; nothing else changes.
std::string WithCrLf(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

void Line(std::string& out, int tabs, const char* text) {
    out.append(static_cast<std::size_t>(tabs), '\t');
    out += text;
    out += kCrLf;
}

} // namespace

std::string ReplaceGeneratedBlock(const std::string& script) {
    const std::size_t startLength = std::strlen(kGeneratedBlockStartMarker);
    const std::size_t endLength = std::strlen(kGeneratedBlockEndMarker);
    std::string text = script;
    for (;;) {
        if (text.size() < startLength)
            return text;
        const std::size_t begin = text.find(kGeneratedBlockStartMarker);
        if (begin == std::string::npos || text.size() - begin < endLength)
            return text;
        const std::size_t endAt = text.find(kGeneratedBlockEndMarker, begin);
        if (endAt == std::string::npos)
            return text;
        std::size_t cut = endAt + endLength;
        if (cut < text.size() && text[cut] == '\r')
            ++cut;
        if (cut < text.size() && text[cut] == '\n')
            ++cut;
        text.erase(begin, cut - begin);
    }
}

std::string WithGenerated2DBlock(const std::string& script2D) {
    return BuildLuminaire2DBlock() + ReplaceGeneratedBlock(script2D);
}

std::string WithGenerated3DBlock(const std::string& script3D) {
    return BuildLuminaire3DBlock() + ReplaceGeneratedBlock(script3D);
}

std::string EditableHotspot2(const std::string& x, const std::string& y, std::int32_t id,
                             const std::string& parameterName, const char* flags) {
    return "\tHOTSPOT2 " + x + ", " + y + ", " + std::to_string(id) + ", " + parameterName + ", " + flags + "\n";
}

std::string BuildCircuitText2D() {
    std::string out;
    out += "! Circuito: texto em pe na planta, movido pelo ponto quente.\n";
    out += "IF kdCircuit <> \"\" THEN\n";
    out += "\tDEFINE STYLE \"kdCircuitStyle\" \"Arial\", kdCircuitSize, 5, 0\n";
    out += "\tSET STYLE \"kdCircuitStyle\"\n";
    out += "\tPEN kdCircuitPen\n";
    out += "\tkdCircuitMirror = 1\n";
    out += "\tIF SYMB_MIRRORED THEN kdCircuitMirror = -1\n";
    out += "\tADD2 kdCircuitX, kdCircuitY\n";
    out += "\tMUL2 kdCircuitMirror, 1\n";
    out += "\tROT2 0 - SYMB_ROTANGLE\n";
    out += "\tTEXT2 0, 0, kdCircuit\n";
    out += "\tDEL 3\n";
    out += "\tPEN kdSymbolPen\n";
    out += EditableHotspot2("0", "kdCircuitY", 19001, "kdCircuitX", "1 + 128");
    out += EditableHotspot2("-1", "kdCircuitY", 19002, "kdCircuitX", "3");
    out += EditableHotspot2("kdCircuitX", "kdCircuitY", 19003, "kdCircuitX", "2");
    out += EditableHotspot2("kdCircuitX", "0", 19004, "kdCircuitY", "1 + 128");
    out += EditableHotspot2("kdCircuitX", "-1", 19005, "kdCircuitY", "3");
    out += EditableHotspot2("kdCircuitX", "kdCircuitY", 19006, "kdCircuitY", "2");
    out += "ENDIF\n";
    return out;
}

std::string BuildLuminaire2DBlock() {
    std::string out;
    Line(out, 0, kGeneratedBlockStartMarker);
    Line(out, 0, "PEN kdSymbolPen");
    Line(out, 0, "! Centro fotometrico em planta e, com inclinacao, para onde o facho aponta.");
    Line(out, 0, "ADD2 kdCenterX, kdCenterY");
    Line(out, 0, "IF showAxis THEN");
    Line(out, 1, "CIRCLE2 0, 0, 0.015");
    Line(out, 1, "LINE2 -0.10, 0, 0.10, 0");
    Line(out, 1, "LINE2 0, -0.10, 0, 0.10");
    Line(out, 0, "ENDIF");
    Line(out, 0, "IF kdShowPhotometry THEN");
    Line(out, 1, "HOTSPOT2 0, 0");
    Line(out, 1, "IF kdTiltAngle > 0.01 THEN");
    Line(out, 2, "ROT2 kdTiltDirection");
    Line(out, 2, "LINE2 0, 0, 0.20, 0");
    Line(out, 2, "LINE2 0.20, 0, 0.20 - 0.03, 0.015");
    Line(out, 2, "LINE2 0.20, 0, 0.20 - 0.03, -0.015");
    Line(out, 2, "DEL 1");
    Line(out, 1, "ENDIF");
    Line(out, 0, "ENDIF");
    Line(out, 0, "DEL 1");
    out += WithCrLf(BuildCircuitText2D() + BuildPlanSymbol2D());
    Line(out, 0, kGeneratedBlockEndMarker);
    return out;
}

std::string BuildLuminaire3DBlock() {
    std::string out;
    Line(out, 0, kGeneratedBlockStartMarker);
    Line(out, 0, "PEN kdSymbolPen");
    Line(out, 0, "! Aba abaixo do forro: o bloco inteiro desce, e a origem fica na face do forro.");
    Line(out, 0, "ADDZ 0 - kdFlangeDepth");
    Line(out, 0, "! Fonte de luz no centro fotometrico. A fotometria do calculo vem dos parametros kd*.");
    Line(out, 0, "ADD kdCenterX, kdCenterY, kdCenterZ");
    Line(out, 0, "ROTz kdTiltDirection");
    Line(out, 0, "ROTy 0 - kdTiltAngle");
    Line(out, 0, "ROTz kdC0Rotation - kdTiltDirection");
    Line(out, 0, "IF kdLightOn THEN");
    Line(out, 1, "LIGHT 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0");
    Line(out, 0, "ENDIF");
    Line(out, 0, "IF kdShowPhotometry AND GLOB_VIEW_TYPE <> 2 THEN");
    Line(out, 1, "! Eixos pelo centro; seta em +X = direcao do C0; seta para baixo = nadir.");
    Line(out, 1, "LIN_ -0.10, 0, 0, 0.10, 0, 0");
    Line(out, 1, "LIN_ 0, -0.10, 0, 0, 0.10, 0");
    Line(out, 1, "LIN_ 0, 0, -0.10, 0, 0, 0.10");
    Line(out, 1, "LIN_ 0.10, 0, 0, 0.10 - 0.02, 0.012, 0");
    Line(out, 1, "LIN_ 0.10, 0, 0, 0.10 - 0.02, -0.012, 0");
    Line(out, 1, "LIN_ 0, 0, 0, 0, 0, -0.25");
    Line(out, 1, "LIN_ 0, 0, -0.25, 0.015, 0, -0.25 + 0.03");
    Line(out, 1, "LIN_ 0, 0, -0.25, -0.015, 0, -0.25 + 0.03");
    Line(out, 0, "ENDIF");
    // Four of the five transformations: the flange lowering stays for the rest of the user's 3D script.
    Line(out, 0, "DEL 4");
    Line(out, 0, kGeneratedBlockEndMarker);
    return out;
}

std::string BuildParameterScript(const std::string& parameterScript, const std::vector<std::string>& namesToHide,
                                 const std::string& extraText) {
    constexpr std::size_t kNamesPerLine = 8;
    std::string out;
    Line(out, 0, kGeneratedBlockStartMarker);
    for (std::size_t first = 0; first < namesToHide.size(); first += kNamesPerLine) {
        out += "HIDEPARAMETER ";
        for (std::size_t i = first; i < namesToHide.size() && i < first + kNamesPerLine; ++i) {
            if (i > first)
                out += ", ";
            out += "\"" + namesToHide[i] + "\"";
        }
        out += kCrLf;
    }
    Line(out, 0, "LOCK \"kdLuminousFlux\"");
    Line(out, 0, "VALUES \"kdDimming\" RANGE [0, 1]");
    Line(out, 0, "VALUES \"kdMaintenanceFactor\" RANGE (0, 1]");
    Line(out, 0, "VALUES \"kdCircuitSize\" RANGE [0.5, 20]");
    out += WithCrLf(SymbolSizeParameterScript());
    out += extraText;
    Line(out, 0, kGeneratedBlockEndMarker);
    return out + ReplaceGeneratedBlock(parameterScript);
}

const std::vector<std::string>& StandardParametersToHide() {
    static const std::vector<std::string> names = {
        "gs_light_switch",
        "gs_color_red",
        "gs_color_green",
        "gs_color_blue",
        "gs_light_intensity",
        "gs_2D_representation",
        "gs_cont_pen",
        "gs_fill_type",
        "gs_fill_pen",
        "gs_back_pen",
        "gs_list",
        "gs_list_lampGroup",
        "gs_list_cost",
        "gs_list_manufacturer",
        "gs_list_note",
        "gs_list_location",
        "gs_list_accessories",
        "gs_list_volts",
        "FM_Type",
        "FM_InventoryNumber",
        "FM_SerialNumber",
        "FM_ProductionYear",
        "FM_ObjectWeight",
        "FM_ObjectWeightUnit",
        "FM_PowerConsumption",
        "FM_Egress",
        "gs_list_custom1",
        "gs_list_custom2",
        "gs_list_custom3",
        "gs_list_custom4",
        "gs_list_custom5",
        "gs_list_lamptype",
        "gs_list_lens",
        "gs_list_mounting",
        "FM_NumberOfLights",
        "FM_WattPerLight",
        "FM_Mobile",
        "gs_onorm_name_value",
        "gs_onorm_name",
        "gs_onorm_height",
        "gs_onorm_powercons",
        "gs_onorm_aks",
        "gs_onorm_product",
        "gs_onorm_leistungbuch",
        "gs_onorm_description",
        "gs_onorm_id",
        "gs_onorm_admission",
        "gs_onorm_modification",
    };
    return names;
}

} // namespace Kandelor::Archicad
