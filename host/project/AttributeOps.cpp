#include "api/Attributes.hpp"
#include "project/Project.hpp"

#include <algorithm>
#include <charconv>
#include <filesystem>

using namespace Host;

namespace {

AttributeRecord* Find(API_AttrTypeID type, API_AttributeIndex index) {
    for (auto& a : TheProject().model.attributes)
        if (a.type == type && a.index == index)
            return &a;
    return nullptr;
}

API_Attribute ToApi(const AttributeRecord& r) {
    API_Attribute a;
    a.header.typeID = r.type;
    a.header.index = r.index;
    a.header.flags = std::int32_t(r.fields["flags"].AsInt());
    a.header.name = r.name;
    a.fields = r.fields.IsObject() ? r.fields : Value::MakeObject();
    a.fields.Erase("flags");
    return a;
}

Value FieldsOf(const API_Attribute& a) {
    Value fields = a.fields.IsObject() ? a.fields : Value::MakeObject();
    fields.Erase("textureMissing"); // the host's own mark, not the add-on's to set
    fields["flags"] = a.header.flags;
    return fields;
}

Value DefsToValue(const API_AttributeDefs& d) {
    Value v = Value::MakeObject();
    if (!d.ltypeItems.empty()) {
        Value items = Value::MakeArray();
        for (const auto& i : d.ltypeItems)
            items.Push(Value::Array{i.dash, i.gap});
        v["ltypeItems"] = std::move(items);
    }
    if (d.layerStats) {
        Value table = Value::MakeObject();
        for (const auto& [index, stat] : *d.layerStats)
            table[std::to_string(index)] = Value::Array{int(stat.lFlags), stat.conClassId};
        v["layerStats"] = std::move(table);
        v["layerCount"] = d.layerCount;
    }
    if (!d.pens.empty()) {
        Value pens = Value::MakeArray();
        for (const auto& p : d.pens)
            pens.Push(Value::Array{int(p.index), p.r, p.g, p.b});
        v["pens"] = std::move(pens);
    }
    return v;
}

API_AttributeDefs DefsFromValue(const Value& v) {
    API_AttributeDefs d;
    for (const auto& i : v["ltypeItems"].AsArray())
        d.ltypeItems.push_back({i.At(0).AsNumber(), i.At(1).AsNumber()});
    if (v.Has("layerStats")) {
        d.layerStats.emplace();
        for (const auto& [key, stat] : v["layerStats"].AsObject()) {
            API_AttributeIndex index = 0;
            std::from_chars(key.data(), key.data() + key.size(), index);
            (*d.layerStats)[index] = {std::int16_t(stat.At(0).AsInt()), std::int32_t(stat.At(1).AsInt())};
        }
        d.layerCount = std::int32_t(v["layerCount"].AsInt());
    }
    for (const auto& p : v["pens"].AsArray())
        d.pens.push_back({std::int16_t(p.At(0).AsInt()), p.At(1).AsNumber(), p.At(2).AsNumber(), p.At(3).AsNumber()});
    return d;
}

bool NameUsable(API_AttrTypeID type, const std::string& name, API_AttributeIndex self) {
    if (name.empty() || name.size() > APIAttrNameMaxBytes)
        return false;
    for (const auto& a : TheProject().model.attributes)
        if (a.type == type && a.index != self && a.name == name)
            return false;
    return true;
}

} // namespace

GSErrCode HostSearchAttribute(API_AttributeHeader* header) {
    if (SwitchedOff("HostSearchAttribute"))
        return APIERR_NOTOFFERED;
    if (header == nullptr)
        return APIERR_BADPARS;
    for (const auto& a : TheProject().model.attributes)
        if (a.type == header->typeID && a.name == header->name) {
            header->index = a.index;
            header->flags = std::int32_t(a.fields["flags"].AsInt());
            return NoError;
        }
    return APIERR_BADINDEX;
}

GSErrCode HostGetAttribute(API_Attribute* attribute) {
    if (SwitchedOff("HostGetAttribute"))
        return APIERR_NOTOFFERED;
    if (attribute == nullptr)
        return APIERR_BADPARS;
    const AttributeRecord* r = Find(attribute->header.typeID, attribute->header.index);
    if (r == nullptr)
        return APIERR_BADINDEX;
    *attribute = ToApi(*r);
    if (r->type == API_MaterialID && r->fields["texture"].IsObject()) {
        // The host marks a texture whose picture file it cannot find.
        std::error_code ec;
        const std::string file = r->fields["texture"]["file"].AsString();
        attribute->fields["textureMissing"] = file.empty() || !std::filesystem::exists(file, ec);
    }
    return NoError;
}

GSErrCode HostCreateAttribute(API_Attribute* attribute, const API_AttributeDefs* defs) {
    if (SwitchedOff("HostCreateAttribute"))
        return APIERR_NOTOFFERED;
    if (attribute == nullptr || attribute->header.typeID <= 0)
        return APIERR_BADPARS;
    Session& session = TheSession();
    if (!session.insideStep)
        return APIERR_NEEDSUNDOSCOPE;
    if (!NameUsable(attribute->header.typeID, attribute->header.name, APIInvalidAttributeIndex))
        return APIERR_BADPARS;
    AttributeRecord r;
    r.type = attribute->header.typeID;
    for (const auto& a : session.project.model.attributes)
        if (a.type == r.type)
            r.index = std::max(r.index, a.index);
    std::int32_t& highest = session.project.model.highestAttributeIndex[r.type];
    r.index = std::max(r.index, highest) + 1;
    highest = r.index;
    r.name = attribute->header.name;
    r.fields = FieldsOf(*attribute);
    if (defs != nullptr)
        r.defs = DefsToValue(*defs);
    session.project.model.attributes.push_back(r);
    attribute->header.index = r.index;
    NoteProjectChange();
    return NoError;
}

GSErrCode HostModifyAttribute(API_Attribute* attribute, const API_AttributeDefs* defs) {
    if (SwitchedOff("HostModifyAttribute"))
        return APIERR_NOTOFFERED;
    if (attribute == nullptr)
        return APIERR_BADPARS;
    if (!TheSession().insideStep)
        return APIERR_NEEDSUNDOSCOPE;
    AttributeRecord* r = Find(attribute->header.typeID, attribute->header.index);
    if (r == nullptr)
        return APIERR_BADINDEX;
    if (!NameUsable(r->type, attribute->header.name, r->index))
        return APIERR_BADPARS;
    r->name = attribute->header.name;
    r->fields = FieldsOf(*attribute);
    if (defs != nullptr)
        r->defs = DefsToValue(*defs);
    NoteProjectChange();
    return NoError;
}

GSErrCode HostGetAttributesByType(API_AttrTypeID type, std::vector<API_Attribute>* attributes) {
    if (SwitchedOff("HostGetAttributesByType"))
        return APIERR_NOTOFFERED;
    if (attributes == nullptr)
        return APIERR_BADPARS;
    attributes->clear();
    std::vector<const AttributeRecord*> found;
    for (const auto& a : TheProject().model.attributes)
        if (a.type == type)
            found.push_back(&a);
    std::sort(found.begin(), found.end(), [](auto* a, auto* b) { return a->index < b->index; });
    for (const auto* a : found)
        attributes->push_back(ToApi(*a));
    return NoError;
}

GSErrCode HostGetAttributeDefsExt(API_AttrTypeID type, API_AttributeIndex index, API_AttributeDefs* defs) {
    if (SwitchedOff("HostGetAttributeDefsExt"))
        return APIERR_NOTOFFERED;
    if (defs == nullptr)
        return APIERR_BADPARS;
    const AttributeRecord* r = Find(type, index);
    if (r == nullptr)
        return APIERR_BADINDEX;
    *defs = DefsFromValue(r->defs);
    return NoError;
}

GSErrCode HostDisposeAttributeDefs(API_AttributeDefs* defs) {
    if (defs == nullptr)
        return APIERR_BADPARS;
    *defs = API_AttributeDefs{};
    return NoError;
}
