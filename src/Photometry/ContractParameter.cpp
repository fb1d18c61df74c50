#include "Photometry/ContractParameter.hpp"

#include "Photometry/Utf8Text.hpp"

namespace Kandelor::Photometry {

ContractParameter MakeParameter(const char* name, ContractParameterType type, double value, const char* description,
                                bool hidden) {
    ContractParameter parameter;
    parameter.name = name;
    parameter.type = type;
    parameter.description = description;
    parameter.hidden = hidden;
    parameter.value = value;
    return parameter;
}

ContractParameter MakeTextParameter(const char* name, const std::string& text, const char* description) {
    ContractParameter parameter = MakeParameter(name, ContractParameterType::String, 0.0, description, false);
    parameter.text = TruncateUtf8(text, MaxParameterTextBytes);
    return parameter;
}

ContractParameter MakeTitleParameter(const char* name, const char* description) {
    return MakeParameter(name, ContractParameterType::Title, 0.0, description, false);
}

std::optional<ContractParameter> MakeRealArrayParameter(const char* name, const std::vector<double>& values,
                                                        std::int32_t rows, std::int32_t columns,
                                                        const char* description) {
    ContractParameter parameter = MakeParameter(name, ContractParameterType::RealArray, 0.0, description, true);
    const std::int64_t declared = std::int64_t{rows} * std::int64_t{columns};
    if (values.empty() && declared == 0) {
        parameter.rows = 1;
        parameter.columns = 1;
        parameter.values = {0.0};
        return parameter;
    }
    if (rows < 0 || columns < 0 || static_cast<std::uint64_t>(declared) != values.size())
        return std::nullopt;
    parameter.rows = rows;
    parameter.columns = columns;
    parameter.values = values;
    return parameter;
}

bool IsCircuitParameter(const std::string& name) {
    return name == "kdCircuit" || name == "kdCircuitSize" || name == "kdCircuitPen" || name == "kdCircuitX" ||
           name == "kdCircuitY";
}

} // namespace Kandelor::Photometry
