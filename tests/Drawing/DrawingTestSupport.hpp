/*
 * SetUp rebuilds the fixture host before every test, so no test sees elements or attributes left
 * by another. Step runs its body inside one undoable host command and returns the body's error
 * code. The free helpers read elements, texts and layer names back from the fixture project.
 */
#pragma once
// A fresh host with two storeys and the template attributes, and readers of what the drawing made.

#include "AddOn/TextFormat.hpp"
#include "Support/TempEnv.hpp"

#include "api/DrawingFields.hpp"
#include "api/Undo.hpp"
#include "testing/DrawingFixture.hpp"
#include "testing/HostFixture.hpp"
#include "testing/ProjectFixture.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace DrawingTest {

namespace Fixture = Host::Fixture;

class DrawingTestBase : public testing::Test {
protected:
    void SetUp() override {
        Fixture::ResetHost();
        Fixture::AddStorey(0, 0.0, "Térreo");
        Fixture::AddStorey(1, 3.0, "Superior");
        standard = Fixture::AddStandardAttributes();
    }
    // The body's result is converted to GSErrCode, so bodies may return any type that converts to
    // it.
    template <class Body> static GSErrCode Step(Body body) {
        return HostCallUndoableCommand(GS::UniString("Solvane: teste", GS::CC_UTF8), [&] { return GSErrCode(body()); });
    }
    // Held as a member so the temporary environment lasts for the whole test.
    TestSupport::TempEnv temp;
    Fixture::StandardAttributeIndices standard;
};

inline std::vector<const Host::ElementRecord*> ElementsOf(API_ElemTypeID type) {
    std::vector<const Host::ElementRecord*> out;
    for (const auto& guid : Fixture::Elements(type))
        out.push_back(Fixture::Element(guid));
    return out;
}

inline std::string TextOf(const Host::ElementRecord* record) {
    return GS::Utf16ToUtf8(ElementFields::GetParagraphs(record->memo).text);
}

// Copies only the header and fields; the memo stays on the record.
inline API_Element AsElement(const Host::ElementRecord* record) {
    API_Element e;
    e.header = record->head;
    e.fields = record->fields;
    return e;
}

// Searches the attributes of type 1 for the index and returns an empty string when none matches.
inline std::string Layer(API_AttributeIndex index) {
    for (const auto& a : Host::TheProject().model.attributes)
        if (a.type == 1 && a.index == index)
            return a.name;
    return {};
}

} // namespace DrawingTest
