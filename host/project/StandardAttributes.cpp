#include "project/StandardAttributes.hpp"

#include <algorithm>

namespace Host {

std::vector<std::array<double, 4>> StandardPens() {
    // A few named pens first, then a 6 x 6 x 6 colour cube and a grey ramp: every colour the drawings ask for has
    // a close pen.
    std::vector<std::array<double, 4>> pens = {
        {1, 0.0, 0.0, 0.0}, {2, 0.05, 0.25, 0.65}, {3, 0.0, 0.55, 0.15}, {4, 0.85, 0.05, 0.05},
        {5, 0.5, 0.5, 0.5}, {6, 1.0, 0.5, 0.0},    {7, 0.6, 0.0, 0.6},   {8, 0.75, 0.75, 0.75},
    };
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                pens.push_back({double(pens.size() + 1), r / 5.0, g / 5.0, b / 5.0});
    while (pens.size() < 255) {
        const double grey = double(pens.size() - 224) / 31.0;
        pens.push_back({double(pens.size() + 1), grey, grey, grey});
    }
    return pens;
}

namespace {

bool Has(const Project& project, std::int32_t type, const std::string& name) {
    return std::any_of(project.model.attributes.begin(), project.model.attributes.end(),
                       [&](const AttributeRecord& a) { return a.type == type && a.name == name; });
}

void Add(Project& project, AttributeRecord record) {
    auto& model = project.model;
    std::int32_t index = model.highestAttributeIndex[record.type];
    for (const auto& a : model.attributes)
        if (a.type == record.type)
            index = std::max(index, a.index);
    record.index = index + 1;
    model.highestAttributeIndex[record.type] = record.index;
    model.attributes.push_back(std::move(record));
}

} // namespace

void AddStandardAttributes(Project& project) {
    if (!Has(project, 3, "Sólido")) {
        AttributeRecord fill{3, 0, "Sólido", Value::MakeObject(), {}};
        fill.fields["flags"] = 0;
        fill.fields["subType"] = 2;
        Add(project, std::move(fill));
    }
    if (!Has(project, 2, "Linha contínua")) {
        AttributeRecord line{2, 0, "Linha contínua", Value::MakeObject(), {}};
        line.fields["flags"] = 0;
        line.fields["kind"] = 0;
        Add(project, std::move(line));
    }
    if (!Has(project, 9, "Padrão")) {
        AttributeRecord table{9, 0, "Padrão", Value::MakeObject(), Value::MakeObject()};
        table.fields["flags"] = 0;
        table.fields["inEffect"] = true;
        Value pens = Value::MakeArray();
        for (const auto& p : StandardPens())
            pens.Push(Value::Array{int(p[0]), p[1], p[2], p[3]});
        table.defs["pens"] = std::move(pens);
        Add(project, std::move(table));
    }
}

} // namespace Host
