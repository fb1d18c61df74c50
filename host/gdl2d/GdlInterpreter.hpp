#pragma once
// The subset of GDL the add-on writes: assignments and expressions, IF/ELSE/ENDIF (block and one-line),
// WHILE/ENDWHILE, FOR/NEXT, END, LINE2, CIRCLE2, ARC2, POLY2_B with PUT/GET/NSP, HOTSPOT2, TEXT2, PICTURE2,
// ADD2/MUL2/ROT2/DEL, PEN, SET FILL, SET STYLE and DEFINE STYLE, and LIBRARYGLOBAL. A run with a 3D sink takes the
// 3D statements instead of the 2D ones and hands them to the sink. Anything else stops the run with a message
// naming the statement and its line.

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

// Takes the statements of a 3D script: transformations (ADD, ROTZ, MUL..., DEL), bodies and their parts
// (BLOCK, VERT, PGON, BODY...), materials ("DEFINE MATERIAL" with the name, type and colour). Returns an empty text
// when it took the statement, else why not (the run stops with it).
class Sink3D {
public:
    virtual ~Sink3D() = default;
    virtual std::string Statement(const std::string& name, const std::vector<Value>& args) = 0;
};

struct Run {
    std::map<std::string, Value> variables; // names in upper case: parameters, globals
    std::map<std::string, std::map<std::string, Value>> libraryGlobals;
    Placement placement;
    Sink3D* sink3D = nullptr; // set for a 3D script
    // A script that never ends would hang the host: it stops after this many executed lines.
    std::uint64_t maxSteps = 200'000;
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
