#pragma once
// Points and vectors of the 3D model, metres.

struct API_Coord3D {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

struct API_Vector3D {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};
