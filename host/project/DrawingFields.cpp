#include "api/DrawingFields.hpp"

#include "api/GSUniString.hpp"

namespace {

using Host::Value;

std::array<double, 3> ReadRgb(const Value& v) {
    return {v.At(0).AsNumber(), v.At(1).AsNumber(), v.At(2).AsNumber()};
}

} // namespace

GSErrCode HostDisposeParagraphs(API_ElementMemo* memo) {
    if (memo == nullptr)
        return APIERR_BADPARS;
    memo->parts.Erase("paragraphs");
    return NoError;
}

namespace ElementFields {

API_TextType GetText(const API_Element& element) {
    const Value& f = element.fields;
    API_TextType t;
    t.x = f["x"].AsNumber();
    t.y = f["y"].AsNumber();
    t.anchor = std::int32_t(f["anchor"].AsInt(t.anchor));
    t.just = std::int32_t(f["just"].AsInt());
    t.size = f["size"].AsNumber(t.size);
    t.pen = std::int16_t(f["pen"].AsInt(t.pen));
    t.font = std::int32_t(f["font"].AsInt(t.font));
    t.bold = f["bold"].AsBool();
    t.angle = f["angle"].AsNumber();
    t.width = f["width"].AsNumber();
    t.height = f["height"].AsNumber();
    t.breakable = f["breakable"].AsBool();
    t.multiStyle = f["multiStyle"].AsBool();
    t.drawingOrder = std::int32_t(f["drawingOrder"].AsInt());
    return t;
}

void SetText(API_Element& element, const API_TextType& t) {
    Value& f = element.fields;
    f["x"] = t.x;
    f["y"] = t.y;
    f["anchor"] = t.anchor;
    f["just"] = t.just;
    f["size"] = t.size;
    f["pen"] = int(t.pen);
    f["font"] = t.font;
    f["bold"] = t.bold;
    f["angle"] = t.angle;
    f["width"] = t.width;
    f["height"] = t.height;
    f["breakable"] = t.breakable;
    f["multiStyle"] = t.multiStyle;
    f["drawingOrder"] = t.drawingOrder;
}

API_HatchType GetHatch(const API_Element& element) {
    const Value& f = element.fields;
    API_HatchType h;
    h.fillInd = API_AttributeIndex(f["fillInd"].AsInt());
    h.fillPen = std::int16_t(f["fillPen"].AsInt(h.fillPen));
    h.bkgPen = std::int16_t(f["bkgPen"].AsInt());
    h.useRgb = f["useRgb"].AsBool();
    h.rgb = ReadRgb(f["rgb"]);
    h.contourPen = std::int16_t(f["contourPen"].AsInt(h.contourPen));
    h.showContour = f["showContour"].AsBool();
    h.displayMode = std::int32_t(f["displayMode"].AsInt());
    h.drawingOrder = std::int32_t(f["drawingOrder"].AsInt());
    return h;
}

void SetHatch(API_Element& element, const API_HatchType& h) {
    Value& f = element.fields;
    f["fillInd"] = h.fillInd;
    f["fillPen"] = int(h.fillPen);
    f["bkgPen"] = int(h.bkgPen);
    f["useRgb"] = h.useRgb;
    f["rgb"] = Value::Array{h.rgb[0], h.rgb[1], h.rgb[2]};
    f["contourPen"] = int(h.contourPen);
    f["showContour"] = h.showContour;
    f["displayMode"] = h.displayMode;
    f["drawingOrder"] = h.drawingOrder;
}

API_LineType GetLine(const API_Element& element) {
    const Value& f = element.fields;
    API_LineType l;
    l.begX = f["begX"].AsNumber();
    l.begY = f["begY"].AsNumber();
    l.endX = f["endX"].AsNumber();
    l.endY = f["endY"].AsNumber();
    l.pen = std::int16_t(f["pen"].AsInt(l.pen));
    l.ltypeInd = API_AttributeIndex(f["ltypeInd"].AsInt());
    l.drawingOrder = std::int32_t(f["drawingOrder"].AsInt());
    return l;
}

void SetLine(API_Element& element, const API_LineType& l) {
    Value& f = element.fields;
    f["begX"] = l.begX;
    f["begY"] = l.begY;
    f["endX"] = l.endX;
    f["endY"] = l.endY;
    f["pen"] = int(l.pen);
    f["ltypeInd"] = l.ltypeInd;
    f["drawingOrder"] = l.drawingOrder;
}

API_PolyLineType GetPolyLine(const API_Element& element) {
    const Value& f = element.fields;
    API_PolyLineType p;
    p.pen = std::int16_t(f["pen"].AsInt(p.pen));
    p.ltypeInd = API_AttributeIndex(f["ltypeInd"].AsInt());
    p.drawingOrder = std::int32_t(f["drawingOrder"].AsInt());
    return p;
}

void SetPolyLine(API_Element& element, const API_PolyLineType& p) {
    Value& f = element.fields;
    f["pen"] = int(p.pen);
    f["ltypeInd"] = p.ltypeInd;
    f["drawingOrder"] = p.drawingOrder;
}

API_ArcType GetArc(const API_Element& element) {
    const Value& f = element.fields;
    API_ArcType a;
    a.x = f["x"].AsNumber();
    a.y = f["y"].AsNumber();
    a.r = f["r"].AsNumber(a.r);
    a.mainAxisDir = f["mainAxisDir"].AsNumber();
    a.ratio = f["ratio"].AsNumber(a.ratio);
    a.begAng = f["begAng"].AsNumber();
    a.endAng = f["endAng"].AsNumber();
    a.reflected = f["reflected"].AsBool();
    a.whole = f["whole"].AsBool(element.header.typeID == API_CircleID);
    a.pen = std::int16_t(f["pen"].AsInt(a.pen));
    a.ltypeInd = API_AttributeIndex(f["ltypeInd"].AsInt());
    a.drawingOrder = std::int32_t(f["drawingOrder"].AsInt());
    return a;
}

void SetArc(API_Element& element, const API_ArcType& a) {
    Value& f = element.fields;
    f["x"] = a.x;
    f["y"] = a.y;
    f["r"] = a.r;
    f["mainAxisDir"] = a.mainAxisDir;
    f["ratio"] = a.ratio;
    f["begAng"] = a.begAng;
    f["endAng"] = a.endAng;
    f["reflected"] = a.reflected;
    f["whole"] = a.whole;
    f["pen"] = int(a.pen);
    f["ltypeInd"] = a.ltypeInd;
    f["drawingOrder"] = a.drawingOrder;
}

API_MorphType GetMorph(const API_Element& element) {
    const Value& f = element.fields;
    API_MorphType m;
    if (f["tmx"].Size() == 12)
        for (std::size_t i = 0; i < 12; ++i)
            m.tmx[i] = f["tmx"].At(i).AsNumber();
    m.planDisplay = std::int32_t(f["planDisplay"].AsInt());
    m.showCutFill = f["showCutFill"].AsBool(true);
    m.showOutline = f["showOutline"].AsBool(true);
    m.cutFillInd = f["cutFillInd"].AsInt();
    m.overheadLtypeInd = f["overheadLtypeInd"].AsInt();
    return m;
}

void SetMorph(API_Element& element, const API_MorphType& m) {
    Value& f = element.fields;
    Value tmx = Value::MakeArray();
    for (double v : m.tmx)
        tmx.Push(v);
    f["tmx"] = std::move(tmx);
    f["planDisplay"] = m.planDisplay;
    f["showCutFill"] = m.showCutFill;
    f["showOutline"] = m.showOutline;
    f["cutFillInd"] = m.cutFillInd;
    f["overheadLtypeInd"] = m.overheadLtypeInd;
}

API_PolygonMemo GetPolygon(const Value& parts) {
    const Value& p = parts["polygon"];
    API_PolygonMemo polygon;
    for (const auto& c : p["coords"].AsArray())
        polygon.coords.push_back({c.At(0).AsNumber(), c.At(1).AsNumber()});
    if (p["pends"].IsArray()) {
        polygon.pends.clear();
        for (const auto& e : p["pends"].AsArray())
            polygon.pends.push_back(std::int32_t(e.AsInt()));
    }
    for (const auto& a : p["parcs"].AsArray())
        polygon.parcs.push_back({std::int32_t(a.At(0).AsInt()), std::int32_t(a.At(1).AsInt()), a.At(2).AsNumber()});
    return polygon;
}

void SetPolygon(Value& parts, const API_PolygonMemo& polygon) {
    Value p = Value::MakeObject();
    Value coords = Value::MakeArray();
    for (const auto& c : polygon.coords)
        coords.Push(Value::Array{c.x, c.y});
    p["coords"] = std::move(coords);
    Value pends = Value::MakeArray();
    for (auto e : polygon.pends)
        pends.Push(e);
    p["pends"] = std::move(pends);
    if (!polygon.parcs.empty()) {
        Value parcs = Value::MakeArray();
        for (const auto& a : polygon.parcs)
            parcs.Push(Value::Array{a.begIndex, a.endIndex, a.arcAngle});
        p["parcs"] = std::move(parcs);
    }
    parts["polygon"] = std::move(p);
}

API_ParagraphsMemo GetParagraphs(const Value& parts) {
    const Value& p = parts["paragraphs"];
    API_ParagraphsMemo memo;
    memo.text = GS::Utf8ToUtf16(p["text"].AsString());
    for (const auto& para : p["paragraphs"].AsArray()) {
        API_ParagraphType out;
        out.from = std::int32_t(para["from"].AsInt());
        out.range = std::int32_t(para["range"].AsInt());
        out.just = std::int32_t(para["just"].AsInt());
        out.spacing = para["spacing"].AsNumber(-1.0);
        for (const auto& run : para["runs"].AsArray()) {
            API_TextRunType r;
            r.from = std::int32_t(run["from"].AsInt());
            r.range = std::int32_t(run["range"].AsInt());
            r.pen = std::int16_t(run["pen"].AsInt(1));
            r.bold = run["bold"].AsBool();
            r.font = std::int32_t(run["font"].AsInt(1));
            r.size = run["size"].AsNumber(2.5);
            out.runs.push_back(r);
        }
        memo.paragraphs.push_back(std::move(out));
    }
    return memo;
}

void SetParagraphs(Value& parts, const API_ParagraphsMemo& memo) {
    Value p = Value::MakeObject();
    p["text"] = GS::Utf16ToUtf8(memo.text);
    Value paragraphs = Value::MakeArray();
    for (const auto& para : memo.paragraphs) {
        Value v = Value::MakeObject();
        v["from"] = para.from;
        v["range"] = para.range;
        v["just"] = para.just;
        v["spacing"] = para.spacing;
        Value runs = Value::MakeArray();
        for (const auto& r : para.runs) {
            Value run = Value::MakeObject();
            run["from"] = r.from;
            run["range"] = r.range;
            run["pen"] = int(r.pen);
            run["bold"] = r.bold;
            run["font"] = r.font;
            run["size"] = r.size;
            runs.Push(std::move(run));
        }
        v["runs"] = std::move(runs);
        paragraphs.Push(std::move(v));
    }
    p["paragraphs"] = std::move(paragraphs);
    parts["paragraphs"] = std::move(p);
}

} // namespace ElementFields
