// The photometry section of the luminaire report: the contract read back the way the calculation reads it, and the
// direction the 3D model's light really takes compared with what the orientation model predicts.

#include "Diagnostics/LuminaireReport.hpp"

#include "AddOn/TextFormat.hpp"
#include "LibraryParts/ParameterLists.hpp"
#include "Photometry/ContractReader.hpp"
#include "Photometry/Orientation.hpp"

#include "api/ElementFields.hpp"
#include "api/Model3D.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Kandelor::Diagnostics {

namespace {

using Commands::FormatFixed;
// Multiplies radians into degrees; for example acos(0) = π/2 becomes 90.
constexpr double kDegrees = 180.0 / std::numbers::pi;

} // namespace

// The host's parameter handle is turned into contract parameters first. A part counts as carrying
// the contract only when kdContractVersion is among them, so any other luminaire adds no lines at
// all. The orientation check comes last and reuses the settings read here.
void ReportPhotometry(ReportLineList& lines, API_AddParType** handle, const API_Element& element) {
    const std::vector<Photometry::ContractParameter> parameters = Archicad::FromAddPars(handle);
    if (Photometry::FindContractParameter(parameters, "kdContractVersion") == nullptr)
        return;
    ReportLine(lines, "  === Luminaria Solvane: fotometria lida dos parametros ===");
    // Each array's declared rows × columns is reported next to the count it really holds. That
    // count is taken from the texts for a string array and from the numeric values otherwise. An
    // array that is absent is skipped without a line.
    for (const char* name : {"kdVerticalAngles", "kdHorizontalAngles", "kdCandela", "kdIesKeywords"}) {
        const Photometry::ContractParameter* p = Photometry::FindContractParameter(parameters, name);
        if (p == nullptr)
            continue;
        const std::size_t n =
            p->type == Photometry::ContractParameterType::StringArray ? p->texts.size() : p->values.size();
        ReportLine(lines, std::string("    ") + name + ": dim " + std::to_string(p->rows) + " x " +
                              std::to_string(p->columns) + ", " + std::to_string(n) + " valores");
    }
    Photometry::IesPhotometry photometry;
    // Reading fills `photometry` the same way the calculation does. On failure only the error is
    // reported, and neither the settings nor the orientation check follow.
    const Photometry::ContractReadResult read = Photometry::ReadContractParameters(parameters, photometry);
    if (!read.ok) {
        ReportLine(lines, "    IES NAO reconstruido: " + read.error);
        return;
    }
    const Photometry::LuminaireSettings settings = Photometry::ReadLuminaireSettings(parameters);
    // The flux stored in the part is shown beside the flux recomputed from the reconstructed
    // table, so the two can be compared. When kdLuminousFlux is absent, "-" is shown instead.
    const Photometry::ContractParameter* storedFlux = Photometry::FindContractParameter(parameters, "kdLuminousFlux");
    ReportLine(lines, "    IES reconstruido: " + std::to_string(photometry.verticalAngles.size()) + " x " +
                          std::to_string(photometry.horizontalAngles.size()) + " angulos, fluxo " +
                          FormatFixed(Photometry::TotalLuminousFlux(photometry), 1) + " lm (gravado: " +
                          (storedFlux ? FormatFixed(storedFlux->value, 1) : std::string("-")) + " lm)");
    ReportLine(lines, "    Fabricante: " + Photometry::KeywordValue(photometry, "MANUFAC") +
                          "   Catalogo: " + Photometry::KeywordValue(photometry, "LUMCAT"));
    ReportLine(lines, "    Centro: (" + FormatFixed(settings.centerX, 3) + ", " + FormatFixed(settings.centerY, 3) +
                          ", " + FormatFixed(settings.centerZ, 3) +
                          ")   Rotacao C0: " + FormatFixed(settings.c0Rotation, 2) +
                          " graus   Fator de manutencao: " + FormatFixed(settings.maintenanceFactor, 2));
    ReportLine(lines, "    Inclinacao: " + FormatFixed(settings.tiltAngle, 2) + " graus na direcao " +
                          FormatFixed(settings.tiltDirection, 2) +
                          " graus   Versao do contrato: " + std::to_string(read.contractVersion));
    CheckBeamOrientation(lines, settings, element);
}

// Reads only the first light source of the element's 3D model and compares its direction with the
// C0 direction the orientation matrix predicts. Both predicted vectors are first carried into
// project axes by the object's mirroring and rotation. The beam axis is then reported as a plan
// angle and a depression below the horizon.
void CheckBeamOrientation(ReportLineList& lines, const Photometry::LuminaireSettings& settings,
                          const API_Element& element) {
    API_ElemInfo3D info;
    // `flight` < 1 or `llight` < `flight` means the 3D model holds no light component range. For
    // example, `flight` = 0 when the light is switched off.
    if (HostGetElement3DInfo(element.header.guid, &info) != NoError || info.flight < 1 || info.llight < info.flight) {
        ReportLine(lines, "    Orientacao: sem fonte de luz no modelo 3D (luz desligada?) - nao da para conferir.");
        return;
    }
    API_Component3D component;
    component.typeID = API_LghtID;
    component.index = info.flight;
    if (HostGet3DComponent(&component) != NoError) {
        ReportLine(lines, "    Orientacao: fonte de luz nao pode ser lida.");
        return;
    }
    const Photometry::Matrix3 m = Photometry::OrientationMatrix(settings);
    // Local +X is the C0 direction and local −Z is the downward beam axis, both turned by the
    // luminaire's own tilt and rotation.
    Photometry::Vector3 e = Photometry::MultiplyMatrixVector(m, {1.0, 0.0, 0.0});
    Photometry::Vector3 a = Photometry::MultiplyMatrixVector(m, {0.0, 0.0, -1.0});
    const API_ObjectType object = ElementFields::GetObject(element);
    const double c = std::cos(object.angle), s = std::sin(object.angle);
    // Mirroring flips x in the object's frame before the placement rotation about Z; z is left as
    // it is. The rotation is counter-clockwise: an angle of π/2 takes (1, 0) to (0, 1).
    for (Photometry::Vector3* v : {&e, &a}) {
        if (object.mirrored)
            v->x = -v->x;
        const double x = v->x, y = v->y;
        v->x = c * x - s * y;
        v->y = s * x + c * y;
    }
    const auto& d = component.light.direction;
    // `!(length > 0.0)` also rejects a NaN length, not only zero.
    const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (!(length > 0.0)) {
        ReportLine(lines, "    Orientacao: a fonte de luz nao informa direcao.");
        return;
    }
    // Clamping keeps acos inside its domain when rounding pushes the cosine just past ±1, for
    // example 1.0000000002, which would otherwise give NaN.
    const double cosine = std::clamp((d[0] * e.x + d[1] * e.y + d[2] * e.z) / length, -1.0, 1.0);
    const double difference = std::acos(cosine) * kDegrees;
    ReportLine(lines,
               "    Orientacao do C0 no modelo 3D: " + FormatTriple(d[0] / length, d[1] / length, d[2] / length) +
                   "   esperado pela previa: " + FormatTriple(e.x, e.y, e.z));
    // A difference of 1 degree or more counts as divergence.
    if (difference >= 1.0)
        ReportLine(lines, "    Orientacao: DIVERGE em " + FormatFixed(difference, 1) +
                              " graus - o GDL e a previa discordam; mande este texto.");
    else
        ReportLine(lines, "    Orientacao: OK - o GDL girou a luz como a previa mostra (diferenca " +
                              FormatFixed(difference, 2) + " graus).");
    // With no horizontal part the axis has no defined azimuth, so it is reported as straight down.
    const double horizontal = std::hypot(a.x, a.y);
    if (horizontal < 1e-6) {
        ReportLine(lines, "    Facho: aponta direto para baixo.");
        return;
    }
    // atan2 gives −180 to 180; adding 360 maps −90 to 270. The depression is positive when the
    // axis points down: for a = (1, 0, −1) it is 45 degrees.
    double plan = std::atan2(a.y, a.x) * kDegrees;
    if (plan < 0.0)
        plan += 360.0;
    ReportLine(lines, "    Facho: aponta para " + FormatFixed(plan, 1) +
                          " graus em planta (0 = eixo X do projeto, anti-horario), " +
                          FormatFixed(std::atan2(-a.z, horizontal) * kDegrees, 1) + " graus abaixo do horizonte.");
}

} // namespace Kandelor::Diagnostics
