#pragma once
// Storey settings of the project.

#include "api/Errors.hpp"
#include "api/GSUniString.hpp"

#include <cstdint>
#include <vector>

struct API_StoryType {
    std::int16_t index = 0; // negative below ground
    double level = 0.0;     // elevation, metres
    GS::UniString uName;
};

struct API_StoryInfo {
    std::int16_t firstStory = 0;
    std::int16_t lastStory = 0;
    std::int16_t actStory = 0;       // the current storey
    std::vector<API_StoryType> data; // from firstStory to lastStory
};

// APIERR_NOPLAN when the project has no storeys.
GSErrCode HostGetStoreySettings(API_StoryInfo* info);
