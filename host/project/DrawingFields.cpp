#include "api/DrawingFields.hpp"

#include "api/GSUniString.hpp"
#include "project/FieldIo.hpp"

namespace {

using Host::FieldReader;
using Host::FieldWriter;
using Host::Value;

std::array<double, 3> ReadRgb(const Value& v) {
    return {v.At(0).AsNumber(), v.At(1).AsNumber(), v.At(2).AsNumber()};
}

template <class Io, class Text> void TextFields(const Io& io, Text& t) {
    io("x", t.x);
    io("y", t.y);
    io("anchor", t.anchor);
    io("just", t.just);
    io("size", t.size);
    io("pen", t.pen);
    io("font", t.font);
    io("bold", t.bold);
    io("angle", t.angle);
    io("width", t.width);
    io("height", t.height);
    io("breakable", t.breakable);
    io("multiStyle", t.multiStyle);
    io("drawingOrder", t.drawingOrder);
}

// Without the colour, an array read on its own.
template <class Io, class Hatch> void HatchFields(const Io& io, Hatch& h) {
    io("fillInd", h.fillInd);
    io("fillPen", h.fillPen);
    io("bkgPen", h.bkgPen);
    io("useRgb", h.useRgb);
    io("contourPen", h.contourPen);
    io("showContour", h.showContour);
    io("displayMode", h.displayMode);
    io("drawingOrder", h.drawingOrder);
}

template <class Io, class Line> void LineFields(const Io& io, Line& l) {
    io("begX", l.begX);
    io("begY", l.begY);
    io("endX", l.endX);
    io("endY", l.endY);
    io("pen", l.pen);
    io("ltypeInd", l.ltypeInd);
    io("drawingOrder", l.drawingOrder);
}

template <class Io, class PolyLine> void PolyLineFields(const Io& io, PolyLine& p) {
    io("pen", p.pen);
    io("ltypeInd", p.ltypeInd);
    io("drawingOrder", p.drawingOrder);
}

template <class Io, class Arc> void ArcFields(const Io& io, Arc& a) {
    io("x", a.x);
    io("y", a.y);
    io("r", a.r);
    io("mainAxisDir", a.mainAxisDir);
    io("ratio", a.ratio);
    io("begAng", a.begAng);
    io("endAng", a.endAng);
    io("reflected", a.reflected);
    io("whole", a.whole);
    io("pen", a.pen);
    io("ltypeInd", a.ltypeInd);
    io("drawingOrder", a.drawingOrder);
}

// Without the transformation, an array read on its own.
template <class Io, class Morph> void MorphFields(const Io& io, Morph& m) {
    io("planDisplay", m.planDisplay);
    io("showCutFill", m.showCutFill);
    io("showOutline", m.showOutline);
    io("cutFillInd", m.cutFillInd);
    io("overheadLtypeInd", m.overheadLtypeInd);
}

template <class Io, class Paragraph> void ParagraphFields(const Io& io, Paragraph& p) {
    io("from", p.from);
    io("range", p.range);
    io("just", p.just);
    io("spacing", p.spacing);
}

template <class Io, class Run> void RunFields(const Io& io, Run& r) {
    io("from", r.from);
    io("range", r.range);
    io("pen", r.pen);
    io("bold", r.bold);
    io("font", r.font);
    io("size", r.size);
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
    API_TextType t;
    TextFields(FieldReader{element.fields}, t);
    return t;
}

void SetText(API_Element& element, const API_TextType& t) {
    TextFields(FieldWriter{element.fields}, t);
}

API_HatchType GetHatch(const API_Element& element) {
    API_HatchType h;
    HatchFields(FieldReader{element.fields}, h);
    h.rgb = ReadRgb(element.fields["rgb"]);
    return h;
}

void SetHatch(API_Element& element, const API_HatchType& h) {
    HatchFields(FieldWriter{element.fields}, h);
    element.fields["rgb"] = Value::Array{h.rgb[0], h.rgb[1], h.rgb[2]};
}

API_LineType GetLine(const API_Element& element) {
    API_LineType l;
    LineFields(FieldReader{element.fields}, l);
    return l;
}

void SetLine(API_Element& element, const API_LineType& l) {
    LineFields(FieldWriter{element.fields}, l);
}

API_PolyLineType GetPolyLine(const API_Element& element) {
    API_PolyLineType p;
    PolyLineFields(FieldReader{element.fields}, p);
    return p;
}

void SetPolyLine(API_Element& element, const API_PolyLineType& p) {
    PolyLineFields(FieldWriter{element.fields}, p);
}

API_ArcType GetArc(const API_Element& element) {
    API_ArcType a;
    a.whole = element.header.typeID == API_CircleID; // a circle is whole unless it says otherwise
    ArcFields(FieldReader{element.fields}, a);
    return a;
}

void SetArc(API_Element& element, const API_ArcType& a) {
    ArcFields(FieldWriter{element.fields}, a);
}

API_MorphType GetMorph(const API_Element& element) {
    const Value& f = element.fields;
    API_MorphType m;
    if (f["tmx"].Size() == 12)
        for (std::size_t i = 0; i < 12; ++i)
            m.tmx[i] = f["tmx"].At(i).AsNumber();
    MorphFields(FieldReader{f}, m);
    return m;
}

void SetMorph(API_Element& element, const API_MorphType& m) {
    Value& f = element.fields;
    Value tmx = Value::MakeArray();
    for (double v : m.tmx)
        tmx.Push(v);
    f["tmx"] = std::move(tmx);
    MorphFields(FieldWriter{f}, m);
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
        ParagraphFields(FieldReader{para}, out);
        for (const auto& run : para["runs"].AsArray()) {
            API_TextRunType r;
            RunFields(FieldReader{run}, r);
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
        ParagraphFields(FieldWriter{v}, para);
        Value runs = Value::MakeArray();
        for (const auto& r : para.runs) {
            Value run = Value::MakeObject();
            RunFields(FieldWriter{run}, r);
            runs.Push(std::move(run));
        }
        v["runs"] = std::move(runs);
        paragraphs.Push(std::move(v));
    }
    p["paragraphs"] = std::move(paragraphs);
    parts["paragraphs"] = std::move(p);
}

} // namespace ElementFields
