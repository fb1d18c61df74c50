#include "project/ProjectFile.hpp"

#include "api/Attributes.hpp"
#include "gs/Utf8.hpp"

#include "platform/AtomicFile.hpp"
#include "platform/PosixFiles.hpp"
#include "project/Json.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <map>
#include <set>
#include <unistd.h>

namespace Host::ProjectFile {

namespace {

constexpr std::size_t MaxProjectBytes = std::size_t(512) << 20;

Value GuidValue(const API_Guid& g) {
    return g.IsNull() ? Value() : Value(g.ToString());
}

bool IsUtf8Text(const std::vector<std::uint8_t>& bytes) {
    std::string s(bytes.begin(), bytes.end());
    if (s.find('\0') != std::string::npos)
        return false;
    return GS::Utf16ToUtf8(GS::Utf8ToUtf16(s)) == s;
}

constexpr char Base64Chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Base64(const std::vector<std::uint8_t>& bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        std::uint32_t n = std::uint32_t(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            n |= std::uint32_t(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size())
            n |= bytes[i + 2];
        out.push_back(Base64Chars[(n >> 18) & 63]);
        out.push_back(Base64Chars[(n >> 12) & 63]);
        out.push_back(i + 1 < bytes.size() ? Base64Chars[(n >> 6) & 63] : '=');
        out.push_back(i + 2 < bytes.size() ? Base64Chars[n & 63] : '=');
    }
    return out;
}

bool FromBase64(const std::string& text, std::vector<std::uint8_t>& out) {
    if (text.size() % 4 != 0)
        return false;
    out.clear();
    for (std::size_t i = 0; i < text.size(); i += 4) {
        std::uint32_t n = 0;
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            char c = text[i + std::size_t(k)];
            const char* p = c == '=' ? nullptr : std::strchr(Base64Chars, c);
            if (c == '=' && i + 4 == text.size() && k >= 2) {
                ++pad;
                n <<= 6;
                continue;
            }
            if (p == nullptr || c == '\0' || pad > 0)
                return false;
            n = (n << 6) | std::uint32_t(p - Base64Chars);
        }
        out.push_back(std::uint8_t(n >> 16));
        if (pad < 2)
            out.push_back(std::uint8_t(n >> 8));
        if (pad < 1)
            out.push_back(std::uint8_t(n));
    }
    return true;
}

// Field checks with the path of the field in the message.
struct Checker {
    std::string error;

    bool Fail(const std::string& where, const std::string& what) {
        if (error.empty())
            error = where + ": " + what;
        return false;
    }
    bool Object(const Value& v, const std::string& where) { return v.IsObject() || Fail(where, "deve ser um objeto"); }
    bool Array(const Value& v, const std::string& where) { return v.IsArray() || Fail(where, "deve ser uma lista"); }
    bool Int(const Value& v, const std::string& where, std::int64_t lo, std::int64_t hi, std::int64_t& out) {
        if (!v.IsInt())
            return Fail(where, "deve ser um número inteiro");
        out = v.AsInt();
        if (out < lo || out > hi)
            return Fail(where, "fora do intervalo " + std::to_string(lo) + " a " + std::to_string(hi));
        return true;
    }
    bool OptInt(const Value& v, const std::string& where, std::int64_t lo, std::int64_t hi, std::int64_t& out) {
        return v.IsNull() || Int(v, where, lo, hi, out);
    }
    bool Number(const Value& v, const std::string& where, double& out) {
        if (!v.IsNumeric())
            return Fail(where, "deve ser um número");
        out = v.AsNumber();
        // A file never holds one (the text has no form for it); a value about to be stored may, and would be
        // written as null.
        return std::isfinite(out) || Fail(where, "deve ser um número finito");
    }
    bool Text(const Value& v, const std::string& where, std::string& out) {
        if (!v.IsString())
            return Fail(where, "deve ser um texto");
        out = v.AsString();
        return true;
    }
    bool OptText(const Value& v, const std::string& where, std::string& out) {
        return v.IsNull() || Text(v, where, out);
    }
    bool Bool(const Value& v, const std::string& where, bool& out) {
        if (v.IsNull())
            return true;
        if (!v.IsBool())
            return Fail(where, "deve ser true ou false");
        out = v.AsBool();
        return true;
    }
    bool Guid(const Value& v, const std::string& where, API_Guid& out, bool required) {
        if (v.IsNull())
            return !required || Fail(where, "falta o GUID");
        if (!v.IsString())
            return Fail(where, "deve ser um GUID em texto");
        auto g = GS::ParseGuid(v.AsString());
        if (!g)
            return Fail(where, "GUID inválido " + Json::Excerpt(v));
        out = *g;
        return true;
    }
    bool Keys(const Value& v, const std::string& where, std::initializer_list<const char*> allowed) {
        for (const auto& [key, member] : v.AsObject()) {
            bool ok = false;
            for (const char* a : allowed)
                ok = ok || key == a;
            if (!ok)
                return Fail(where, "campo desconhecido " + Json::Excerpt(Value(key)));
        }
        return true;
    }
};

std::string At(const std::string& list, std::size_t i) {
    return list + "[" + std::to_string(i) + "]";
}

// The element types the host knows (api/Elements.hpp): any other number would be saved back as it came.
bool IsElementType(std::int64_t type) {
    static const std::set<std::int64_t> known{
        API_WallID,  API_ColumnID,   API_BeamID,  API_WindowID,    API_DoorID,    API_ObjectID,    API_LampID,
        API_SlabID,  API_RoofID,     API_MeshID,  API_DimensionID, API_TextID,    API_ZoneID,      API_HatchID,
        API_LineID,  API_PolyLineID, API_ArcID,   API_CircleID,    API_SplineID,  API_SectElemID,  API_CurtainWallID,
        API_ShellID, API_SkylightID, API_MorphID, API_StairID,     API_RailingID, API_ViewMarkerID};
    return known.contains(type);
}

// The kind of every element field the host and the add-on read; a field of another name is kept unchecked.
enum class FieldKind { Number, Integer, Boolean, Text, Colour };

bool CheckElementFields(const Value& fields, const std::string& where, Checker& c) {
    static const std::map<std::string, FieldKind, std::less<>> kinds{{"a", FieldKind::Number},
                                                                     {"angle", FieldKind::Number},
                                                                     {"b", FieldKind::Number},
                                                                     {"baseOffset", FieldKind::Number},
                                                                     {"begX", FieldKind::Number},
                                                                     {"begY", FieldKind::Number},
                                                                     {"bottomOffset", FieldKind::Number},
                                                                     {"endX", FieldKind::Number},
                                                                     {"endY", FieldKind::Number},
                                                                     {"height", FieldKind::Number},
                                                                     {"level", FieldKind::Number},
                                                                     {"offset", FieldKind::Number},
                                                                     {"thickness", FieldKind::Number},
                                                                     {"x", FieldKind::Number},
                                                                     {"y", FieldKind::Number},
                                                                     {"flags", FieldKind::Integer},
                                                                     {"libInd", FieldKind::Integer},
                                                                     {"parentType", FieldKind::Integer},
                                                                     {"subType", FieldKind::Integer},
                                                                     {"surface", FieldKind::Integer},
                                                                     {"inEffect", FieldKind::Boolean},
                                                                     {"lightOn", FieldKind::Boolean},
                                                                     {"mirrored", FieldKind::Boolean},
                                                                     {"name", FieldKind::Text},
                                                                     {"number", FieldKind::Text},
                                                                     {"parentGuid", FieldKind::Text},
                                                                     {"lightColor", FieldKind::Colour}};
    for (const auto& [key, value] : fields.AsObject()) {
        const auto kind = kinds.find(key);
        if (kind == kinds.end())
            continue;
        const std::string field = where + "." + key;
        double number = 0.0;
        std::int64_t integer = 0;
        bool flag = false;
        std::string text;
        switch (kind->second) {
        case FieldKind::Number:
            if (!c.Number(value, field, number))
                return false;
            break;
        case FieldKind::Integer:
            if (!c.Int(value, field, INT32_MIN, INT32_MAX, integer))
                return false;
            break;
        case FieldKind::Boolean:
            if (!c.Bool(value, field, flag))
                return false;
            break;
        case FieldKind::Text:
            if (!c.Text(value, field, text))
                return false;
            break;
        case FieldKind::Colour:
            if (!c.Array(value, field) || value.Size() != 3)
                return c.Fail(field, "deve ser uma lista de três números");
            for (std::size_t i = 0; i < 3; ++i) {
                if (!c.Number(value.At(i), At(field, i), number))
                    return false;
            }
            break;
        }
    }
    return true;
}

// A list of points, each 2 or 3 numbers (x, y and a height where the element has one): a text or a missing value
// read as 0 would put the element somewhere else without a word.
bool CheckPoints(const Value& points, const std::string& where, Checker& c) {
    if (points.IsNull())
        return true;
    if (!c.Array(points, where))
        return false;
    for (std::size_t i = 0; i < points.Size(); ++i) {
        const Value& point = points.At(i);
        const std::string at = At(where, i);
        if (!point.IsArray() || point.Size() < 2 || point.Size() > 3)
            return c.Fail(at, "deve ser uma lista de 2 ou 3 números");
        double number = 0.0;
        for (std::size_t k = 0; k < point.Size(); ++k)
            if (!c.Number(point.At(k), At(at, k), number))
                return false;
    }
    return true;
}

bool CheckIntegers(const Value& list, const std::string& where, Checker& c) {
    if (list.IsNull())
        return true;
    if (!c.Array(list, where))
        return false;
    std::int64_t integer = 0;
    for (std::size_t i = 0; i < list.Size(); ++i)
        if (!c.Int(list.At(i), At(where, i), INT32_MIN, INT32_MAX, integer))
            return false;
    return true;
}

// The geometry an element keeps in its memo and its own body: the places the host and the add-on take
// coordinates from. `where` names the element ("elements[3]"; empty for fields alone).
bool CheckElementGeometry(const Value& fields, const Value& memo, const std::string& where, Checker& c) {
    const std::string prefix = where.empty() ? where : where + ".";
    const Value& polygon = memo["polygon"];
    if (!polygon.IsNull()) {
        const std::string at = prefix + "memo.polygon";
        if (!c.Object(polygon, at) || !CheckPoints(polygon["coords"], at + ".coords", c) ||
            !CheckIntegers(polygon["pends"], at + ".pends", c))
            return false;
        const Value& arcs = polygon["parcs"];
        if (!arcs.IsNull() && !c.Array(arcs, at + ".parcs"))
            return false;
        for (std::size_t i = 0; i < arcs.Size(); ++i) {
            const Value& arc = arcs.At(i);
            const std::string arcAt = At(at + ".parcs", i);
            std::int64_t index = 0;
            double angle = 0.0;
            if (!arc.IsArray() || arc.Size() != 3)
                return c.Fail(arcAt, "deve ser uma lista de dois índices e um ângulo");
            if (!c.Int(arc.At(0), At(arcAt, 0), INT32_MIN, INT32_MAX, index) ||
                !c.Int(arc.At(1), At(arcAt, 1), INT32_MIN, INT32_MAX, index) ||
                !c.Number(arc.At(2), At(arcAt, 2), angle))
                return false;
        }
    }
    if (!memo["allData"].IsNull() && (!c.Object(memo["allData"], prefix + "memo.allData") ||
                                      !CheckPoints(memo["allData"]["coords"], prefix + "memo.allData.coords", c)))
        return false;
    if (!memo["body"].IsNull() && (!c.Object(memo["body"], prefix + "memo.body") ||
                                   !CheckPoints(memo["body"]["vertices"], prefix + "memo.body.vertices", c)))
        return false;
    const Value& marker = memo["markerData"];
    if (!marker.IsNull() && (!c.Object(marker, prefix + "memo.markerData") ||
                             !CheckPoints(marker["line"], prefix + "memo.markerData.line", c) ||
                             !CheckPoints(marker["depth"], prefix + "memo.markerData.depth", c)))
        return false;
    // An object's own body: one mesh, or a list of them.
    const Value& mesh = fields["mesh3d"];
    if (mesh.IsObject())
        return CheckPoints(mesh["vertices"], prefix + "fields.mesh3d.vertices", c);
    for (std::size_t i = 0; mesh.IsArray() && i < mesh.Size(); ++i) {
        const std::string at = At(prefix + "fields.mesh3d", i);
        if (!c.Object(mesh.At(i), at) || !CheckPoints(mesh.At(i)["vertices"], at + ".vertices", c))
            return false;
    }
    return true;
}

bool CheckElement(const Value& fields, const Value& memo, const std::string& where, Checker& c) {
    const std::string prefix = where.empty() ? where : where + ".";
    if (!fields.IsNull() && (!c.Object(fields, prefix + "fields") || !CheckElementFields(fields, prefix + "fields", c)))
        return false;
    if (!memo.IsNull() && !c.Object(memo, prefix + "memo"))
        return false;
    return CheckElementGeometry(fields, memo, where, c);
}

} // namespace

bool CheckElementValues(const Value& fields, const Value& memo, const std::string& where, std::string& error) {
    Checker c;
    if (CheckElement(fields, memo, where, c))
        return true;
    error = c.error;
    return false;
}

namespace {

// What the elements of a document refer to: its storeys, drawing databases and attributes by (type, index).
struct Frame {
    std::set<std::int64_t> storeys;
    std::set<std::int64_t> databases;
    std::set<std::pair<std::int64_t, std::int64_t>> attributes;
};

Frame FrameOf(const Project& p) {
    Frame f;
    for (const auto& s : p.storeys)
        f.storeys.insert(s.index);
    for (const auto& d : p.databases)
        f.databases.insert(d.id);
    for (const auto& a : p.model.attributes)
        f.attributes.insert({a.type, a.index});
    return f;
}

// An element's place in the document, as the reader takes it: a known type, a GUID, and a storey, database and layer
// the document has.
bool CheckElementHead(const API_Guid& guid, std::int64_t type, std::int64_t storey, std::int64_t layer,
                      std::int64_t database, const std::string& where, const Frame& frame, Checker& c) {
    if (guid.IsNull())
        return c.Fail(where + ".guid", "GUID nulo");
    if (!IsElementType(type))
        return c.Fail(where + ".type", "tipo de elemento desconhecido " + std::to_string(type));
    if (!frame.storeys.empty() && !frame.storeys.contains(storey))
        return c.Fail(where + ".storey", "não há pavimento com esse índice");
    if (database != 0 && !frame.databases.contains(database))
        return c.Fail(where + ".database", "não há banco de desenho com esse id");
    if (layer != 0 && !frame.attributes.contains({API_LayerID, layer}))
        return c.Fail(where + ".layer", "o elemento " + guid.ToString() + " está numa camada que não existe");
    return true;
}

Value StoreyJson(const StoreyRecord& s) {
    Value v = Value::MakeObject();
    v["index"] = int(s.index);
    v["level"] = s.level;
    v["name"] = s.name;
    return v;
}

Value DatabaseJson(const DatabaseRecord& d) {
    Value v = Value::MakeObject();
    v["id"] = d.id;
    v["type"] = d.type;
    v["guid"] = GuidValue(d.guid);
    v["name"] = d.name;
    if (!d.ref.empty())
        v["ref"] = d.ref;
    if (!d.linkedElement.IsNull())
        v["linkedElement"] = GuidValue(d.linkedElement);
    v["drawingScale"] = d.drawingScale;
    if (d.drawingOffset != 0.0)
        v["drawingOffset"] = d.drawingOffset;
    if (d.drawingSign != 1.0)
        v["drawingSign"] = d.drawingSign;
    return v;
}

Value WindowJson(const API_WindowInfo& w) {
    Value window = Value::MakeObject();
    window["type"] = w.typeID;
    if (w.index != 0)
        window["database"] = w.index;
    return window;
}

std::vector<const ElementRecord*> InCreationOrder(const Project& project) {
    std::vector<const ElementRecord*> ordered;
    ordered.reserve(project.model.elements.size());
    for (const auto& [guid, e] : project.model.elements)
        ordered.push_back(&e);
    std::sort(ordered.begin(), ordered.end(), [](auto* a, auto* b) { return a->serial < b->serial; });
    return ordered;
}

Value ElementJson(const ElementRecord& e) {
    Value v = Value::MakeObject();
    v["guid"] = GuidValue(e.head.guid);
    v["type"] = e.head.typeID;
    v["storey"] = int(e.head.floorInd);
    if (e.head.layer != 0)
        v["layer"] = e.head.layer;
    if (e.database != 0)
        v["database"] = e.database;
    if (!e.fields.IsNull() && e.fields.Size() > 0)
        v["fields"] = e.fields;
    if (!e.memo.IsNull() && e.memo.Size() > 0)
        v["memo"] = e.memo;
    if (e.hotlinked)
        v["hotlinked"] = true;
    if (e.reservedByOther)
        v["reservedByOther"] = true;
    if (e.renovationHidden)
        v["renovationHidden"] = true;
    return v;
}

Value AttributeJson(const AttributeRecord& a) {
    Value v = Value::MakeObject();
    v["type"] = a.type;
    v["index"] = a.index;
    v["name"] = a.name;
    if (a.fields.Size() > 0)
        v["fields"] = a.fields;
    if (!a.defs.IsNull())
        v["defs"] = a.defs;
    return v;
}

Value ModuleDataJson(const ModuleDataRecord& m) {
    Value v = Value::MakeObject();
    v["version"] = m.version;
    v["sign"] = int(m.sign);
    if (IsUtf8Text(m.bytes))
        v["text"] = std::string(m.bytes.begin(), m.bytes.end());
    else
        v["base64"] = Base64(m.bytes);
    return v;
}

Value SelectionJson(const Project& project) {
    Value selection = Value::MakeArray();
    // Elements deleted since they were selected drop out, so the file opens again.
    for (const auto& g : project.selection)
        if (project.model.elements.count(g) != 0)
            selection.Push(GuidValue(g));
    return selection;
}

Value ViewJson(const ViewRecord& v) {
    Value o = Value::MakeObject();
    o["guid"] = GuidValue(v.guid);
    o["itemType"] = v.itemType;
    o["windowType"] = v.windowType;
    o["floorNum"] = int(v.floorNum);
    o["name"] = v.name;
    o["customName"] = v.customName;
    o["saveLaySet"] = v.saveLaySet;
    if (!v.layerCombination.empty())
        o["layerCombination"] = v.layerCombination;
    if (!v.layerStats.IsNull())
        o["layerStats"] = v.layerStats;
    o["saveDScale"] = v.saveDScale;
    o["drawingScale"] = v.drawingScale;
    return o;
}

Value FontsJson(const Project& project) {
    Value fonts = Value::MakeArray();
    for (const auto& f : project.fonts)
        fonts.Push(f);
    return fonts;
}

const char* ProjectionJson(const Project& project) {
    return project.perspective3D ? "perspectiva" : "axonometria";
}

// The document written member by member in key order (as Json::Write orders them), one list entry at a time, so
// that saving needs little more than the project itself. false, with the element named, for an element the reader
// would refuse: a file that no longer opens loses the whole project. `frame` holds what the reader will know of the
// storeys, databases and attributes.
bool WriteProject(const Project& project, const Frame& frame, Json::StreamWriter& w, std::string& fault) {
    auto list = [&](const char* key, const auto& records, auto toJson) {
        w.Key(key);
        w.BeginArray();
        for (const auto& r : records)
            w.Put(toJson(r));
        w.End();
    };
    w.BeginObject();
    if (project.areas.Size() > 0)
        w.Key("areas"), w.Put(project.areas);
    list("attributes", project.model.attributes, AttributeJson);
    w.Key("currentStorey"), w.Put(int(project.currentStorey));
    w.Key("currentWindow"), w.Put(WindowJson(project.currentWindow));
    list("databases", project.databases, DatabaseJson);
    w.Key("elements");
    w.BeginArray();
    std::size_t index = 0;
    for (const ElementRecord* e : InCreationOrder(project)) {
        const std::string where = At("elements", index++);
        Checker c;
        if (!CheckElementHead(e->head.guid, e->head.typeID, e->head.floorInd, e->head.layer, e->database, where, frame,
                              c)) {
            fault = c.error;
            return false;
        }
        if (!CheckElementValues(e->fields, e->memo, where, fault))
            return false;
        w.Put(ElementJson(*e));
        if (w.Failed())
            return true; // the text is abandoned; the caller says why
    }
    w.End();
    w.Key("floorPlanScale"), w.Put(project.floorPlanScale);
    w.Key("fonts"), w.Put(FontsJson(project));
    w.Key("formato"), w.Put(FormatName);
    w.Key("moduleData");
    w.BeginObject();
    for (const auto& [name, m] : project.moduleData)
        w.Key(name), w.Put(ModuleDataJson(m));
    w.End();
    w.Key("projection3D"), w.Put(ProjectionJson(project));
    w.Key("selection"), w.Put(SelectionJson(project));
    list("storeys", project.storeys, StoreyJson);
    if (project.model.areas.Size() > 0)
        w.Key("undoableAreas"), w.Put(project.model.areas);
    w.Key("versao"), w.Put(FormatVersion);
    list("views", project.views, ViewJson);
    w.End();
    return true;
}

} // namespace

namespace {

// The document without its elements, selection and what the areas hold: what the elements refer to, checked by the
// reader itself before a save writes anything.
Value FrameJson(const Project& project) {
    Value root = Value::MakeObject();
    root["formato"] = FormatName;
    root["versao"] = FormatVersion;
    Value storeys = Value::MakeArray();
    for (const auto& s : project.storeys)
        storeys.Push(StoreyJson(s));
    root["storeys"] = std::move(storeys);
    root["currentStorey"] = int(project.currentStorey);
    root["floorPlanScale"] = project.floorPlanScale;
    Value databases = Value::MakeArray();
    for (const auto& d : project.databases)
        databases.Push(DatabaseJson(d));
    root["databases"] = std::move(databases);
    root["currentWindow"] = WindowJson(project.currentWindow);
    Value attributes = Value::MakeArray();
    for (const auto& a : project.model.attributes)
        attributes.Push(AttributeJson(a));
    root["attributes"] = std::move(attributes);
    Value modules = Value::MakeObject();
    for (const auto& [name, m] : project.moduleData)
        modules[name] = ModuleDataJson(m);
    root["moduleData"] = std::move(modules);
    Value views = Value::MakeArray();
    for (const auto& v : project.views)
        views.Push(ViewJson(v));
    root["views"] = std::move(views);
    root["fonts"] = FontsJson(project);
    root["projection3D"] = ProjectionJson(project);
    // Of the areas only their kind: the reader takes any object.
    if (project.areas.Size() > 0)
        root["areas"] = project.areas.IsObject() ? Value::MakeObject() : project.areas;
    if (project.model.areas.Size() > 0)
        root["undoableAreas"] = project.model.areas.IsObject() ? Value::MakeObject() : project.model.areas;
    return root;
}

} // namespace

Value ToJson(const Project& project) {
    Value root = FrameJson(project);
    Value elements = Value::MakeArray();
    for (const ElementRecord* e : InCreationOrder(project))
        elements.Push(ElementJson(*e));
    root["elements"] = std::move(elements);
    root["selection"] = SelectionJson(project);
    if (project.areas.Size() > 0)
        root["areas"] = project.areas;
    if (project.model.areas.Size() > 0)
        root["undoableAreas"] = project.model.areas;
    return root;
}

bool FromJson(Value document, Project& out, std::string& error) {
    const Value& json = document;
    Checker c;
    Project p;
    Frame frame; // what the elements may refer to, as it is read
    auto done = [&](bool ok) {
        if (!ok) {
            error = c.error;
            return false;
        }
        out = std::move(p);
        return true;
    };
    if (!c.Object(json, "projeto"))
        return done(false);
    if (!c.Keys(json, "projeto",
                {"formato", "versao", "storeys", "currentStorey", "floorPlanScale", "databases", "currentWindow",
                 "elements", "attributes", "moduleData", "selection", "views", "fonts", "projection3D", "areas",
                 "undoableAreas"}))
        return done(false);
    if (json["formato"].AsString() != FormatName)
        return done(c.Fail("formato", std::string("não é um projeto Solvane (esperado \"") + FormatName + "\")"));
    std::int64_t version = 0;
    if (!c.Int(json["versao"], "versao", 1, FormatVersion, version))
        return done(false);

    const Value& storeys = json["storeys"];
    if (!storeys.IsNull() && !c.Array(storeys, "storeys"))
        return done(false);
    for (std::size_t i = 0; i < storeys.Size(); ++i) {
        const Value& s = storeys.At(i);
        std::string where = At("storeys", i);
        StoreyRecord r;
        std::int64_t index = 0;
        if (!c.Object(s, where) || !c.Keys(s, where, {"index", "level", "name"}) ||
            !c.Int(s["index"], where + ".index", INT16_MIN, INT16_MAX, index) ||
            !c.Number(s["level"], where + ".level", r.level) || !c.OptText(s["name"], where + ".name", r.name))
            return done(false);
        if (!frame.storeys.insert(index).second)
            return done(c.Fail(where + ".index", "pavimento repetido"));
        r.index = std::int16_t(index);
        p.storeys.push_back(r);
    }
    std::sort(p.storeys.begin(), p.storeys.end(), [](auto& a, auto& b) { return a.index < b.index; });
    for (std::size_t i = 1; i < p.storeys.size(); ++i)
        if (p.storeys[i].index != p.storeys[i - 1].index + 1)
            return done(c.Fail("storeys", "os índices dos pavimentos devem ser consecutivos"));
    std::int64_t current = p.storeys.empty() ? 0 : p.storeys.front().index;
    if (!c.OptInt(json["currentStorey"], "currentStorey", INT16_MIN, INT16_MAX, current))
        return done(false);
    if (!p.storeys.empty() && !frame.storeys.contains(current))
        return done(c.Fail("currentStorey", "não há pavimento com esse índice"));
    p.currentStorey = std::int16_t(current);
    std::int64_t scale = 100;
    if (!c.OptInt(json["floorPlanScale"], "floorPlanScale", 1, 1000000, scale))
        return done(false);
    p.floorPlanScale = std::int32_t(scale);

    if (!json["databases"].IsNull() && !c.Array(json["databases"], "databases"))
        return done(false);
    Value::Array databases = std::move(document["databases"].MutableArray());
    p.databases.reserve(databases.size());
    // Sets keep the checks linear in the size of the file: a list searched per entry made large projects slow.
    std::set<API_Guid> databaseGuids;
    for (std::size_t i = 0; i < databases.size(); ++i) {
        const Value d = std::move(databases[i]);
        std::string where = At("databases", i);
        DatabaseRecord r;
        std::int64_t id = 0, type = 0, dscale = 100;
        if (!c.Object(d, where) ||
            !c.Keys(d, where,
                    {"id", "type", "guid", "name", "ref", "linkedElement", "drawingScale", "drawingOffset",
                     "drawingSign"}) ||
            !c.Int(d["id"], where + ".id", 1, INT32_MAX, id) || !c.Int(d["type"], where + ".type", 1, 100, type) ||
            !c.Guid(d["guid"], where + ".guid", r.guid, true) || !c.OptText(d["name"], where + ".name", r.name) ||
            !c.OptText(d["ref"], where + ".ref", r.ref) ||
            !c.Guid(d["linkedElement"], where + ".linkedElement", r.linkedElement, false) ||
            !c.OptInt(d["drawingScale"], where + ".drawingScale", 1, 1000000, dscale))
            return done(false);
        if (type != APIWind_SectionID && type != APIWind_ElevationID && type != APIWind_InteriorElevationID &&
            type != APIWind_WorksheetID)
            return done(c.Fail(where + ".type", "tipo de janela sem banco de desenho próprio"));
        if (!frame.databases.insert(id).second || !databaseGuids.insert(r.guid).second)
            return done(c.Fail(where, "banco de desenho repetido"));
        if (d.Has("drawingOffset") && !c.Number(d["drawingOffset"], where + ".drawingOffset", r.drawingOffset))
            return done(false);
        if (d.Has("drawingSign") && (!c.Number(d["drawingSign"], where + ".drawingSign", r.drawingSign) ||
                                     (r.drawingSign != 1.0 && r.drawingSign != -1.0)))
            return done(c.Fail(where + ".drawingSign", "deve ser 1 ou -1"));
        r.id = std::int32_t(id), r.type = std::int32_t(type), r.drawingScale = std::int32_t(dscale);
        p.databases.push_back(r);
    }

    const Value& window = json["currentWindow"];
    if (!window.IsNull()) {
        std::int64_t type = 0, id = 0;
        if (!c.Object(window, "currentWindow") || !c.Keys(window, "currentWindow", {"type", "database"}) ||
            !c.Int(window["type"], "currentWindow.type", 1, 100, type) ||
            !c.OptInt(window["database"], "currentWindow.database", 0, INT32_MAX, id))
            return done(false);
        if (type == APIWind_FloorPlanID || type == APIWind_3DModelID) {
            p.currentWindow = API_WindowInfo{std::int32_t(type), 0, {}};
        } else {
            const DatabaseRecord* found = nullptr;
            for (const auto& d : p.databases)
                if (d.id == id && d.type == type)
                    found = &d;
            if (found == nullptr)
                return done(c.Fail("currentWindow", "não há banco de desenho com esse tipo e id"));
            p.currentWindow = API_WindowInfo{found->type, found->id, found->guid};
        }
    }

    // Attributes before the elements, which name their layers.
    if (!json["attributes"].IsNull() && !c.Array(json["attributes"], "attributes"))
        return done(false);
    Value::Array attributes = std::move(document["attributes"].MutableArray());
    p.model.attributes.reserve(attributes.size());
    for (std::size_t i = 0; i < attributes.size(); ++i) {
        Value entry = std::move(attributes[i]);
        const Value& a = entry;
        std::string where = At("attributes", i);
        AttributeRecord r;
        std::int64_t type = 0, index = 0;
        if (!c.Object(a, where) || !c.Keys(a, where, {"type", "index", "name", "fields", "defs"}) ||
            !c.Int(a["type"], where + ".type", 1, 100, type) ||
            !c.Int(a["index"], where + ".index", 1, INT32_MAX, index) || !c.OptText(a["name"], where + ".name", r.name))
            return done(false);
        if (!a["fields"].IsNull() && !c.Object(a["fields"], where + ".fields"))
            return done(false);
        if (!frame.attributes.insert({type, index}).second)
            return done(c.Fail(where, "atributo repetido"));
        r.type = std::int32_t(type), r.index = std::int32_t(index);
        r.fields = a["fields"].IsNull() ? Value::MakeObject() : std::move(entry["fields"]);
        r.defs = std::move(entry["defs"]);
        p.model.attributes.push_back(std::move(r));
    }

    if (!json["elements"].IsNull() && !c.Array(json["elements"], "elements"))
        return done(false);
    Value::Array elements = std::move(document["elements"].MutableArray());
    for (std::size_t i = 0; i < elements.size(); ++i) {
        // Each entry is freed once its fields and memo have moved into the project.
        Value entry = std::move(elements[i]);
        const Value& e = entry;
        std::string where = At("elements", i);
        ElementRecord r;
        std::int64_t type = 0, storey = 0, layer = 0, database = 0;
        if (!c.Object(e, where) ||
            !c.Keys(e, where,
                    {"guid", "type", "storey", "layer", "database", "fields", "memo", "hotlinked", "reservedByOther",
                     "renovationHidden"}) ||
            !c.Guid(e["guid"], where + ".guid", r.head.guid, true) ||
            !c.Int(e["type"], where + ".type", 1, 1000, type) ||
            !c.OptInt(e["storey"], where + ".storey", INT16_MIN, INT16_MAX, storey) ||
            !c.OptInt(e["layer"], where + ".layer", 0, INT32_MAX, layer) ||
            !c.OptInt(e["database"], where + ".database", 0, INT32_MAX, database) ||
            !c.Bool(e["hotlinked"], where + ".hotlinked", r.hotlinked) ||
            !c.Bool(e["reservedByOther"], where + ".reservedByOther", r.reservedByOther) ||
            !c.Bool(e["renovationHidden"], where + ".renovationHidden", r.renovationHidden))
            return done(false);
        if (!CheckElementHead(r.head.guid, type, storey, layer, database, where, frame, c) ||
            !CheckElement(e["fields"], e["memo"], where, c))
            return done(false);
        r.head.typeID = std::int32_t(type);
        r.head.floorInd = std::int16_t(storey);
        r.head.layer = std::int32_t(layer);
        r.database = std::int32_t(database);
        r.fields = e["fields"].IsNull() ? Value::MakeObject() : std::move(entry["fields"]);
        r.memo = std::move(entry["memo"]);
        r.serial = p.model.nextSerial++;
        const API_Guid guid = r.head.guid;
        if (!p.model.elements.emplace(guid, std::move(r)).second)
            return done(c.Fail(where + ".guid", "elemento repetido " + guid.ToString()));
    }

    const Value& modules = json["moduleData"];
    if (!modules.IsNull() && !c.Object(modules, "moduleData"))
        return done(false);
    for (const auto& [name, m] : modules.AsObject()) {
        std::string where = "moduleData." + name;
        ModuleDataRecord r;
        std::int64_t ver = 0, sign = 0;
        if (!c.Object(m, where) || !c.Keys(m, where, {"version", "sign", "text", "base64"}) ||
            !c.Int(m["version"], where + ".version", INT32_MIN, INT32_MAX, ver) ||
            !c.OptInt(m["sign"], where + ".sign", INT16_MIN, INT16_MAX, sign))
            return done(false);
        if (m.Has("text") == m.Has("base64"))
            return done(c.Fail(where, "deve ter \"text\" ou \"base64\""));
        std::string text;
        if (m.Has("text")) {
            if (!c.Text(m["text"], where + ".text", text))
                return done(false);
            r.bytes.assign(text.begin(), text.end());
        } else if (!c.Text(m["base64"], where + ".base64", text) || !FromBase64(text, r.bytes)) {
            return done(c.Fail(where + ".base64", "base64 inválido"));
        }
        r.version = std::int32_t(ver), r.sign = std::int16_t(sign);
        p.moduleData[name] = std::move(r);
    }

    const Value& selection = json["selection"];
    if (!selection.IsNull() && !c.Array(selection, "selection"))
        return done(false);
    for (std::size_t i = 0; i < selection.Size(); ++i) {
        API_Guid g;
        if (!c.Guid(selection.At(i), At("selection", i), g, true))
            return done(false);
        if (p.model.elements.find(g) == p.model.elements.end())
            return done(c.Fail(At("selection", i), "elemento selecionado não existe"));
        p.selection.push_back(g);
    }
    const Value& views = json["views"];
    if (!views.IsNull() && !c.Array(views, "views"))
        return done(false);
    for (std::size_t i = 0; i < views.Size(); ++i) {
        const Value& v = views.At(i);
        std::string where = At("views", i);
        ViewRecord r;
        std::int64_t itemType = 0, windowType = 0, floorNum = 0, scale = 0;
        if (!c.Object(v, where) ||
            !c.Keys(v, where,
                    {"guid", "itemType", "windowType", "floorNum", "name", "customName", "saveLaySet",
                     "layerCombination", "layerStats", "saveDScale", "drawingScale"}) ||
            !c.Guid(v["guid"], where + ".guid", r.guid, true) ||
            !c.Int(v["itemType"], where + ".itemType", 1, 100, itemType) ||
            !c.Int(v["windowType"], where + ".windowType", 1, 100, windowType) ||
            !c.OptInt(v["floorNum"], where + ".floorNum", INT16_MIN, INT16_MAX, floorNum) ||
            !c.Text(v["name"], where + ".name", r.name) ||
            !c.Bool(v["customName"], where + ".customName", r.customName) ||
            !c.Bool(v["saveLaySet"], where + ".saveLaySet", r.saveLaySet) ||
            !c.OptText(v["layerCombination"], where + ".layerCombination", r.layerCombination) ||
            !c.Bool(v["saveDScale"], where + ".saveDScale", r.saveDScale) ||
            !c.OptInt(v["drawingScale"], where + ".drawingScale", 0, 1000000, scale))
            return done(false);
        if (!v["layerStats"].IsNull() && !c.Object(v["layerStats"], where + ".layerStats"))
            return done(false);
        r.itemType = std::int32_t(itemType), r.windowType = std::int32_t(windowType);
        r.floorNum = std::int16_t(floorNum), r.drawingScale = std::int32_t(scale);
        r.layerStats = v["layerStats"];
        p.views.push_back(std::move(r));
    }
    const Value& fonts = json["fonts"];
    if (!fonts.IsNull()) {
        if (!c.Array(fonts, "fonts"))
            return done(false);
        p.fonts.clear();
        for (std::size_t i = 0; i < fonts.Size(); ++i) {
            std::string name;
            if (!c.Text(fonts.At(i), At("fonts", i), name))
                return done(false);
            p.fonts.push_back(name);
        }
    }
    const Value& projection = json["projection3D"];
    if (!projection.IsNull()) {
        if (projection.AsString() != "perspectiva" && projection.AsString() != "axonometria")
            return done(c.Fail("projection3D", "deve ser \"perspectiva\" ou \"axonometria\""));
        p.perspective3D = projection.AsString() == "perspectiva";
    }
    if (!json["areas"].IsNull() && !c.Object(json["areas"], "areas"))
        return done(false);
    if (!json["undoableAreas"].IsNull() && !c.Object(json["undoableAreas"], "undoableAreas"))
        return done(false);
    p.areas = std::move(document["areas"]);
    p.model.areas = std::move(document["undoableAreas"]);
    return done(true);
}

bool Read(const std::filesystem::path& file, Project& project, std::string& error) {
    std::string why;
    std::uintmax_t size = 0;
    // Non-blocking so that a pipe in place of the file is refused at once instead of waiting for a writer.
    const int fd = Platform::OpenRegularFile(file, O_RDONLY | O_CLOEXEC | O_NONBLOCK, 0, why, &size);
    if (fd >= 0 && size > MaxProjectBytes)
        why = "arquivo grande demais: " + file.string();
    if (fd < 0 || size > MaxProjectBytes) {
        if (fd >= 0)
            ::close(fd);
        error = "não foi possível ler o projeto " + file.string() + " (" + why + ")";
        return false;
    }
    // The text is read in pieces as the document is built, so that the file and its document are never both whole
    // in memory.
    std::size_t total = 0;
    std::string readFault;
    const Json::Source source = [&](char* into, std::size_t capacity) -> std::size_t {
        for (;;) {
            const ssize_t n = ::read(fd, into, capacity);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                readFault = Platform::SystemError("não foi possível ler", file);
                return 0;
            }
            total += std::size_t(n);
            if (total > MaxProjectBytes) { // it grew while being read
                readFault = "arquivo grande demais: " + file.string();
                return 0;
            }
            return std::size_t(n);
        }
    };
    Value json;
    const bool parsed = Json::Read(source, json, why);
    ::close(fd);
    if (!readFault.empty()) {
        error = "não foi possível ler o projeto " + file.string() + " (" + readFault + ")";
        return false;
    }
    if (!parsed) {
        error = "projeto " + file.string() + " não é JSON válido: " + why;
        return false;
    }
    if (!FromJson(std::move(json), project, why)) {
        error = "projeto " + file.string() + " inválido: " + why;
        return false;
    }
    return true;
}

bool Open(const std::filesystem::path& file, std::string& error) {
    Project project;
    if (!Read(file, project, error))
        return false;
    Session& session = TheSession();
    session.project = std::move(project);
    session.projectFile = file;
    session.undo.clear();
    session.redo.clear();
    return true;
}

bool Save(const Project& project, const std::filesystem::path& file, std::string& error,
          const ReplaceGate& beforeReplacing) {
    // What the file holds must open again: the reader's own checks of everything the elements refer to first, then
    // each element, the depth and the size as they are written. Nothing is renamed over the old file before that.
    std::string why;
    Project frameRead;
    if (!FromJson(FrameJson(project), frameRead, why)) {
        error = "não foi possível gravar o projeto " + file.string() + " (" + why + ")";
        return false;
    }
    const Frame frame = FrameOf(project);
    const auto produce = [&](const ByteSink& sink, std::string& fault) {
        std::size_t written = 0;
        bool tooLarge = false;
        const ByteSink counted = [&](std::string_view piece) {
            written += piece.size();
            if (written > MaxProjectBytes) {
                tooLarge = true;
                return false;
            }
            return sink(piece);
        };
        Json::StreamWriter writer(counted);
        if (!WriteProject(project, frame, writer, fault))
            return false;
        writer.Finish(); // a piece the file refused is the file writer's to report
        if (writer.TextFault()) {
            fault = "um texto do projeto não é UTF-8 válido";
            return false;
        }
        if (writer.NumberFault()) {
            fault = "um número do projeto não é finito";
            return false;
        }
        if (writer.DepthFault()) {
            fault = writer.DepthFaultAt() + ": aninhamento profundo demais (mais de " +
                    std::to_string(Json::ReadLimits{}.maxDepth) + " níveis)";
            return false;
        }
        if (tooLarge) {
            fault = "arquivo grande demais: o projeto passaria de " + std::to_string(MaxProjectBytes >> 20) +
                    " MiB, o maior que se pode abrir";
            return false;
        }
        return true;
    };
    if (!WriteFileAtomically(file, produce, why, beforeReplacing)) {
        error = "não foi possível gravar o projeto " + file.string() + " (" + why + ")";
        return false;
    }
    return true;
}

} // namespace Host::ProjectFile
