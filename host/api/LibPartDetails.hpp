#pragma once

// The details record a library part keeps in its parameter section. The add-on writes it all zero for new parts
// and copies it from the source part when it derives one part from another.

#include <cstdint>

struct API_LibPartDetails {
    bool fixSize = false;
    bool autoHotspot = false;
    std::uint8_t filler[6] = {};
    std::int32_t shapeKind = 0;
    std::int32_t reserved1 = 0;
    double reserved[6] = {};
};
static_assert(sizeof(API_LibPartDetails) == 64, "the details record is stored as 64 raw bytes");
