#pragma once
// Readers of placed objects that the light-source commands share: the selected elements with section elements
// standing for their model elements, one selected Object or Lamp, an object's body in its own frame, and whether a
// placed element's parameter list holds a parameter.

#include "LibraryParts/MeshTypes.hpp"
#include "LightSources/AddIesDialog.hpp"

#include "api/Elements.hpp"

#include <string>
#include <vector>

namespace Kandelor::Commands {

// false when the selection cannot be read or is empty. Items that cannot be read are skipped; a section element
// is replaced by its model element (skipped when that cannot be read).
bool ReadSelectedElements(std::vector<API_Element>& elements);

// The one selected Object or Lamp, or the text to show when there is none or more than one.
bool SelectedLuminaireObject(API_Element& object, std::string& error);

// Points in project metres moved into the frame of a placed object: its position and elevation (storey plus level)
// subtracted, its rotation undone, then x negated when it is mirrored.
void ToLuminaireFrame(const API_Element& object, std::vector<Archicad::Point3D>& points);

// The object's body in its own frame; an empty preview (and a report line) when the body cannot be read.
void ReadObjectPreviewMesh(const API_Element& object, PreviewMesh& preview);

// The element's parameter list holds a parameter of exactly this name.
bool ElementHasParameter(const API_Element& element, const char* name);

} // namespace Kandelor::Commands
