#include "api/DimensionFields.hpp"

#include "project/FieldIo.hpp"

namespace ElementFields {

namespace {

constexpr const char* kPart = "dimensionPoints";

Host::Value SettingsValue(const API_DimPointSettings& s) {
    Host::Value v = Host::Value::MakeObject();
    v["text"] = s.text.IsObject() ? s.text : Host::Value::MakeObject();
    v["witnessForm"] = s.witnessForm;
    v["witnessValue"] = s.witnessValue;
    return v;
}

API_DimPointSettings SettingsOf(const Host::Value& v) {
    API_DimPointSettings s;
    if (v["text"].IsObject())
        s.text = v["text"];
    s.witnessForm = static_cast<std::int32_t>(v["witnessForm"].AsInt(s.witnessForm));
    s.witnessValue = v["witnessValue"].AsNumber(s.witnessValue);
    return s;
}

template <class Io, class Dimension> void DimensionFields(const Io& io, Dimension& d) {
    io("refX", d.refX);
    io("refY", d.refY);
    io("dirX", d.dirX);
    io("dirY", d.dirY);
    io("nDimPoints", d.nDimPoints);
    io("linPen", d.linPen);
    io("textPen", d.textPen);
    io("staticDim", d.staticDim);
    io("assocElem", d.assocElem);
    io("autoArrange", d.autoArrange);
}

// Without the settings, kept beside them in the same object.
template <class Io, class Point> void PointFields(const Io& io, Point& p) {
    io("baseX", p.baseX);
    io("baseY", p.baseY);
    io("posX", p.posX);
    io("posY", p.posY);
    io("fixedPos", p.fixedPos);
}

Host::Value DefaultText() {
    Host::Value text = Host::Value::MakeObject();
    text["size"] = 2.0;
    text["pen"] = 1;
    text["font"] = 1;
    return text;
}

} // namespace

API_DimensionType GetDimension(const API_Element& e) {
    API_DimensionType d;
    DimensionFields(Host::FieldReader{e.fields}, d);
    return d;
}

void SetDimension(API_Element& e, const API_DimensionType& d) {
    DimensionFields(Host::FieldWriter{e.fields}, d);
}

std::vector<API_DimPoint> GetDimPoints(const API_ElementMemo& memo) {
    std::vector<API_DimPoint> points;
    for (const Host::Value& v : memo.parts[kPart]["points"].AsArray()) {
        API_DimPoint p;
        PointFields(Host::FieldReader{v}, p);
        p.settings = SettingsOf(v);
        points.push_back(p);
    }
    return points;
}

void SetDimPoints(API_ElementMemo& memo, const std::vector<API_DimPoint>& points) {
    Host::Value list = Host::Value::MakeArray();
    for (const API_DimPoint& p : points) {
        Host::Value v = SettingsValue(p.settings);
        PointFields(Host::FieldWriter{v}, p);
        list.Push(std::move(v));
    }
    memo.parts[kPart]["points"] = std::move(list);
}

API_DimPointSettings GetDefaultDimPoint(const API_ElementMemo& memo) {
    return SettingsOf(memo.parts[kPart]["default"]);
}

void CompleteDimensionDefaults(API_Element& element, API_ElementMemo* memo) {
    SetDimension(element, GetDimension(element));
    if (memo == nullptr)
        return;
    Host::Value& part = memo->parts[kPart];
    if (!part["default"].IsObject()) {
        API_DimPointSettings s;
        s.text = DefaultText();
        part["default"] = SettingsValue(s);
    }
}

} // namespace ElementFields
