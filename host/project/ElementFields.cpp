#include "api/ElementFields.hpp"

namespace ElementFields {

API_ObjectType GetObject(const API_Element& element) {
    const Host::Value& f = element.fields;
    API_ObjectType o;
    o.libInd = std::int32_t(f["libInd"].AsInt());
    o.x = f["x"].AsNumber();
    o.y = f["y"].AsNumber();
    o.level = f["level"].AsNumber();
    o.angle = f["angle"].AsNumber();
    o.mirrored = f["mirrored"].AsBool();
    o.a = f["a"].AsNumber(1.0);
    o.b = f["b"].AsNumber(1.0);
    o.lightOn = f["lightOn"].AsBool();
    for (std::size_t i = 0; i < 3; ++i)
        o.lightColor[i] = f["lightColor"].At(i).AsNumber(1.0);
    return o;
}

void SetObject(API_Element& element, const API_ObjectType& o) {
    Host::Value& f = element.fields;
    f["libInd"] = o.libInd;
    f["x"] = o.x;
    f["y"] = o.y;
    f["level"] = o.level;
    f["angle"] = o.angle;
    f["mirrored"] = o.mirrored;
    f["a"] = o.a;
    f["b"] = o.b;
    if (element.header.typeID == API_LampID) {
        f["lightOn"] = o.lightOn;
        f["lightColor"] = Host::Value::Array{o.lightColor[0], o.lightColor[1], o.lightColor[2]};
    }
}

API_ZoneType GetZone(const API_Element& element) {
    const Host::Value& f = element.fields;
    return {f["name"].AsString(), f["number"].AsString(), f["baseOffset"].AsNumber(), f["height"].AsNumber()};
}

void SetZone(API_Element& element, const API_ZoneType& zone) {
    Host::Value& f = element.fields;
    f["name"] = zone.name;
    f["number"] = zone.number;
    f["baseOffset"] = zone.baseOffset;
    f["height"] = zone.height;
}

API_SectElemType GetSectElem(const API_Element& element) {
    API_SectElemType s;
    s.parentGuid = GS::ParseGuid(element.fields["parentGuid"].AsString()).value_or(API_Guid{});
    s.parentType = API_ElemTypeID(element.fields["parentType"].AsInt());
    return s;
}

} // namespace ElementFields
