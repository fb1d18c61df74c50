#pragma once
// Model files for the tests: the real models of Debian's assimp-testmodels, and small COLLADA and OBJ files written
// here where a test needs one exact property.

#include <filesystem>
#include <fstream>
#include <string>

namespace Kandelor::Testing {

inline std::filesystem::path AssimpModels() {
    return "/usr/share/assimp/models";
}

inline void WriteText(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out << text;
}

// A unit cube of 12 triangles (0..size on each axis, file units) as COLLADA, z up, with the unit and an optional
// node nesting: the cube sits in an inner node scaled by innerScale inside an outer node.
inline std::string ColladaCube(double metresPerUnit, double size, double innerScale = 1.0) {
    const double s = size;
    std::string positions;
    const double corners[8][3] = {{0, 0, 0}, {s, 0, 0}, {s, s, 0}, {0, s, 0},
                                  {0, 0, s}, {s, 0, s}, {s, s, s}, {0, s, s}};
    for (const auto& c : corners)
        positions += std::to_string(c[0]) + " " + std::to_string(c[1]) + " " + std::to_string(c[2]) + " ";
    const std::string indices = "0 2 1 0 3 2 4 5 6 4 6 7 0 1 5 0 5 4 1 2 6 1 6 5 2 3 7 2 7 6 3 0 4 3 4 7";
    return R"(<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
  <asset><unit meter=")" +
           std::to_string(metresPerUnit) + R"(" name="u"/><up_axis>Z_UP</up_axis></asset>
  <library_effects><effect id="red-fx"><profile_COMMON><technique sid="t"><lambert>
    <diffuse><color>1 0 0 1</color></diffuse></lambert></technique></profile_COMMON></effect></library_effects>
  <library_materials><material id="red" name="Vermelho"><instance_effect url="#red-fx"/></material></library_materials>
  <library_geometries><geometry id="cube"><mesh>
    <source id="p"><float_array id="pa" count="24">)" +
           positions + R"(</float_array>
      <technique_common><accessor source="#pa" count="8" stride="3"><param name="X" type="float"/>
      <param name="Y" type="float"/><param name="Z" type="float"/></accessor></technique_common></source>
    <vertices id="v"><input semantic="POSITION" source="#p"/></vertices>
    <triangles count="12" material="m"><input semantic="VERTEX" source="#v" offset="0"/><p>)" +
           indices + R"(</p></triangles>
  </mesh></geometry></library_geometries>
  <library_visual_scenes><visual_scene id="s">
    <node id="outer" name="outer"><translate>0 0 0</translate>
      <node id="inner" name="inner"><scale>)" +
           std::to_string(innerScale) + " " + std::to_string(innerScale) + " " + std::to_string(innerScale) +
           R"(</scale>
        <instance_geometry url="#cube"><bind_material><technique_common>
          <instance_material symbol="m" target="#red"/></technique_common></bind_material></instance_geometry>
      </node>
    </node>
  </visual_scene></library_visual_scenes>
  <scene><instance_visual_scene url="#s"/></scene>
</COLLADA>
)";
}

// A textured square of two triangles (1 x 1 file units in x and y) whose material's image is named as given.
inline void WriteTexturedObj(const std::filesystem::path& folder, const std::string& textureName) {
    WriteText(folder / "quadro.obj", "mtllib quadro.mtl\n"
                                     "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
                                     "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                                     "usemtl Vidro claro\n"
                                     "f 1/1 2/2 3/3 4/4\n");
    WriteText(folder / "quadro.mtl", "newmtl Vidro claro\nKd 0.2 0.4 0.6\nmap_Kd " + textureName + "\n");
}

} // namespace Kandelor::Testing
