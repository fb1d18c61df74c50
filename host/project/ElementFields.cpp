#include "api/ElementFields.hpp"

#include "project/FieldIo.hpp"

namespace ElementFields {

namespace {

// Without the lamps' own fields.
template <class Io, class Object> void ObjectFields(const Io& io, Object& o) {
    io("libInd", o.libInd);
    io("x", o.x);
    io("y", o.y);
    io("level", o.level);
    io("angle", o.angle);
    io("mirrored", o.mirrored);
    io("a", o.a);
    io("b", o.b);
}

template <class Io, class Zone> void ZoneFields(const Io& io, Zone& z) {
    io("name", z.name);
    io("number", z.number);
    io("baseOffset", z.baseOffset);
    io("height", z.height);
}

} // namespace

API_ObjectType GetObject(const API_Element& element) {
    const Host::Value& f = element.fields;
    API_ObjectType o;
    ObjectFields(Host::FieldReader{f}, o);
    o.lightOn = f["lightOn"].AsBool();
    for (std::size_t i = 0; i < 3; ++i)
        o.lightColor[i] = f["lightColor"].At(i).AsNumber(1.0);
    return o;
}

void SetObject(API_Element& element, const API_ObjectType& o) {
    Host::Value& f = element.fields;
    ObjectFields(Host::FieldWriter{f}, o);
    if (element.header.typeID == API_LampID) {
        f["lightOn"] = o.lightOn;
        f["lightColor"] = Host::Value::Array{o.lightColor[0], o.lightColor[1], o.lightColor[2]};
    }
}

API_ZoneType GetZone(const API_Element& element) {
    API_ZoneType zone;
    ZoneFields(Host::FieldReader{element.fields}, zone);
    return zone;
}

void SetZone(API_Element& element, const API_ZoneType& zone) {
    ZoneFields(Host::FieldWriter{element.fields}, zone);
}

API_SectElemType GetSectElem(const API_Element& element) {
    API_SectElemType s;
    s.parentGuid = GS::ParseGuid(element.fields["parentGuid"].AsString()).value_or(API_Guid{});
    s.parentType = API_ElemTypeID(element.fields["parentType"].AsInt());
    return s;
}

} // namespace ElementFields
