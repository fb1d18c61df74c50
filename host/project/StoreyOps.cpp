#include "api/Storeys.hpp"
#include "project/Project.hpp"

using namespace Host;

GSErrCode HostGetStoreySettings(API_StoryInfo* info) {
    if (SwitchedOff("HostGetStoreySettings"))
        return APIERR_NOTOFFERED;
    if (info == nullptr)
        return APIERR_BADPARS;
    const Project& project = TheProject();
    if (project.storeys.empty())
        return APIERR_NOPLAN;
    *info = API_StoryInfo{};
    info->firstStory = project.storeys.front().index;
    info->lastStory = project.storeys.back().index;
    info->actStory = project.currentStorey;
    for (const auto& s : project.storeys)
        info->data.push_back({s.index, s.level, GS::UniString(s.name, GS::CC_UTF8)});
    return NoError;
}
