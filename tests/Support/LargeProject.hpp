#pragma once
// Large project files for memory and speed measurements, written as the host writes them (pretty JSON, keys in
// byte order) without holding the whole document in memory. The elements, attributes and databases are those of
// the sample lighting project, repeated with fresh GUIDs and indices until the file reaches the size asked for.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>

#include "project/Json.hpp"

namespace TestSupport {

enum class LargeProjectKind {
    Elements,   // walls, slabs, zones, luminaires with their parameter lists, section elements
    Attributes, // layers, pen tables, line types
    Databases,  // section and worksheet databases
    Strings,    // few elements and module data with long texts
    Numbers,    // the worst case per byte: one list of one-digit numbers without spaces, in undoable area data
};

inline std::string LargeProjectGuid(std::uint64_t n) {
    char text[40];
    std::snprintf(text, sizeof text, "%08llX-0000-4000-8000-%012llX",
                  static_cast<unsigned long long>((n >> 20) & 0xFFFFFFFF),
                  static_cast<unsigned long long>(n & 0xFFFFFFFFFFFF));
    return text;
}

// One value as the host writes it, indented to sit `depth` levels deep.
inline std::string LargeProjectIndented(const Host::Value& v, int depth) {
    std::string text = Host::Json::Write(v, true);
    text.pop_back(); // the document's final line end
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    const std::string indent(std::size_t(depth) * 2, ' ');
    for (char c : text) {
        out.push_back(c);
        if (c == '\n')
            out += indent;
    }
    return out;
}

// Writes a project of about `bytes` bytes; false when the sample cannot be read.
inline bool WriteLargeProject(const std::filesystem::path& file, LargeProjectKind kind, std::uint64_t bytes,
                              const std::filesystem::path& sample) {
    std::ifstream in(sample, std::ios::binary);
    const std::string sampleText((std::istreambuf_iterator<char>(in)), {});
    Host::Value base;
    std::string error;
    if (!Host::Json::Read(sampleText, base, error))
        return false;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    std::uint64_t written = 0, serial = 1;
    auto put = [&](const std::string& s) {
        out << s;
        written += s.size();
    };
    auto listHead = [&](const char* name, bool first) {
        put(std::string(first ? "" : ",") + "\n  \"" + name + "\": [");
    };
    auto item = [&](const Host::Value& v, bool first) {
        put(std::string(first ? "" : ",") + "\n    " + LargeProjectIndented(v, 2));
    };

    put("{");
    // Attributes: the sample's, then (for that kind) copies with fresh indices per type.
    listHead("attributes", true);
    bool first = true;
    for (const auto& a : base["attributes"].AsArray())
        item(a, std::exchange(first, false));
    if (kind == LargeProjectKind::Attributes) {
        std::map<std::int64_t, std::int64_t> next; // per attribute type
        while (written < bytes)
            for (const auto& a : base["attributes"].AsArray()) {
                const std::int64_t index = 1000 + next[a["type"].AsInt()]++;
                Host::Value copy = a;
                copy["index"] = index;
                copy["name"] = a["name"].AsString() + " " + std::to_string(index);
                item(copy, false);
            }
    }
    put("\n  ],");
    put("\n  \"currentStorey\": 0,\n  \"currentWindow\": " + LargeProjectIndented(base["currentWindow"], 1) + ",");
    listHead("databases", true);
    first = true;
    for (const auto& d : base["databases"].AsArray())
        item(d, std::exchange(first, false));
    if (kind == LargeProjectKind::Databases) {
        for (std::int64_t id = 1000; written < bytes; ++id) {
            Host::Value d = Host::Value::MakeObject();
            d["id"] = id;
            d["type"] = id % 2 == 0 ? 2 : 12; // sections and worksheets
            d["guid"] = LargeProjectGuid(serial++);
            d["name"] = "Corte " + std::to_string(id);
            d["drawingScale"] = 50;
            item(d, false);
        }
    }
    put("\n  ],");
    listHead("elements", true);
    first = true;
    for (std::uint64_t round = 0; first || (kind == LargeProjectKind::Elements && written < bytes); ++round)
        for (const auto& e : base["elements"].AsArray()) {
            Host::Value copy = e;
            if (round > 0)
                copy["guid"] = LargeProjectGuid(serial++);
            item(copy, std::exchange(first, false));
        }
    if (kind == LargeProjectKind::Strings) {
        // Texts of 1 MB: a note on a zone and a text element's paragraph.
        std::string text;
        for (std::uint64_t i = 0; written + text.size() < bytes / 2 && text.size() < (1u << 20); ++i)
            text += "Iluminação geral do ambiente, linha " + std::to_string(i) + "\\n";
        for (std::uint64_t n = 0; written < bytes / 2; ++n) {
            Host::Value v = Host::Value::MakeObject();
            v["guid"] = LargeProjectGuid(serial++);
            v["type"] = 15;
            v["storey"] = 0;
            v["fields"]["name"] = text;
            item(v, false);
        }
    }
    put("\n  ],");
    put("\n  \"floorPlanScale\": 100,\n  \"fonts\": [\"Arial\", \"Courier New\"],\n  \"formato\": "
        "\"solvane-projeto\",");
    put("\n  \"moduleData\": {");
    if (kind == LargeProjectKind::Strings) {
        std::string text;
        for (std::uint64_t i = 0; text.size() < (1u << 20); ++i)
            text += "zona " + std::to_string(i) + "\\ttarefa\\tescritório\\n";
        for (std::uint64_t n = 0; written < bytes; ++n)
            put(std::string(n ? "," : "") + "\n    \"Modulo" +
                std::string(n < 10    ? "00"
                            : n < 100 ? "0"
                                      : "") +
                std::to_string(n) + "\": {\n      \"sign\": 1,\n      \"text\": \"" + text +
                "\",\n      \"version\": 1\n    }");
        put("\n  ");
    }
    put("},");
    put("\n  \"projection3D\": \"perspectiva\",\n  \"selection\": [],\n  \"storeys\": " +
        LargeProjectIndented(base["storeys"], 1) + ",");
    if (kind == LargeProjectKind::Numbers) {
        put("\n  \"undoableAreas\": {\"lista\": [0");
        const std::string piece = [] {
            std::string p;
            for (int i = 0; i < 4096; ++i)
                p += ",0";
            return p;
        }();
        while (written < bytes)
            put(piece);
        put("]},");
    }
    put("\n  \"versao\": 1,\n  \"views\": []\n}\n");
    out.close();
    return bool(out);
}

} // namespace TestSupport
