#pragma once
// What a picture of the host's screen asks for: the file format, and which database or the 3D model, with which
// layer states, scale and resolution.

#include "api/Attributes.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>

namespace Host::Render {

enum class Format { Png, Svg, Pdf };

// By the file's extension (".png", ".svg", ".pdf", any case); none for another.
std::optional<Format> FormatForPath(const std::filesystem::path& file);

struct Request {
    bool model3D = false;      // the 3D model as an axonometry instead of a drawing database
    std::int32_t database = 0; // 0: the floor plan
    std::int16_t storey = 0;   // floor plan: the storey shown
    // Layer states: of this combination when given, else of the layers themselves.
    std::optional<GS::HashTable<API_AttributeIndex, API_LayerStat>> layerStates;
    double pixelsPerMillimetre = 6.0; // PNG resolution on paper
    std::int32_t scale = 0;           // 0: the database's drawing scale
};

} // namespace Host::Render
