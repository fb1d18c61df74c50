#include "project/MemoCodecs.hpp"

#include <map>

namespace Host {

namespace {
std::map<API_MemoMask, MemoCodec>& Codecs() {
    static std::map<API_MemoMask, MemoCodec> codecs;
    return codecs;
}

const std::vector<MemoPartName> BuiltInParts = {
    {APIMemoMask_Polygon, "polygon"},       {APIMemoMask_AllData, "allData"},
    {APIMemoMask_Paragraphs, "paragraphs"}, {APIMemoMask_DimensionPoints, "dimensionPoints"},
    {APIMemoMask_MarkerData, "markerData"}, {APIMemoMask_Body, "body"},
    {APIMemoMask_CutLine, "cutLine"},       {APIMemoMask_AddPars, "params"},
};
} // namespace

void RegisterMemoCodec(MemoCodec codec) {
    Codecs()[codec.mask] = std::move(codec);
}

std::vector<MemoPartName> MemoPartNames() {
    std::vector<MemoPartName> names = BuiltInParts;
    for (const auto& [mask, codec] : Codecs()) {
        bool known = false;
        for (auto& n : names)
            if (n.mask == mask)
                n.name = codec.name, known = true;
        if (!known)
            names.push_back({mask, codec.name});
    }
    return names;
}

GSErrCode LoadMemo(const Value& stored, API_MemoMask mask, API_ElementMemo& memo) {
    for (const auto& part : MemoPartNames()) {
        if ((mask & part.mask) == 0 || !stored.Has(part.name))
            continue;
        auto codec = Codecs().find(part.mask);
        if (codec != Codecs().end() && codec->second.load) {
            if (GSErrCode err = codec->second.load(stored[part.name], memo); err != NoError)
                return err;
        } else {
            memo.parts[part.name] = stored[part.name];
        }
    }
    return NoError;
}

GSErrCode StoreMemo(const API_ElementMemo& memo, API_MemoMask mask, Value& stored) {
    Value result = stored;
    for (const auto& part : MemoPartNames()) {
        if ((mask & part.mask) == 0)
            continue;
        auto codec = Codecs().find(part.mask);
        if (codec != Codecs().end() && codec->second.store) {
            Value value;
            bool present = false;
            if (GSErrCode err = codec->second.store(memo, value, present); err != NoError)
                return err;
            if (present)
                result[part.name] = std::move(value);
        } else if (memo.parts.Has(part.name)) {
            result[part.name] = memo.parts[part.name];
        }
    }
    stored = std::move(result);
    return NoError;
}

} // namespace Host

GSErrCode HostDisposeElementMemo(API_ElementMemo* memo) {
    if (memo == nullptr)
        return APIERR_BADPARS;
    for (auto& [mask, codec] : Host::Codecs())
        if (codec.dispose)
            codec.dispose(*memo);
    memo->params = nullptr;
    memo->parts = Host::Value();
    return NoError;
}
