#pragma once

#include <string>

namespace Kandelor::Archicad {

// The cut-operator block of a luminaire's 3D script: kept in one place so that a rebuilt part keeps its operator.
inline constexpr const char* kSolidOperatorStartMarker =
    "! ===== Kandelor: operador de Operacoes de Solidos (nao editar) =====";
inline constexpr const char* kSolidOperatorEndMarker = "! ===== Kandelor: fim do operador =====";

// The first complete operator block (markers and the line break after the last one), or an empty text.
std::string ExtractSolidOperatorBlock(const std::string& script);

// The script without any complete operator block; an unterminated start marker and what follows it stay.
std::string RemoveAllSolidOperatorBlocks(const std::string& script);

// The block, unchanged, followed by the script without its operator blocks.
std::string InsertSolidOperatorBlock(const std::string& script, const std::string& block);

// ASCII letters, digits, '_' and '~', as GDL names are made of.
bool IsGdlWordCharacter(char c);

// True when `word` occurs in `text` as a whole GDL word, ASCII letter case ignored; an empty word never matches.
bool ContainsGdlWord(const std::string& text, const std::string& word);

} // namespace Kandelor::Archicad
