#pragma once
// A fresh host for the diagnostic commands, their report lines without the window's prefix, and small elements.

#include "Support/TempEnv.hpp"
#include "testing/HostFixture.hpp"
#include "testing/ProjectFixture.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace DiagnosticsTesting {

inline std::vector<std::string> ReportTexts() {
    std::vector<std::string> texts;
    for (const auto& line : Host::Fixture::ReportLines()) // each shown as "Solvane: " + text
        texts.push_back(line.text.rfind("Solvane: ", 0) == 0 ? line.text.substr(9) : line.text);
    return texts;
}

// A 0.2 m cube centred on the element's origin, so the element has a 3D box.
inline Host::Value CubeMesh() {
    Host::Value mesh = Host::Value::MakeObject();
    Host::Value vertices = Host::Value::MakeArray();
    for (int i = 0; i < 8; ++i) {
        Host::Value v = Host::Value::MakeArray();
        v.Push((i & 1) ? 0.1 : -0.1);
        v.Push((i & 2) ? 0.1 : -0.1);
        v.Push((i & 4) ? 0.1 : -0.1);
        vertices.Push(v);
    }
    mesh["vertices"] = vertices;
    Host::Value polygons = Host::Value::MakeArray();
    for (const auto& quad : std::vector<std::vector<int>>{
             {0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}}) {
        Host::Value loop = Host::Value::MakeArray();
        for (int i : quad)
            loop.Push(i);
        Host::Value loops = Host::Value::MakeArray();
        loops.Push(loop);
        Host::Value polygon = Host::Value::MakeObject();
        polygon["loops"] = loops;
        polygon["material"] = -1;
        polygons.Push(polygon);
    }
    mesh["polygons"] = polygons;
    return mesh;
}

inline API_Guid AddObjectAt(double x, double y, double level, API_ElemTypeID type = API_ObjectID) {
    Host::Fixture::ElementSpec spec;
    spec.type = type;
    spec.fields["x"] = x;
    spec.fields["y"] = y;
    spec.fields["level"] = level;
    spec.fields["mesh3d"] = CubeMesh();
    return Host::Fixture::AddElement(spec);
}

class DiagnosticsTest : public testing::Test {
protected:
    void SetUp() override {
        Host::Fixture::ResetHost();
        Host::Fixture::NewProject();
        Host::Fixture::AddStorey(0, 0.0, "Terreo");
        Host::Fixture::SeedGuids(7);
    }
    TestSupport::TempEnv temp;
};

} // namespace DiagnosticsTesting
