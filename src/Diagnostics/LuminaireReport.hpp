#pragma once
// The report on selected luminaires: what the host holds of each (placement, library part, the light sources its
// 3D model emits, every parameter) and, for the add-on's own parts, the photometry read back from the contract.

#include "Diagnostics/ReportFiles.hpp"

#include "Photometry/LuminaireRecords.hpp"
#include "api/Elements.hpp"
#include "api/ParameterList.hpp"

#include <string>
#include <vector>

namespace Kandelor::Diagnostics {

// In selection order; a section element stands for its model element.
std::vector<API_Element> SelectedElements();

void ReportLibraryPart(ReportLineList& lines, std::int32_t libraryPartIndex);
void ReportLightSources(ReportLineList& lines, const API_Element& element);
void ReportParameters(ReportLineList& lines, const API_Element& element);

std::string ParameterValueText(const API_AddParType& parameter);
const char* LightTypeName(std::int32_t code);
const char* ParameterTypeName(std::int32_t code);
std::string LowerCase(std::string text);
bool LooksPhotometric(const std::string& lowerCaseText);
double AngleFromCosine(double cosine);

// The photometry section: nothing for a part without the contract.
void ReportPhotometry(ReportLineList& lines, API_AddParType** parameters, const API_Element& element);
void CheckBeamOrientation(ReportLineList& lines, const Photometry::LuminaireSettings& settings,
                          const API_Element& element);

} // namespace Kandelor::Diagnostics
