#include "api/ModuleData.hpp"
#include "project/Project.hpp"

#include <cstring>

using namespace Host;

GSErrCode HostGetModuleData(const GS::UniString& name, API_ModulData* data) {
    if (SwitchedOff("HostGetModuleData"))
        return APIERR_NOTOFFERED;
    if (data == nullptr)
        return APIERR_BADPARS;
    const auto& blocks = TheProject().moduleData;
    auto it = blocks.find(name.ToCStr(GS::CC_UTF8));
    if (it == blocks.end())
        return APIERR_BADINDEX;
    GSHandle handle = BMAllocateHandle(GSSize(it->second.bytes.size()), ALLOCATE_CLEAR, 0);
    if (handle == nullptr)
        return APIERR_MEMFULL;
    if (!it->second.bytes.empty())
        std::memcpy(*handle, it->second.bytes.data(), it->second.bytes.size());
    data->dataVersion = it->second.version;
    data->platformSign = it->second.sign;
    data->dataHdl = handle;
    return NoError;
}

GSErrCode HostStoreModuleData(const GS::UniString& name, std::int32_t dataVersion, std::int16_t platformSign,
                              GSHandle data) {
    if (SwitchedOff("HostStoreModuleData"))
        return APIERR_NOTOFFERED;
    if (name.IsEmpty())
        return APIERR_BADPARS;
    ModuleDataRecord record;
    record.version = dataVersion;
    record.sign = platformSign;
    GSSize size = BMGetHandleSize(data);
    if (data != nullptr && size > 0)
        record.bytes.assign(*data, *data + size);
    TheProject().moduleData[name.ToCStr(GS::CC_UTF8)] = std::move(record);
    return NoError;
}
