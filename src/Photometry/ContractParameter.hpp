#pragma once

// One library-part parameter as the add-on keeps it, and the makers the luminaire contract is built with.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Kandelor::Photometry {

// Stored and compared as numbers.
enum class ContractParameterType : std::int32_t {
    Integer = 0,
    Real = 1,
    Length = 2,  // metres
    Angle = 3,   // degrees (radians at the host)
    Boolean = 4, // 0 or 1
    String = 5,
    RealArray = 6,
    StringArray = 7,
    Pen = 8,
    Title = 9,
};

struct ContractParameter {
    std::string name;
    ContractParameterType type = ContractParameterType::Real;
    std::string description;
    bool hidden = false;
    double value = 0.0; // every scalar kind, integers as whole numbers
    std::string text;   // String
    std::int32_t rows = 0;
    std::int32_t columns = 0;
    std::vector<double> values;     // RealArray, row after row
    std::vector<std::string> texts; // StringArray
};

inline constexpr std::int32_t ContractVersion = 7;

// Host parameter texts are at most 255 bytes.
inline constexpr std::size_t MaxParameterTextBytes = 255;

ContractParameter MakeParameter(const char* name, ContractParameterType type, double value, const char* description,
                                bool hidden);
ContractParameter MakeTextParameter(const char* name, const std::string& text, const char* description);
ContractParameter MakeTitleParameter(const char* name, const char* description);

// A hidden RealArray. An empty list with nothing declared becomes the single value 0 in a 1 x 1 table; a list that
// does not hold rows x columns values is refused, so no parameter declares a size it does not hold.
std::optional<ContractParameter> MakeRealArrayParameter(const char* name, const std::vector<double>& values,
                                                        std::int32_t rows, std::int32_t columns,
                                                        const char* description);

// The circuit label belongs to the placed luminaire, not to its photometry.
bool IsCircuitParameter(const std::string& name);

} // namespace Kandelor::Photometry
