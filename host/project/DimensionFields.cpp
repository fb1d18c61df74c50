#include "api/DimensionFields.hpp"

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

Host::Value DefaultText() {
    Host::Value text = Host::Value::MakeObject();
    text["size"] = 2.0;
    text["pen"] = 1;
    text["font"] = 1;
    return text;
}

} // namespace

API_DimensionType GetDimension(const API_Element& e) {
    const Host::Value& f = e.fields;
    API_DimensionType d;
    d.refX = f["refX"].AsNumber(d.refX);
    d.refY = f["refY"].AsNumber(d.refY);
    d.dirX = f["dirX"].AsNumber(d.dirX);
    d.dirY = f["dirY"].AsNumber(d.dirY);
    d.nDimPoints = static_cast<std::int32_t>(f["nDimPoints"].AsInt(d.nDimPoints));
    d.linPen = static_cast<std::int16_t>(f["linPen"].AsInt(d.linPen));
    d.textPen = static_cast<std::int16_t>(f["textPen"].AsInt(d.textPen));
    d.staticDim = f["staticDim"].AsBool(d.staticDim);
    d.assocElem = f["assocElem"].AsString(d.assocElem);
    d.autoArrange = f["autoArrange"].AsBool(d.autoArrange);
    return d;
}

void SetDimension(API_Element& e, const API_DimensionType& d) {
    Host::Value& f = e.fields;
    f["refX"] = d.refX;
    f["refY"] = d.refY;
    f["dirX"] = d.dirX;
    f["dirY"] = d.dirY;
    f["nDimPoints"] = d.nDimPoints;
    f["linPen"] = static_cast<int>(d.linPen);
    f["textPen"] = static_cast<int>(d.textPen);
    f["staticDim"] = d.staticDim;
    f["assocElem"] = d.assocElem;
    f["autoArrange"] = d.autoArrange;
}

std::vector<API_DimPoint> GetDimPoints(const API_ElementMemo& memo) {
    std::vector<API_DimPoint> points;
    for (const Host::Value& v : memo.parts[kPart]["points"].AsArray()) {
        API_DimPoint p;
        p.baseX = v["baseX"].AsNumber();
        p.baseY = v["baseY"].AsNumber();
        p.posX = v["posX"].AsNumber();
        p.posY = v["posY"].AsNumber();
        p.settings = SettingsOf(v);
        p.fixedPos = v["fixedPos"].AsBool();
        points.push_back(p);
    }
    return points;
}

void SetDimPoints(API_ElementMemo& memo, const std::vector<API_DimPoint>& points) {
    Host::Value list = Host::Value::MakeArray();
    for (const API_DimPoint& p : points) {
        Host::Value v = SettingsValue(p.settings);
        v["baseX"] = p.baseX;
        v["baseY"] = p.baseY;
        v["posX"] = p.posX;
        v["posY"] = p.posY;
        v["fixedPos"] = p.fixedPos;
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
