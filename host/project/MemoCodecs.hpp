#pragma once
// How memo parts are kept with an element. A part without a codec travels as a value in API_ElementMemo::parts
// under its name and is stored as it is. An area whose part has a member of its own in API_ElementMemo (the
// parameter list) registers a codec that converts between that member and the stored value.

#include "api/Elements.hpp"

#include <functional>
#include <string>
#include <vector>

namespace Host {

struct MemoCodec {
    API_MemoMask mask = 0;
    std::string name; // key of the part in the stored memo and in API_ElementMemo::parts
    // Stored value -> memo member (handles allocated here are released by dispose).
    std::function<GSErrCode(const Value& stored, API_ElementMemo& memo)> load;
    // Memo member -> stored value; `present` false when the memo does not carry the part.
    std::function<GSErrCode(const API_ElementMemo& memo, Value& stored, bool& present)> store;
    std::function<void(API_ElementMemo& memo)> dispose;
};

// Replaces a codec registered for the same mask.
void RegisterMemoCodec(MemoCodec codec);

// The memo parts known by name (the built-in ones and every registered codec).
struct MemoPartName {
    API_MemoMask mask;
    std::string name;
};
std::vector<MemoPartName> MemoPartNames();

GSErrCode LoadMemo(const Value& stored, API_MemoMask mask, API_ElementMemo& memo);
// Merges the parts of the memo selected by mask into stored.
GSErrCode StoreMemo(const API_ElementMemo& memo, API_MemoMask mask, Value& stored);

} // namespace Host
