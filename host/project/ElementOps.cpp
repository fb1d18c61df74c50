#include "api/Elements.hpp"
#include "project/MemoCodecs.hpp"
#include "project/Project.hpp"

#include <algorithm>
#include <map>
#include <set>

namespace Host {
namespace {

// Writes are refused on locked or hidden layers and on elements that are not the user's to change.
GSErrCode CheckWritable(API_AttributeIndex layer, const ElementRecord* element) {
    if (element && (element->hotlinked || element->reservedByOther))
        return APIERR_NOTMINE;
    if (layer > 0) {
        const AttributeRecord* a = FindAttribute(1, layer);
        if (a == nullptr)
            return APIERR_BADINDEX;
        std::int64_t flags = a->fields["flags"].AsInt();
        if (flags & (LayerFlagHidden | LayerFlagLocked))
            return APIERR_READONLY;
    }
    return NoError;
}

bool StoreyExists(std::int16_t index) {
    return TheProject().storeys.empty() || FindStorey(index) != nullptr;
}

} // namespace
} // namespace Host

using namespace Host;

GSErrCode HostGetElement(API_Element* element) {
    if (SwitchedOff("HostGetElement"))
        return APIERR_NOTOFFERED;
    if (element == nullptr)
        return APIERR_BADPARS;
    const ElementRecord* record = FindElement(element->header.guid);
    if (record == nullptr)
        return APIERR_BADID;
    element->header = record->head;
    element->fields = record->fields;
    return NoError;
}

GSErrCode HostGetElementHeader(API_ElemHead* header) {
    if (SwitchedOff("HostGetElementHeader"))
        return APIERR_NOTOFFERED;
    if (header == nullptr)
        return APIERR_BADPARS;
    const ElementRecord* record = FindElement(header->guid);
    if (record == nullptr)
        return APIERR_BADID;
    *header = record->head;
    return NoError;
}

GSErrCode HostGetElementMemo(const API_Guid& guid, API_ElementMemo* memo, API_MemoMask mask) {
    if (SwitchedOff("HostGetElementMemo"))
        return APIERR_NOTOFFERED;
    if (memo == nullptr)
        return APIERR_BADPARS;
    const ElementRecord* record = FindElement(guid);
    if (record == nullptr)
        return APIERR_BADID;
    *memo = API_ElementMemo{};
    GSErrCode err = LoadMemo(record->memo, mask, *memo);
    if (err != NoError)
        HostDisposeElementMemo(memo);
    return err;
}

GSErrCode HostCreateElement(API_Element* element, const API_ElementMemo* memo) {
    if (SwitchedOff("HostCreateElement"))
        return APIERR_NOTOFFERED;
    if (element == nullptr || element->header.typeID <= 0)
        return APIERR_BADPARS;
    Session& session = TheSession();
    if (!session.insideStep)
        return APIERR_NEEDSUNDOSCOPE;
    if (!StoreyExists(element->header.floorInd))
        return APIERR_BADINDEX;
    if (GSErrCode err = CheckWritable(element->header.layer, nullptr); err != NoError)
        return err;
    ElementRecord record;
    record.head = element->header;
    do
        record.head.guid = GS::NewGuid();
    while (FindElement(record.head.guid) != nullptr);
    record.database = CurrentDatabase();
    record.fields = element->fields.IsNull() ? Value::MakeObject() : element->fields;
    if (memo != nullptr)
        if (GSErrCode err = StoreMemo(*memo, APIMemoMask_All, record.memo); err != NoError)
            return err;
    UndoableState& model = session.project.model;
    record.serial = model.nextSerial++;
    element->header.guid = record.head.guid;
    NoteElementChange(record.head.guid);
    model.elements.emplace(record.head.guid, std::move(record));
    NoteProjectChange();
    return NoError;
}

GSErrCode HostChangeElement(const API_Element& element, const std::vector<std::string>& fieldMask,
                            const API_ElementMemo* memo, API_MemoMask memoMask) {
    if (SwitchedOff("HostChangeElement"))
        return APIERR_NOTOFFERED;
    Session& session = TheSession();
    if (!session.insideStep)
        return APIERR_NEEDSUNDOSCOPE;
    ElementRecord* record = FindElement(element.header.guid);
    if (record == nullptr)
        return APIERR_BADID;
    if (element.header.typeID != record->head.typeID)
        return APIERR_BADPARS;
    if (GSErrCode err = CheckWritable(record->head.layer, record); err != NoError)
        return err;
    ElementRecord changed = *record;
    if (fieldMask.empty()) {
        changed.fields = element.fields;
    } else {
        for (const auto& name : fieldMask) {
            if (element.fields.Has(name))
                changed.fields[name] = element.fields[name];
            else
                changed.fields.Erase(name);
        }
    }
    if (memo != nullptr && memoMask != 0)
        if (GSErrCode err = StoreMemo(*memo, memoMask, changed.memo); err != NoError)
            return err;
    NoteElementChange(record->head.guid);
    *record = std::move(changed);
    NoteProjectChange();
    return NoError;
}

GSErrCode HostDeleteElements(const std::vector<API_Guid>& guids) {
    if (SwitchedOff("HostDeleteElements"))
        return APIERR_NOTOFFERED;
    Session& session = TheSession();
    if (!session.insideStep)
        return APIERR_NEEDSUNDOSCOPE;
    for (const auto& guid : guids) {
        const ElementRecord* record = FindElement(guid);
        if (record == nullptr)
            return APIERR_BADID;
        if (GSErrCode err = CheckWritable(record->head.layer, record); err != NoError)
            return err;
    }
    for (const auto& guid : guids) {
        NoteElementChange(guid);
        session.project.model.elements.erase(guid);
    }
    NoteProjectChange();
    return NoError;
}

GSErrCode HostGetElementTypeName(API_ElemTypeID type, GS::UniString* name) {
    if (SwitchedOff("HostGetElementTypeName"))
        return APIERR_NOTOFFERED;
    static const std::map<API_ElemTypeID, const char*> names = {
        {API_WallID, "Parede"},
        {API_ColumnID, "Pilar"},
        {API_BeamID, "Viga"},
        {API_WindowID, "Janela"},
        {API_DoorID, "Porta"},
        {API_ObjectID, "Objeto"},
        {API_LampID, "Iluminação"},
        {API_SlabID, "Laje"},
        {API_RoofID, "Cobertura"},
        {API_MeshID, "Malha"},
        {API_DimensionID, "Cota"},
        {API_TextID, "Texto"},
        {API_ZoneID, "Zona"},
        {API_HatchID, "Preenchimento"},
        {API_LineID, "Linha"},
        {API_PolyLineID, "Polilinha"},
        {API_ArcID, "Arco"},
        {API_CircleID, "Círculo"},
        {API_SplineID, "Spline"},
        {API_SectElemID, "Elemento de corte"},
        {API_CurtainWallID, "Fachada cortina"},
        {API_ShellID, "Casca"},
        {API_SkylightID, "Claraboia"},
        {API_MorphID, "Morph"},
        {API_StairID, "Escada"},
        {API_RailingID, "Guarda-corpo"},
    };
    if (name == nullptr)
        return APIERR_BADPARS;
    auto it = names.find(type);
    if (it == names.end())
        return APIERR_BADINDEX;
    *name = GS::UniString(it->second, GS::CC_UTF8);
    return NoError;
}
