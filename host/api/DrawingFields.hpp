#pragma once
// Typed views of the field bag for the 2D drawing elements and the Morph, and of their memo parts. Units: metres
// and radians in the model; text sizes and text box sizes in paper millimetres; colours 0..1.
//
// Field names in the bag (and in the project file):
//   text (15):      x, y, anchor (see below), just (0 left, 1 centre, 2 right), size, pen, font, bold, angle,
//                   width, height, breakable, multiStyle, drawingOrder
//   fill (18):      fillInd, fillPen (foreground), bkgPen (background, 0 = transparent), useRgb, rgb [r, g, b],
//                   contourPen, showContour, displayMode, drawingOrder
//   line (19):      begX, begY, endX, endY, pen, ltypeInd, drawingOrder
//   polyline (20):  pen, ltypeInd, drawingOrder                         memo "polygon" (see ElementFields.hpp)
//   arc (21),
//   circle (22):    x, y (centre), r, mainAxisDir, ratio, begAng, endAng, reflected, whole, pen, ltypeInd,
//                   drawingOrder
//   Morph (45):     tmx [12 numbers, rows of a 3 x 4 matrix], planDisplay (2 = not shown in plan), showCutFill,
//                   showOutline, cutFillInd, overheadLtypeInd             memo "body" (see BodyBuilding.hpp)
// Memo part "paragraphs" of a text: {"text": "...", "paragraphs": [{"from": n, "range": n, "just": j,
//   "spacing": s, "runs": [{"from": n, "range": n, "pen": p, "bold": b, "font": f, "size": mm}]}]}; offsets and
//   lengths count UTF-16 units of "text", paragraphs are separated in it by "\r".

#include "api/Elements.hpp"

#include <array>
#include <string>
#include <vector>

// Text anchors, as the host numbers them: rows top, middle, bottom; columns left, centre, right.
constexpr std::int32_t APIAnc_LT = 0, APIAnc_MT = 1, APIAnc_RT = 2, APIAnc_LM = 3, APIAnc_MM = 4, APIAnc_RM = 5,
                       APIAnc_LB = 6, APIAnc_MB = 7, APIAnc_RB = 8;

struct API_TextType {
    double x = 0.0, y = 0.0;
    std::int32_t anchor = APIAnc_LB;
    std::int32_t just = 0; // 0 left, 1 centre, 2 right
    double size = 2.5;     // character height, mm
    std::int16_t pen = 1;
    std::int32_t font = 1;
    bool bold = false;
    double angle = 0.0;
    double width = 0.0, height = 0.0; // text box, mm
    bool breakable = false;
    bool multiStyle = false;
    std::int32_t drawingOrder = 0;
};

struct API_HatchType {
    API_AttributeIndex fillInd = 0;
    std::int16_t fillPen = 1;
    std::int16_t bkgPen = 0; // 0: transparent
    bool useRgb = false;     // the element's own colour overrides the foreground pen
    std::array<double, 3> rgb{0, 0, 0};
    std::int16_t contourPen = 1;
    bool showContour = false;
    std::int32_t displayMode = 0;
    std::int32_t drawingOrder = 0;
};

struct API_LineType {
    double begX = 0.0, begY = 0.0, endX = 0.0, endY = 0.0;
    std::int16_t pen = 1;
    API_AttributeIndex ltypeInd = 0; // 0: solid
    std::int32_t drawingOrder = 0;
};

struct API_PolyLineType {
    std::int16_t pen = 1;
    API_AttributeIndex ltypeInd = 0;
    std::int32_t drawingOrder = 0;
};

// Arcs and circles: an ellipse arc of radius r along the main axis (r x ratio across), from begAng to endAng
// counter-clockwise (reflected: clockwise); whole: the full ellipse.
struct API_ArcType {
    double x = 0.0, y = 0.0;
    double r = 1.0;
    double mainAxisDir = 0.0;
    double ratio = 1.0;
    double begAng = 0.0, endAng = 0.0;
    bool reflected = false;
    bool whole = false;
    std::int16_t pen = 1;
    API_AttributeIndex ltypeInd = 0;
    std::int32_t drawingOrder = 0;
};

struct API_MorphType {
    std::array<double, 12> tmx{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    std::int32_t planDisplay = 0; // 2: not shown in the floor plan
    bool showCutFill = true;
    bool showOutline = true;
    std::int64_t cutFillInd = 0;
    std::int64_t overheadLtypeInd = 0;
};

// Memo part "polygon": coordinates numbered from 1 in the host, here from 0; ring k holds coords
// [pends[k], pends[k + 1]) and repeats its first point at its end.
struct API_PolygonMemo {
    struct Coord {
        double x = 0.0, y = 0.0;
    };
    struct Arc {
        std::int32_t begIndex = 0, endIndex = 0; // host numbering (from 1)
        double arcAngle = 0.0;
    };
    std::vector<Coord> coords;
    std::vector<std::int32_t> pends{0};
    std::vector<Arc> parcs;
};

struct API_TextRunType {
    std::int32_t from = 0, range = 0; // UTF-16 units within the element's text
    std::int16_t pen = 1;
    bool bold = false;
    std::int32_t font = 1;
    double size = 2.5; // mm
};

struct API_ParagraphType {
    std::int32_t from = 0, range = 0;
    std::int32_t just = 0;
    double spacing = -1.0; // negative: a factor of the size (-1 = single)
    std::vector<API_TextRunType> runs;
};

struct API_ParagraphsMemo {
    std::u16string text;
    std::vector<API_ParagraphType> paragraphs;
};

// Releases the paragraphs a text memo carries.
GSErrCode HostDisposeParagraphs(API_ElementMemo* memo);

namespace ElementFields {

API_TextType GetText(const API_Element& element);
void SetText(API_Element& element, const API_TextType& text);
API_HatchType GetHatch(const API_Element& element);
void SetHatch(API_Element& element, const API_HatchType& hatch);
API_LineType GetLine(const API_Element& element);
void SetLine(API_Element& element, const API_LineType& line);
API_PolyLineType GetPolyLine(const API_Element& element);
void SetPolyLine(API_Element& element, const API_PolyLineType& polyline);
API_ArcType GetArc(const API_Element& element); // arcs and circles
void SetArc(API_Element& element, const API_ArcType& arc);
API_MorphType GetMorph(const API_Element& element);
void SetMorph(API_Element& element, const API_MorphType& morph);

// Memo parts; a missing or malformed part reads as empty.
API_PolygonMemo GetPolygon(const Host::Value& parts);
void SetPolygon(Host::Value& parts, const API_PolygonMemo& polygon);
API_ParagraphsMemo GetParagraphs(const Host::Value& parts);
void SetParagraphs(Host::Value& parts, const API_ParagraphsMemo& paragraphs);

} // namespace ElementFields
