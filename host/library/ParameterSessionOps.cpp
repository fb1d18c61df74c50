#include "library/ParameterSessionOps.hpp"

#include "api/ElementFields.hpp"
#include "api/ParameterSessions.hpp"
#include "library/ParameterSection.hpp"
#include "project/Project.hpp"

#include <cstring>
#include <map>
#include <string>

namespace {

struct OpenSession {
    bool open = false;
    API_AddParType** params = nullptr;
    double a = 0.0;
    double b = 0.0;
    std::int32_t libInd = 0;
};

OpenSession& OpenParameterSession() {
    static OpenSession session;
    return session;
}

std::map<std::int32_t, Host::ParameterSizeRule>& SizeRules() {
    static std::map<std::int32_t, Host::ParameterSizeRule> rules;
    return rules;
}

void Release(OpenSession& s) {
    if (s.params != nullptr)
        HostDisposeAddPars(&s.params);
    s = OpenSession{};
}

std::string NameOf(const char* name) {
    return std::string(name, strnlen(name, API_NameLen - 1));
}

} // namespace

GSErrCode HostOpenParameters(const API_ParamOwnerType& owner) {
    if (Host::SwitchedOff("HostOpenParameters"))
        return APIERR_NOTOFFERED;
    OpenSession& s = OpenParameterSession();
    if (s.open)
        return APIERR_REFUSEDCMD;
    API_Element element;
    element.header.guid = owner.guid;
    if (GSErrCode err = HostGetElement(&element); err != NoError)
        return err;
    if (element.header.typeID != owner.typeID ||
        (element.header.typeID != API_ObjectID && element.header.typeID != API_LampID))
        return APIERR_BADPARS;
    API_ElementMemo memo;
    if (GSErrCode err = HostGetElementMemo(owner.guid, &memo, APIMemoMask_AddPars); err != NoError) {
        HostDisposeElementMemo(&memo);
        return err;
    }
    if (memo.params == nullptr) {
        HostDisposeElementMemo(&memo);
        return APIERR_BADPARS;
    }
    s.params = HostLibrary::CopyAddPars(memo.params);
    HostDisposeElementMemo(&memo);
    if (s.params == nullptr)
        return APIERR_MEMFULL;
    const API_ObjectType object = ElementFields::GetObject(element);
    s.a = object.a;
    s.b = object.b;
    s.libInd = object.libInd;
    s.open = true;
    return NoError;
}

GSErrCode HostChangeParameter(const API_ChangeParamType& change) {
    if (Host::SwitchedOff("HostChangeParameter"))
        return APIERR_NOTOFFERED;
    OpenSession& s = OpenParameterSession();
    if (!s.open)
        return APIERR_GENERAL;
    const std::string name = NameOf(change.name);
    const std::int64_t count = BMGetHandleSize(AddParsAsHandle(s.params)) / std::int64_t(sizeof(API_AddParType));
    for (std::int64_t i = 0; i < count; ++i) {
        API_AddParType& p = (*s.params)[i];
        if (NameOf(p.name) != name)
            continue;
        if (p.typeMod == API_ParArray || p.typeID == APIParT_Title || p.typeID == APIParT_Separator)
            return APIERR_BADPARS;
        const bool text = p.typeID == APIParT_CString;
        if (text != (change.uStrValue != nullptr))
            return APIERR_BADPARS;
        if (text) {
            std::size_t n = 0;
            while (n < API_UAddParStrLen - 1 && change.uStrValue[n] != 0) {
                p.value.uStr[n] = change.uStrValue[n];
                ++n;
            }
            std::fill(p.value.uStr + n, p.value.uStr + API_UAddParStrLen, char16_t(0));
        } else {
            p.value.real = change.realValue;
        }
        return NoError;
    }
    return APIERR_BADPARS;
}

GSErrCode HostGetActParameters(API_GetParamsType* result) {
    if (Host::SwitchedOff("HostGetActParameters"))
        return APIERR_NOTOFFERED;
    OpenSession& s = OpenParameterSession();
    if (!s.open || result == nullptr)
        return APIERR_GENERAL;
    API_AddParType** copy = HostLibrary::CopyAddPars(s.params);
    if (copy == nullptr)
        return APIERR_MEMFULL;
    double a = s.a;
    double b = s.b;
    if (const auto rule = SizeRules().find(s.libInd); rule != SizeRules().end() && rule->second)
        rule->second(copy, a, b);
    result->params = copy;
    result->a = a;
    result->b = b;
    return NoError;
}

GSErrCode HostCloseParameters() {
    if (Host::SwitchedOff("HostCloseParameters"))
        return APIERR_NOTOFFERED;
    OpenSession& s = OpenParameterSession();
    if (!s.open)
        return APIERR_GENERAL;
    Release(s);
    return NoError;
}

namespace Host {

void SetParameterSizeRule(std::int32_t libInd, ParameterSizeRule rule) {
    SizeRules()[libInd] = std::move(rule);
}

bool ParameterSessionOpen() {
    return OpenParameterSession().open;
}

void ResetParameterSessions() {
    Release(OpenParameterSession());
    SizeRules().clear();
}

} // namespace Host
