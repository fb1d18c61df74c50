#include "LibraryParts/UgrObserver.hpp"

#include "AddOn/HostReaders.hpp"
#include "AddOn/Log.hpp"
#include "LibraryParts/LibraryFolder.hpp"
#include "LibraryParts/LibraryPartWriter.hpp"
#include "LibraryParts/ParameterLists.hpp"
#include "LibraryParts/PartReplacement.hpp"
#include "LibraryParts/PartTool.hpp"

#include "api/ElementFields.hpp"
#include "api/LibraryParts.hpp"
#include "api/Report.hpp"
#include "api/ToolDefaults.hpp"

#include <cmath>
#include <cstring>

namespace Kandelor::Archicad {

using Photometry::ContractParameter;
using Photometry::ContractParameterType;

void AddContractParameter(std::vector<ContractParameter>& list, const std::string& name, ContractParameterType type,
                          const std::string& description, double value, const std::string& text, bool hidden) {
    ContractParameter parameter;
    parameter.name = name;
    parameter.type = type;
    parameter.description = description;
    parameter.value = value;
    parameter.text = text;
    parameter.hidden = hidden;
    list.push_back(parameter);
}

std::vector<ContractParameter> UgrObserverParameters() {
    std::vector<ContractParameter> list;
    AddContractParameter(list, "kdObserverVersion", ContractParameterType::Integer, "Versao do observador Solvane", 1,
                         "", true);
    AddContractParameter(list, "kdObserverEyeHeight", ContractParameterType::Length,
                         "Altura do olho (sentado 1,20 m, em pe 1,60 m)", 1.2, "", false);
    AddContractParameter(list, "kdObserverName", ContractParameterType::String,
                         "Nome do observador (aparece no resultado)", 0, "Observador", false);
    AddContractParameter(list, "kdObserverShow3D", ContractParameterType::Boolean,
                         "Mostrar o olho e a linha de visao no 3D", 1, "", false);
    return list;
}

bool GuidLess::operator()(const API_Guid& a, const API_Guid& b) const {
    unsigned char x[16], y[16];
    std::memcpy(x, &a.Data1, 4);
    std::memcpy(x + 4, &a.Data2, 2);
    std::memcpy(x + 6, &a.Data3, 2);
    std::memcpy(x + 8, a.Data4.data(), 8);
    std::memcpy(y, &b.Data1, 4);
    std::memcpy(y + 4, &b.Data2, 2);
    std::memcpy(y + 6, &b.Data3, 2);
    std::memcpy(y + 8, b.Data4.data(), 8);
    return std::memcmp(x, y, 16) < 0;
}

void CollectUgrObservers(std::vector<Simulation::UgrObserver>& observers, const std::set<std::int16_t>& storeys,
                         std::set<API_Guid, GuidLess>& guids) {
    observers.clear();
    std::vector<API_Guid> objects;
    if (HostGetElementList(API_ObjectID, &objects) != NoError)
        return;
    for (const API_Guid& guid : objects) {
        API_Element element{};
        element.header.guid = guid;
        if (HostGetElement(&element) != NoError)
            continue;
        if (storeys.count(element.header.floorInd) == 0)
            continue;
        API_ElementMemo memo{};
        if (HostGetElementMemo(guid, &memo, APIMemoMask_AddPars) != NoError) {
            HostDisposeElementMemo(&memo);
            continue;
        }
        if (FindAddParByName(memo.params, "kdObserverVersion") == nullptr) {
            HostDisposeElementMemo(&memo);
            continue;
        }
        guids.insert(guid);
        double eyeHeight = 1.2;
        if (const API_AddParType* height = FindAddParByName(memo.params, "kdObserverEyeHeight"))
            eyeHeight = height->value.real;
        std::string name;
        if (const API_AddParType* text = FindAddParByName(memo.params, "kdObserverName"))
            name = ToUtf8(GS::UniString(std::u16string(text->value.uStr)));
        if (name.empty())
            name = "Observador";
        HostDisposeElementMemo(&memo);

        const API_ObjectType object = ElementFields::GetObject(element);
        Simulation::UgrObserver observer;
        observer.x = object.x;
        observer.y = object.y;
        observer.eyeZ = StoreyElevation(element.header.floorInd) + object.level + eyeHeight;
        const double sign = object.mirrored ? -1.0 : 1.0;
        observer.dirX = sign * std::cos(object.angle);
        observer.dirY = sign * std::sin(object.angle);
        observer.name = name;
        observer.storey = element.header.floorInd;
        observers.push_back(observer);
    }
}

} // namespace Kandelor::Archicad

namespace Kandelor::Commands {
namespace {

const char* const kObserver2D = "! Solvane - observador UGR: olho na origem, olhando ao longo de +X\n"
                                "HOTSPOT2 0, 0\n"
                                "CIRCLE2 0, 0, 0.12\n"
                                "CIRCLE2 0, 0, 0.04\n"
                                "LINE2 0.12, 0, 0.6, 0\n"
                                "LINE2 0.6, 0, 0.5, 0.06\n"
                                "LINE2 0.6, 0, 0.5, -0.06\n"
                                "LINE2 0.1, 0.06, 0.45, 0.26\n"
                                "LINE2 0.1, -0.06, 0.45, -0.26\n";

const char* const kObserver3D = "! Solvane - observador UGR\n"
                                "IF kdObserverShow3D THEN\n"
                                "\tADDZ kdObserverEyeHeight\n"
                                "\tSPHERE 0.04\n"
                                "\tLIN_ 0, 0, 0, 0.5, 0, 0\n"
                                "\tDEL 1\n"
                                "ENDIF\n";

} // namespace

bool FindUgrObserverPart(std::int32_t& index) {
    API_LibPart part{};
    Archicad::CopyToUcsBuffer(Archicad::ToUniString(Archicad::kUgrObserverPartName), part.docu_UName, 256);
    const GSErrCode err = HostSearchLibraryPart(part);
    HostFreeLocation(part.location);
    if (err != NoError || part.index <= 0)
        return false;
    index = part.index;
    return true;
}

GSErrCode CreateUgrObserverPart(std::int32_t& index) {
    Archicad::LibraryPartDefinition definition;
    definition.name = Archicad::ToUniString(Archicad::kUgrObserverPartName);
    definition.description = "Observador para o calculo de UGR do Add-On Solvane: olho na altura kdObserverEyeHeight, "
                             "olhando ao longo do eixo X do objeto (gire o objeto para mirar).";
    definition.a = 0.3;
    definition.b = 0.3;
    definition.zzyzx = 1.2;
    definition.script2D = kObserver2D;
    definition.script3D = kObserver3D;
    definition.parameters = Archicad::UgrObserverParameters();
    return Archicad::CreateLibraryPart(definition, index);
}

GSErrCode ActivateObserverTool(std::int32_t index) {
    return Archicad::ArmToolWithPart(API_ObjectID, index, 0.3, 0.3);
}

void InsertUgrObserver() {
    std::int32_t index = 0;
    bool created = false;
    // The part lives in the add-on's library folder: loaded first, a new project finds the part written for an
    // earlier one instead of writing another copy. A folder that cannot be loaded leaves the search as it was.
    Archicad::EnsureAddOnLibraryLoaded();
    if (!FindUgrObserverPart(index)) {
        const GSErrCode err = CreateUgrObserverPart(index);
        if (err != NoError) {
            Log::AlertApiError("Criar o objeto Observador UGR", err);
            HostShowSessionReport();
            return;
        }
        created = true;
    }
    const GSErrCode err = ActivateObserverTool(index);
    if (err != NoError) {
        Log::AlertApiError("Ativar a ferramenta Objeto com o Observador UGR", err);
        HostShowSessionReport();
        return;
    }
    Log::Report(std::string(created ? "objeto" : "objeto existente") + " \"" +
                Archicad::ToUtf8(Archicad::LibraryPartName(index)) +
                "\" ativo na ferramenta Objeto: clique onde a pessoa fica e gire para onde ela olha (eixo X do "
                "objeto). O proximo \"Calcular iluminacao\" com UGR calcula cada observador sobre uma Zona.");
}

} // namespace Kandelor::Commands
