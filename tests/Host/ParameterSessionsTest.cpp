#include "api/ParameterSessions.hpp"
#include "api/ElementFields.hpp"
#include "api/Elements.hpp"
#include "api/Undo.hpp"
#include "testing/HostFixture.hpp"
#include "testing/ParameterSessionFixture.hpp"
#include "testing/ProjectFixture.hpp"

#include <cstring>
#include <gtest/gtest.h>

namespace Fixture = Host::Fixture;
using Host::Value;

namespace {

Value Param(const std::string& name, int type, Value value) {
    Value p = Value::MakeObject();
    p["name"] = name;
    p["type"] = type;
    p[type == APIParT_CString ? "text" : "value"] = std::move(value);
    return p;
}

API_ChangeParamType Change(const char* name, double value, const char16_t* text = nullptr) {
    API_ChangeParamType c;
    std::strncpy(c.name, name, API_NameLen - 1);
    c.realValue = value;
    c.uStrValue = text;
    return c;
}

double RealOf(API_AddParType** list, const char* name) {
    const auto n = BMGetHandleSize(AddParsAsHandle(list)) / GSSize(sizeof(API_AddParType));
    for (GSSize i = 0; i < n; ++i) {
        if (std::strcmp((*list)[i].name, name) == 0)
            return (*list)[i].value.real;
    }
    return -1;
}

class ParameterSessions : public ::testing::Test {
protected:
    void SetUp() override {
        Fixture::ResetHost();
        Fixture::AddStorey(0, 0.0, "Térreo");
        const API_AttributeIndex layer = Fixture::AddLayer("Interruptores");
        Fixture::ElementSpec spec;
        spec.type = API_ObjectID;
        spec.layer = layer;
        spec.fields["libInd"] = 3;
        spec.fields["a"] = 0.1;
        spec.fields["b"] = 0.1;
        spec.memo = Value::MakeObject();
        Value params = Value::MakeArray();
        params.Push(Param("iBoxSize", APIParT_Integer, 1.0));
        params.Push(Param("CircuitA", APIParT_CString, "a"));
        Value title = Param("Titulo", APIParT_Title, 0.0);
        params.Push(title);
        spec.memo["params"] = params;
        guid = Fixture::AddElement(spec);
    }
    API_Guid guid;
};

} // namespace

TEST_F(ParameterSessions, EditsReadBackAndWrittenInOneStep) {
    Fixture::SetParameterSizeRule(3, [](API_AddParType** list, double& a, double& b) {
        a = 0.1 * RealOf(list, "iBoxSize");
        b = 0.12;
    });
    ASSERT_EQ(HostOpenParameters({API_ObjectID, guid}), NoError);
    EXPECT_EQ(HostOpenParameters({API_ObjectID, guid}), APIERR_REFUSEDCMD); // one session at a time
    EXPECT_EQ(HostChangeParameter(Change("iBoxSize", 2)), NoError);
    EXPECT_EQ(HostChangeParameter(Change("CircuitA", 0, u"b2")), NoError);
    // Refused: unknown name, text for a number, number for a text, a title.
    EXPECT_EQ(HostChangeParameter(Change("iNada", 1)), APIERR_BADPARS);
    EXPECT_EQ(HostChangeParameter(Change("iBoxSize", 0, u"x")), APIERR_BADPARS);
    EXPECT_EQ(HostChangeParameter(Change("CircuitA", 1)), APIERR_BADPARS);
    EXPECT_EQ(HostChangeParameter(Change("Titulo", 1)), APIERR_BADPARS);
    API_GetParamsType act;
    ASSERT_EQ(HostGetActParameters(&act), NoError);
    EXPECT_EQ(HostCloseParameters(), NoError);
    EXPECT_FALSE(Fixture::ParameterSessionOpen());
    EXPECT_DOUBLE_EQ(act.a, 0.2);
    EXPECT_DOUBLE_EQ(act.b, 0.12);
    EXPECT_DOUBLE_EQ(RealOf(act.params, "iBoxSize"), 2.0);

    // The session changed nothing; the element changes only through HostChangeElement, inside a step.
    API_ElementMemo before;
    ASSERT_EQ(HostGetElementMemo(guid, &before, APIMemoMask_AddPars), NoError);
    EXPECT_DOUBLE_EQ(RealOf(before.params, "iBoxSize"), 1.0);
    HostDisposeElementMemo(&before);
    API_ElementMemo memo;
    memo.params = act.params;
    API_Element element;
    element.header.guid = guid;
    ASSERT_EQ(HostGetElement(&element), NoError);
    EXPECT_EQ(HostChangeElement(element, {"libInd"}, &memo, APIMemoMask_AddPars), APIERR_NEEDSUNDOSCOPE);
    EXPECT_EQ(HostCallUndoableCommand(
                  "teste", [&] { return HostChangeElement(element, {"libInd"}, &memo, APIMemoMask_AddPars); }),
              NoError);
    HostDisposeAddPars(&act.params);
    API_ElementMemo after;
    ASSERT_EQ(HostGetElementMemo(guid, &after, APIMemoMask_AddPars), NoError);
    EXPECT_DOUBLE_EQ(RealOf(after.params, "iBoxSize"), 2.0);
    HostDisposeElementMemo(&after);
}

TEST_F(ParameterSessions, RefusedWithoutASessionOrForOtherElements) {
    API_GetParamsType act;
    EXPECT_EQ(HostChangeParameter(Change("iBoxSize", 2)), APIERR_GENERAL);
    EXPECT_EQ(HostGetActParameters(&act), APIERR_GENERAL);
    EXPECT_EQ(HostCloseParameters(), APIERR_GENERAL);
    EXPECT_EQ(HostOpenParameters({API_LampID, guid}), APIERR_BADPARS); // wrong type
    API_Guid unknown;
    unknown.Data1 = 77;
    EXPECT_EQ(HostOpenParameters({API_ObjectID, unknown}), APIERR_BADID);
    EXPECT_FALSE(Fixture::ParameterSessionOpen());
}
