#pragma once
// Fixture API of the project model: build a project for a test and read back what the add-on did to it.
// Fixture writes bypass the undo-scope rule (they stand for the user's own edits).

#include "api/Elements.hpp"
#include "api/Windows.hpp"
#include "project/Project.hpp"

#include <string>
#include <vector>

namespace Host::Fixture {

// An empty project (no storeys), floor plan current, undo history empty. ResetHost also does this.
void NewProject();

void AddStorey(std::int16_t index, double level, const std::string& name);
void SetCurrentStorey(std::int16_t index);

API_AttributeIndex AddLayer(const std::string& name, std::int32_t flags = 0);
void SetLayerFlags(API_AttributeIndex layer, std::int32_t flags);
// Any attribute: fields as in api/Attributes.hpp (flags among them), defs as stored (see AttributeOps.cpp).
API_AttributeIndex AddAttribute(std::int32_t type, const std::string& name, Value fields = Value::MakeObject(),
                                Value defs = {});

struct ElementSpec {
    API_ElemTypeID type = API_ObjectID;
    std::int16_t storey = 0;
    API_AttributeIndex layer = 0;
    std::int32_t database = 0; // 0 = floor plan
    Value fields = Value::MakeObject();
    Value memo;
    bool hotlinked = false;
    bool reservedByOther = false;
    bool renovationHidden = false;
};
API_Guid AddElement(const ElementSpec& spec);
// A section element (type 29) standing for a model element in a section-type database.
API_Guid AddSectionElement(const API_Guid& parent, std::int32_t database);

std::int32_t AddDatabase(API_WindowTypeID type, const std::string& name, const API_Guid& linkedElement = {},
                         const std::string& ref = {});
void SetCurrentWindow(API_WindowTypeID type, std::int32_t database = 0);

void Select(const std::vector<API_Guid>& guids);

const ElementRecord* Element(const API_Guid& guid);
// Elements of a type in every database, in creation order (all types when type is 0).
std::vector<API_Guid> Elements(API_ElemTypeID type = 0);

std::vector<std::string> UndoNames();
const std::vector<std::string>& StepNames();
const std::vector<std::string>& FailedSteps();
bool Undo();
bool Redo();

// A switched-off operation returns APIERR_NOTOFFERED; one switched off as "throw:HostX" throws std::bad_alloc, as
// a host out of memory would.
void SwitchOff(const std::string& operation, bool off = true);

// The project as its file text, and back.
std::string ProjectJson();
bool LoadProjectJson(const std::string& text, std::string& error);

} // namespace Host::Fixture
