#pragma once
// The subset of 2D GDL the add-on writes: assignments and expressions, IF/ELSE/ENDIF (block and one-line),
// WHILE/ENDWHILE, FOR/NEXT, END, LINE2, CIRCLE2, ARC2, POLY2_B with PUT/GET/NSP, HOTSPOT2, TEXT2, PICTURE2,
// ADD2/MUL2/ROT2/DEL, PEN, SET FILL, SET STYLE and DEFINE STYLE, and LIBRARYGLOBAL. Anything else stops the run
// with a message naming the statement and its line.

#include "api/ShapePrimitives.hpp"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Gdl2D {

struct Value {
    bool isText = false;
    double number = 0.0;
    std::string text;
    std::vector<std::vector<Value>> rows; // an array parameter: rows of columns; empty for a simple value
};

struct Placement {
    double x = 0.0, y = 0.0;
    double angle = 0.0; // radians
    bool mirrored = false;
};

struct Run {
    std::map<std::string, Value> variables; // names in upper case: parameters, globals
    std::map<std::string, std::map<std::string, Value>> libraryGlobals;
    Placement placement;
};

// One primitive with its coordinates (1-based), contour ends and arcs.
using Emit = std::function<GSErrCode(const API_Primitive&, const std::vector<API_Coord>*,
                                     const std::vector<std::int32_t>*, const std::vector<API_PolyArc>*)>;

struct Result {
    GSErrCode code = NoError;
    std::string error; // empty on success
};

Result Interpret(const std::string& script, Run& run, const Emit& emit);

} // namespace Gdl2D
