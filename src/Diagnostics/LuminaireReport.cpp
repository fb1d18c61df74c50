/*
 * Writes a diagnostic report on the selected Objects and Lamps. DiagnoseSelectedLuminaires walks
 * the selection and, for each Object or Lamp, collects its position, library part, the 3D light
 * sources its model emits and all its GDL parameters into one ReportLineList. It then writes the
 * list to a file and shows the session report. Parameters are listed twice: first a fixed set of
 * names that carry photometry, then all of them, each marked when its name, description or value
 * contains a keyword. ReportPhotometry receives the same parameter handle before the memo is
 * released.
 */
#include "Diagnostics/LuminaireReport.hpp"

#include "AddOn/CommandFunctions.hpp"
#include "AddOn/HostReaders.hpp"
#include "AddOn/Log.hpp"
#include "AddOn/TextFormat.hpp"

#include "api/ElementFields.hpp"
#include "api/Folders.hpp"
#include "api/LibraryParts.hpp"
#include "api/Memory.hpp"
#include "api/Model3D.hpp"
#include "api/Report.hpp"
#include "api/Selection.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>

namespace Kandelor::Diagnostics {

namespace {

using Commands::FormatFixed;

// These names are echoed first, in this order, under the photometric summary. Names the element
// does not have are skipped without a line.
constexpr std::array<const char*, 14> PhotometricSummaryNames{
    "c4dPhoIESFile",         "c4dPhoUseIES",     "c4dPhoPhotometric", "c4dPhoUseIESSize", "photoIntensityLumen",
    "photoIntensityCandela", "c4dPhoUnit",       "iC4dPhoUnit",       "gs_light_switch",  "gs_light_intensity",
    "LPM_light_type",        "c4dDetInnerAngle", "c4dDetOuterAngle",  "rotAngleX"};

// Lower-case fragments matched as substrings, so short ones such as "luz" or "cct" also match
// inside longer words.
constexpr std::array<const char*, 23> PhotometricKeywords{
    "ies",     "ldt",    "eulumdat", "photom", "fotom",    "lumen",    "lumin", "flux",
    "fluxo",   "intens", "candel",   "watt",   "potencia", "light",    "luz",   "lamp",
    "lampada", "beam",   "facho",    "cct",    "kelvin",   "temperat", "dimm"};

// Names are fixed-size arrays that may lack a terminator, so strnlen stops at capacity.
std::string FixedName(const char* name, std::size_t capacity) {
    return std::string(name, strnlen(name, capacity));
}

// Copies UTF-16 units up to the first zero or up to capacity, whichever comes first.
std::string FixedUniText(const char16_t* units, std::size_t capacity) {
    std::size_t n = 0;
    while (n < capacity && units[n] != 0)
        ++n;
    return ToLocalText(GS::UniString(std::u16string(units, n)));
}

// The parameter count is derived from the handle's byte size divided by the record size. A null
// list gives 0.
std::size_t ParameterCount(API_AddParType** list) {
    return list == nullptr ? 0
                           : static_cast<std::size_t>(BMGetHandleSize(AddParsAsHandle(list))) / sizeof(API_AddParType);
}

} // namespace

// Only ASCII letters are lowered; accented and other bytes pass through unchanged.
std::string LowerCase(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Expects text that is already lower-case, because the keywords are lower-case and matching is
// case-sensitive.
bool LooksPhotometric(const std::string& lowerCaseText) {
    return std::any_of(PhotometricKeywords.begin(), PhotometricKeywords.end(),
                       [&](const char* word) { return lowerCaseText.find(word) != std::string::npos; });
}

// The clamp keeps values that rounding pushed slightly past ±1 from making acos return NaN.
// Example: 0.5 gives 60 degrees.
double AngleFromCosine(double cosine) {
    return std::acos(std::clamp(cosine, -1.0, 1.0)) * 180.0 / std::numbers::pi;
}

const char* LightTypeName(std::int32_t code) {
    static constexpr std::array<const char*, 6> names{"Distant", "Direction", "Spot", "Point", "Sun", "Eye"};
    // Codes 0 to 5 map by position, and any other code reads "?".
    return code >= 0 && code < 6 ? names[static_cast<std::size_t>(code)] : "?";
}

const char* ParameterTypeName(std::int32_t code) {
    static constexpr std::array<const char*, 18> names{
        "Integer", "Length", "Angle",   "RealNum", "LightSw",   "ColRGB", "Intens",           "LineTyp", "Mater",
        "FillPat", "PenCol", "CString", "Boolean", "Separator", "Title",  "BuildingMaterial", "Profile", "Dictionary"};
    // Codes start at 1, so code 1 is "Integer" and code 18 is "Dictionary".
    return code >= 1 && code <= 18 ? names[static_cast<std::size_t>(code - 1)] : "?";
}

std::string ParameterValueText(const API_AddParType& p) {
    if (p.typeID == APIParT_Separator || p.typeID == APIParT_Title)
        return "-";
    if (p.typeID == APIParT_Dictionary)
        return "(dicionario - nao lido)";
    if (p.typeMod == API_ParArray) {
        std::string text = "(array " + std::to_string(p.dim1) + "x" + std::to_string(p.dim2);
        // The element count treats dim2 as at least 1, so a 5x0 array counts 5.
        const std::int64_t count = std::int64_t(p.dim1) * std::max<std::int64_t>(p.dim2, 1);
        if (p.typeID != APIParT_CString && p.value.array != nullptr && count >= 1) {
            // Values are read as 8-byte doubles, and at most 8 are shown, capped by what the
            // handle actually holds. String arrays show only their size.
            const auto available = static_cast<std::int64_t>(BMGetHandleSize(p.value.array)) / 8;
            const std::int64_t k = std::min({available, count, std::int64_t(8)});
            const auto* values = reinterpret_cast<const double*>(*p.value.array);
            text += ":";
            for (std::int64_t i = 0; i < k; ++i)
                text += std::string(" ") + FormatFixed(values[i], 4);
            if (k < count)
                text += " ...";
        }
        return text + ")";
    }
    if (p.typeID == APIParT_CString)
        return std::string("\"") + FixedUniText(p.value.uStr, API_UAddParStrLen) + "\"";
    // Any other scalar is printed from the real field with 4 decimals.
    return FormatFixed(p.value.real, 4);
}

std::vector<API_Element> SelectedElements() {
    return Archicad::SelectedElements();
}

void ReportLibraryPart(ReportLineList& lines, std::int32_t index) {
    API_LibPart part;
    part.index = index;
    // If the part cannot be read, the error name is logged and no other line is written for it.
    if (const GSErrCode err = HostGetLibraryPart(part); err != NoError) {
        ReportLine(lines, "  Library part #" + std::to_string(index) + ": nao foi possivel ler (" +
                              Log::ApiErrorName(err) + ")");
        return;
    }
    ReportLine(lines,
               "  Library part: \"" + FixedUniText(part.docu_UName, 256) + "\"  (#" + std::to_string(index) + ")");
    ReportLine(lines, "  Arquivo: " + FixedUniText(part.file_UName, 256));
    if (part.location != nullptr) {
        GS::UniString display;
        part.location->ToDisplayText(&display);
        ReportLine(lines, "  Local: " + ToLocalText(display));
        // The location is freed right after its display text is taken.
        HostFreeLocation(part.location);
    }
    ReportLine(lines, std::string("  Faltando na biblioteca: ") + (part.missingDef ? "SIM" : "nao"));
}

void ReportLightSources(ReportLineList& lines, const API_Element& element) {
    API_ElemInfo3D info;
    if (const GSErrCode err = HostGetElement3DInfo(element.header.guid, &info); err != NoError) {
        ReportLine(lines, "  Fontes de luz 3D: nao foi possivel ler o modelo 3D (" + Log::ApiErrorName(err) + ")");
        return;
    }
    // flight and llight bound the element's light components. A first index below 1 or an inverted
    // range means there are none.
    if (info.flight < 1 || info.llight < info.flight) {
        ReportLine(lines, "  Fontes de luz 3D: NENHUMA (o GDL deste objeto nao emite LIGHT, ou a luz esta desligada)");
        return;
    }
    ReportLine(lines, "  Fontes de luz 3D: " + std::to_string(info.llight - info.flight + 1));
    // The range is inclusive at both ends, which matches the count above.
    for (std::int32_t i = info.flight; i <= info.llight; ++i) {
        API_Component3D component;
        component.typeID = API_LghtID;
        component.index = i;
        if (HostGet3DComponent(&component) != NoError) {
            ReportLine(lines, "    #" + std::to_string(i) + ": falha ao ler");
            continue;
        }
        const API_LightType& l = component.light;
        ReportLine(lines, "    #" + std::to_string(i) + " " + LightTypeName(l.type) + "  pos=(" +
                              FormatFixed(l.position[0], 4) + ", " + FormatFixed(l.position[1], 4) + ", " +
                              FormatFixed(l.position[2], 4) + ")" + "  dir=(" + FormatFixed(l.direction[0], 4) + ", " +
                              FormatFixed(l.direction[1], 4) + ", " + FormatFixed(l.direction[2], 4) + ")");
        ReportLine(lines, "        raio=" + FormatFixed(l.radius, 4) +
                              "  cone max=" + FormatFixed(AngleFromCosine(l.cosa), 1) + " graus" +
                              "  cone zero=" + FormatFixed(AngleFromCosine(l.cosb), 1) + " graus" +
                              "  afall=" + FormatFixed(l.afall, 4) + "  dfall=" + FormatFixed(l.dfall, 4) + "  dist=[" +
                              FormatFixed(l.dist1, 4) + ", " + FormatFixed(l.dist2, 4) + "]" + "  cor=(" +
                              FormatFixed(l.color[0], 3) + ", " + FormatFixed(l.color[1], 3) + ", " +
                              FormatFixed(l.color[2], 3) + ")" + "  sombra=" + ((l.status & 1) ? "sim" : "nao"));
    }
}

void ReportParameters(ReportLineList& lines, const API_Element& element) {
    API_ElementMemo memo;
    const GSErrCode err = HostGetElementMemo(element.header.guid, &memo, APIMemoMask_AddPars);
    // The memo is disposed on both the failure and the success path.
    if (err != NoError || memo.params == nullptr) {
        ReportLine(lines, "  Parametros: nao foi possivel ler (" + Log::ApiErrorName(err) + ")");
        HostDisposeElementMemo(&memo);
        return;
    }
    const std::size_t count = ParameterCount(memo.params);
    const API_AddParType* params = *memo.params;
    ReportLine(lines, "  Resumo fotometrico:");
    for (const char* name : PhotometricSummaryNames) {
        for (std::size_t i = 0; i < count; ++i) {
            // Only the first parameter matching each summary name is shown.
            if (FixedName(params[i].name, API_NameLen) == name) {
                ReportLine(lines, std::string("    ") + name + " = " + ParameterValueText(params[i]));
                break;
            }
        }
    }
    ReportLine(lines, "  Parametros GDL: " + std::to_string(count) + "  ([*] = parece fotometrico)");
    int marked = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const API_AddParType& p = params[i];
        const std::string name = FixedName(p.name, API_NameLen);
        const std::string description = FixedUniText(p.uDescname, API_UAddParDescLen);
        const std::string value = ParameterValueText(p);
        // Name, description and value are joined and lowered, so a keyword in any of them marks
        // the parameter.
        const bool photometric = LooksPhotometric(LowerCase(name + " " + description + " " + value));
        marked += photometric ? 1 : 0;
        std::string line = std::string("  ") + (photometric ? "[*] " : "    ") + name + " <" +
                           ParameterTypeName(p.typeID) + "> = " + value;
        if (!description.empty())
            line += "   // " + description;
        ReportLine(lines, line);
    }
    ReportLine(lines, "  Parametros marcados [*]: " + std::to_string(marked));
    ReportPhotometry(lines, memo.params, element);
    HostDisposeElementMemo(&memo);
}

void DiagnoseSelectedLuminaires() {
    const std::vector<API_Element> elements = SelectedElements();
    if (elements.empty()) {
        Log::ReportAlert("Selecione uma ou mais luminarias (Objeto ou Lampada) antes de rodar o diagnostico.");
        return;
    }
    ReportLineList lines;
    ReportLine(lines,
               "=== Diagnostico de luminarias: " + std::to_string(elements.size()) + " elemento(s) selecionado(s) ===");
    for (const API_Element& element : elements) {
        const std::string guid = ToLocalText(APIGuidToString(element.header.guid));
        const API_ElemTypeID type = element.header.typeID;
        // Elements of other types still get a line saying they were ignored.
        if (type != API_ObjectID && type != API_LampID) {
            ReportLine(lines, "- " + guid + ": ignorado (nao e Objeto nem Lampada)");
            continue;
        }
        const API_ObjectType object = ElementFields::GetObject(element);
        ReportLine(lines, "");
        ReportLine(lines, "- " + guid + "  [" + (type == API_ObjectID ? "Objeto" : "Lampada") + "]");
        ReportLine(lines, "  Posicao: x=" + FormatFixed(object.x, 4) + "  y=" + FormatFixed(object.y, 4) +
                              "  elevacao=" + FormatFixed(object.level, 4) +
                              "  angulo=" + FormatFixed(object.angle * 180.0 / std::numbers::pi, 2) + " graus" +
                              "  pavimento=" + std::to_string(element.header.floorInd));
        if (type == API_LampID)
            ReportLine(lines, std::string("  Luz ligada: ") + (object.lightOn ? "sim" : "nao") + "  cor=(" +
                                  FormatFixed(object.lightColor[0], 3) + ", " + FormatFixed(object.lightColor[1], 3) +
                                  ", " + FormatFixed(object.lightColor[2], 3) + ")");
        ReportLibraryPart(lines, object.libInd);
        ReportLightSources(lines, element);
        ReportParameters(lines, element);
    }
    const std::string path = WriteDiagnosticFile(lines, "diagnostico_luminarias.txt");
    // An empty path means the file could not be written, and the session report is shown either
    // way.
    Log::Report(path.empty() ? "Nao foi possivel gravar o arquivo do diagnostico."
                             : "Diagnostico completo gravado em: " + path);
    HostShowSessionReport();
}

} // namespace Kandelor::Diagnostics
