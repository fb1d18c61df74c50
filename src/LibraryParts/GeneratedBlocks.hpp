#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Kandelor::Archicad {

// A luminaire's generated GDL lies between these lines; the user's own script text outside them is kept.
inline constexpr const char* kGeneratedBlockStartMarker = "! ===== Kandelor: inicio do bloco gerado (nao editar) =====";
inline constexpr const char* kGeneratedBlockEndMarker = "! ===== Kandelor: fim do bloco gerado =====";

// The script with every generated block removed (with the one line break that follows each end marker).
std::string ReplaceGeneratedBlock(const std::string& script);

std::string WithGenerated2DBlock(const std::string& script2D);
std::string WithGenerated3DBlock(const std::string& script3D);
// The parameter block (hiding `namesToHide`, then `extraText` as given) followed by the script without old blocks.
std::string BuildParameterScript(const std::string& parameterScript, const std::vector<std::string>& namesToHide,
                                 const std::string& extraText);

std::string BuildLuminaire2DBlock();
std::string BuildLuminaire3DBlock();
// The circuit name upright in plan, movable by its hotspots; LF line ends.
std::string BuildCircuitText2D();
std::string EditableHotspot2(const std::string& x, const std::string& y, std::int32_t id,
                             const std::string& parameterName, const char* flags);

// The host library's standard object and lamp parameters that a luminaire of ours replaces (48 names, fixed order).
const std::vector<std::string>& StandardParametersToHide();

} // namespace Kandelor::Archicad
