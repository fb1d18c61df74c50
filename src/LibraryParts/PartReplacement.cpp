#include "LibraryParts/PartReplacement.hpp"

#include "LibraryParts/ParameterLists.hpp"
#include "Photometry/ContractParameter.hpp"

#include "api/Attributes.hpp"
#include "api/ElementFields.hpp"
#include "api/LibraryParts.hpp"

#include <cstring>

namespace Kandelor::Archicad {
namespace {

std::string RecordName(const API_AddParType& record) {
    return std::string(record.name, strnlen(record.name, sizeof(record.name)));
}

bool TakesPlacedValue(const std::string& name, bool copyAllValues) {
    if (copyAllValues)
        return true;
    if (IsContractParameterName(name.c_str()))
        return Photometry::IsCircuitParameter(name);
    return true;
}

} // namespace

void CopyParameterValue(const API_AddParType& from, API_AddParType& to) {
    if (from.typeID != to.typeID || from.typeMod != to.typeMod)
        return;
    if (from.typeMod != API_ParArray) {
        std::memcpy(&to.value, &from.value, sizeof(to.value));
        return;
    }
    if (from.dim1 != to.dim1 || from.dim2 != to.dim2 || from.value.array == nullptr)
        return;
    GSHandle copy = nullptr;
    if (BMHandleToHandle(from.value.array, &copy) != NoError || copy == nullptr)
        return;
    BMKillHandle(&to.value.array);
    to.value.array = copy;
}

GSErrCode ReplaceLuminairePart(const API_Element& element, std::int32_t libraryIndex, API_Guid& newGuid,
                               bool copyAllValues) {
    newGuid = APINULLGuid;
    API_ElementMemo oldMemo{};
    GSErrCode err = HostGetElementMemo(element.header.guid, &oldMemo, APIMemoMask_AddPars);
    if (err != NoError) {
        HostDisposeElementMemo(&oldMemo);
        return err;
    }
    double a = 1.0, b = 1.0;
    API_AddParType** newList = nullptr;
    err = HostGetLibraryPartParams(libraryIndex, &a, &b, &newList);
    if (err != NoError) {
        HostDisposeElementMemo(&oldMemo);
        return err;
    }
    for (std::int64_t i = 0; i < CountAddPars(newList); ++i) {
        API_AddParType& target = *AddParAt(newList, i);
        const std::string name = RecordName(target);
        if (!TakesPlacedValue(name, copyAllValues))
            continue;
        if (const API_AddParType* placed = FindAddParByName(oldMemo.params, name.c_str()))
            CopyParameterValue(*placed, target);
    }
    HostDisposeElementMemo(&oldMemo);

    API_ElementMemo newMemo{};
    newMemo.params = newList;
    API_Element changed = element;
    API_ObjectType object = ElementFields::GetObject(changed);
    object.libInd = libraryIndex;
    ElementFields::SetObject(changed, object);

    if (element.header.typeID == API_LampID) {
        err = HostChangeElement(changed, {"libInd"}, &newMemo, APIMemoMask_AddPars);
        if (err == NoError)
            newGuid = element.header.guid;
    } else {
        changed.header.typeID = API_LampID;
        changed.header.guid = APINULLGuid;
        err = HostCreateElement(&changed, &newMemo);
        if (err == NoError) {
            err = HostDeleteElements({element.header.guid});
            if (err == NoError) {
                newGuid = changed.header.guid;
            } else {
                // The old element stays: take the new one back so the project never holds both.
                HostDeleteElements({changed.header.guid});
            }
        }
    }
    HostDisposeAddPars(&newMemo.params);
    return err;
}

GS::UniString LibraryPartName(std::int32_t libraryIndex) {
    API_LibPart part{};
    part.index = libraryIndex;
    if (HostGetLibraryPart(part) != NoError)
        return GS::UniString(u"?");
    HostFreeLocation(part.location);
    std::size_t length = 0;
    while (length < 256 && part.docu_UName[length] != 0)
        ++length;
    return GS::UniString(std::u16string(part.docu_UName, length));
}

std::int32_t SolidFillIndex() {
    constexpr std::int64_t kSolidFill = 2;
    std::vector<API_Attribute> fills;
    if (HostGetAttributesByType(API_FilltypeID, &fills) != NoError)
        return 0;
    for (const API_Attribute& fill : fills)
        if (fill.fields["subType"].AsInt() == kSolidFill)
            return fill.header.index;
    return 0;
}

} // namespace Kandelor::Archicad
