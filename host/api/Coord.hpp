#pragma once
// A plan point in metres, shared by the 2D drawing primitives and element hotspots.

struct API_Coord {
    double x = 0.0;
    double y = 0.0;
};
