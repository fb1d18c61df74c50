/*
 * Builds, reads and writes the value tree of the catalog's JSON. Parse sets up a Reader over the
 * text, which walks it recursively from ReadValue and dispatches to the string, number, array and
 * object readers. Each reader keeps pos at the next unread byte, so a failure reports where it
 * stopped. The Reader counts values against a limit and, when given an ArrayStream, hands the
 * elements of one top-level array to a callback instead of keeping them. Serialize goes the other
 * way through WriteValue, WriteString and WriteNumber, emitting members in their stored order.
 */
#include "Catalog/Json.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>
#include <unordered_map>

namespace Kandelor::Json {

Value Value::MakeArray() {
    Value v;
    v.kind = Kind::Array;
    return v;
}

Value Value::MakeObject() {
    Value v;
    v.kind = Kind::Object;
    return v;
}

Value Value::MakeBool(bool value) {
    Value v;
    v.kind = Kind::Bool;
    v.boolean = value;
    return v;
}

Value Value::MakeNumber(double value) {
    Value v;
    v.kind = Kind::Number;
    v.number = value;
    return v;
}

Value Value::MakeString(const std::string& value) {
    Value v;
    v.kind = Kind::String;
    v.text = value;
    return v;
}

// A linear scan over members, so a lookup costs one comparison per member before the match.
const Value* Value::Find(const std::string& key) const {
    if (kind != Kind::Object)
        return nullptr;
    for (const auto& member : members)
        if (member.first == key)
            return &member.second;
    return nullptr;
}

// A key whose value has another kind also gives the fallback: {"a": "3"} with NumberOr("a", 0)
// gives 0.
double Value::NumberOr(const std::string& key, double fallback) const {
    const Value* v = Find(key);
    return v != nullptr && v->kind == Kind::Number ? v->number : fallback;
}

std::string Value::StringOr(const std::string& key, const std::string& fallback) const {
    const Value* v = Find(key);
    return v != nullptr && v->kind == Kind::String ? v->text : fallback;
}

// Replaces the first member with the key and keeps that pair's position, so the writer still emits
// it where it first appeared.
void Value::Set(const std::string& key, Value value) {
    if (kind != Kind::Object)
        return;
    for (auto& member : members) {
        if (member.first == key) {
            member.second = std::move(value);
            return;
        }
    }
    members.push_back(Member{key, std::move(value)});
}

namespace {

// Holds the parse state. text is referenced, not copied, so the string given to Parse must outlive
// the Reader. values counts every value read so far and is checked against maxValues in ReadValue.
struct Reader {
    const std::string& text;
    size_t pos = 0;
    std::string message;
    std::size_t maxValues = DefaultMaxValues;
    const ArrayStream* stream = nullptr;
    std::size_t values = 0; // values alive in the tree

    // Returns false so that callers can end with a single "return Fail(...)" line.
    bool Fail(const char* what) {
        message = what;
        return false;
    }

    bool AtEnd() const { return pos >= text.size(); }
    // Valid only when AtEnd is false; every caller checks that first or already knows a byte is
    // there.
    unsigned char Peek() const { return static_cast<unsigned char>(text[pos]); }

    void SkipBlanks() {
        while (!AtEnd()) {
            unsigned char c = Peek();
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
                break;
            ++pos;
        }
    }

    // compare clips the count at the end of the text, so "tru" at the very end simply does not
    // match "true".
    bool StartsWith(const char* literal) const {
        return text.compare(pos, std::char_traits<char>::length(literal), literal) == 0;
    }

    static int HexDigit(unsigned char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    // Four hexadecimal digits after "\u"; pos is at the first digit.
    bool ReadUnit(unsigned& unit, const char* badDigit) {
        // With fewer than four bytes left, the reader jumps to the end, so the reported byte is
        // the length of the text.
        if (text.size() - pos < 4) {
            pos = text.size();
            return Fail("escape \\u incompleto");
        }
        unit = 0;
        for (int i = 0; i < 4; ++i) {
            int d = HexDigit(Peek());
            ++pos;
            if (d < 0)
                return Fail(badDigit);
            unit = unit * 16 + static_cast<unsigned>(d);
        }
        return true;
    }

    // Encodes one code point as one to four bytes. For example, 0xE9 is below 0x800 and becomes
    // the two bytes 0xC3 0xA9.
    static void AppendUtf8(std::string& out, unsigned cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    // Starts on the opening quote and ends just past the closing one. Raw bytes from 0x20 up are
    // copied unchanged, so UTF-8 inside the text passes through as it is.
    bool ReadString(std::string& out) {
        ++pos; // opening quote
        out.clear();
        while (true) {
            if (AtEnd())
                return Fail("texto sem aspas de fechamento");
            unsigned char c = Peek();
            ++pos;
            if (c == '"')
                return true;
            // An unescaped byte below 0x20, such as a raw tab or newline, ends the read with an
            // error.
            if (c < 0x20)
                return Fail("caractere de controle dentro de texto");
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            if (AtEnd())
                return Fail("texto sem aspas de fechamento");
            unsigned char e = Peek();
            ++pos;
            switch (e) {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case '/':
                out += '/';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                unsigned unit = 0;
                if (!ReadUnit(unit, "escape \\u invalido"))
                    return false;
                if (unit >= 0xD800 && unit <= 0xDBFF) {
                    if (text.size() - pos < 2 || text[pos] != '\\' || text[pos + 1] != 'u')
                        return Fail("par substituto incompleto");
                    pos += 2;
                    unsigned second = 0;
                    if (text.size() - pos < 4) {
                        pos = text.size();
                        return Fail("par substituto invalido");
                    }
                    if (!ReadUnit(second, "par substituto invalido"))
                        return false;
                    if (second < 0xDC00 || second > 0xDFFF)
                        return Fail("par substituto invalido");
                    unit = 0x10000 + ((unit - 0xD800) << 10) + (second - 0xDC00);
                }
                AppendUtf8(out, unit);
                break;
            }
            default:
                return Fail("escape invalido");
            }
        }
    }

    // The power of ten of a number text already checked as well-formed; tells an overflow from an underflow.
    static long DecimalMagnitude(const char* first, const char* last) {
        const char* p = first;
        if (p < last && *p == '-')
            ++p;
        // Integer digits are counted from the first non-zero one, so leading zeros don't count:
        // "00123" gives 3 digits and a magnitude of 2.
        long integerDigits = 0;
        bool seenNonZero = false;
        for (; p < last && *p >= '0' && *p <= '9'; ++p) {
            if (*p != '0')
                seenNonZero = true;
            if (seenNonZero)
                ++integerDigits;
        }
        long magnitude = integerDigits - 1;
        if (p < last && *p == '.') {
            ++p;
            long zeros = 0;
            for (; p < last && *p >= '0' && *p <= '9'; ++p) {
                if (!seenNonZero && *p == '0')
                    ++zeros;
                else if (!seenNonZero)
                    seenNonZero = true;
            }
            // With no integer digits, the magnitude comes from the zeros after the point:
            // "0.00012" has three, giving -4, which matches 1.2e-4.
            if (integerDigits == 0)
                magnitude = -zeros - 1;
        }
        long exponent = 0;
        if (p < last && (*p == 'e' || *p == 'E')) {
            ++p;
            bool negative = p < last && *p == '-';
            if (p < last && (*p == '-' || *p == '+'))
                ++p;
            // The exponent stops growing past a hundred million, so the long cannot overflow; an
            // exponent that large is far outside the range of a double either way.
            for (; p < last && *p >= '0' && *p <= '9'; ++p)
                if (exponent < 100000000)
                    exponent = exponent * 10 + (*p - '0');
            if (negative)
                exponent = -exponent;
        }
        // For example, "1e400" gives 0 + 400, an overflow, and "1e-400" gives -400, an underflow.
        return magnitude + exponent;
    }

    bool ReadNumber(Value& out) {
        size_t start = pos;
        if (Peek() == '-')
            ++pos;
        // Takes every byte that can appear in a number, even in a wrong order, and leaves the
        // judgement to from_chars. A leftover, as in "1-2", makes end differ from last, and the
        // read fails.
        while (!AtEnd()) {
            unsigned char c = Peek();
            if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-'))
                break;
            ++pos;
        }
        const char* first = text.data() + start;
        const char* last = text.data() + pos;
        double value = 0.0;
        auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
        // An underflow reads as zero; only an overflow is refused.
        bool overflow = ec == std::errc::result_out_of_range && DecimalMagnitude(first, last) > 0;
        if (ec == std::errc::result_out_of_range && !overflow)
            value = *first == '-' ? -0.0 : 0.0;
        if ((ec != std::errc() && ec != std::errc::result_out_of_range) || overflow || end != last) {
            // On failure, pos goes back to the number's first byte, so the error names the place
            // where the number began.
            pos = start;
            return Fail("numero invalido");
        }
        out = Value::MakeNumber(value);
        return true;
    }

    bool ReadValue(Value& out, int depth) {
        // depth is 0 at the top value, so MaxDepth + 1 levels fit. values is counted before the
        // kind is known, so every value counts once, containers included, while keys don't count.
        if (depth > MaxDepth)
            return Fail("aninhamento profundo demais");
        if (++values > maxValues)
            return Fail("valores demais");
        if (AtEnd())
            return Fail("fim inesperado");
        unsigned char c = Peek();
        if (c == '{')
            return ReadObject(out, depth);
        if (c == '[')
            return ReadArray(out, depth);
        if (c == '"') {
            out = Value();
            out.kind = Kind::String;
            return ReadString(out.text);
        }
        // Literals match by their letters alone: "trueX" reads as true, and the caller then fails
        // on the byte after it.
        if (StartsWith("true")) {
            pos += 4;
            out = Value::MakeBool(true);
            return true;
        }
        if (StartsWith("false")) {
            pos += 5;
            out = Value::MakeBool(false);
            return true;
        }
        if (StartsWith("null")) {
            pos += 4;
            out = Value();
            return true;
        }
        if (c == '-' || (c >= '0' && c <= '9'))
            return ReadNumber(out);
        return Fail("valor inesperado");
    }

    bool ReadArray(Value& out, int depth) {
        out = Value::MakeArray();
        ++pos;
        SkipBlanks();
        // An empty array closes here. After that, every element must be followed by ',' or ']', so
        // "[1,]" fails because ']' is not a value.
        if (!AtEnd() && Peek() == ']') {
            ++pos;
            return true;
        }
        while (true) {
            SkipBlanks();
            out.items.emplace_back();
            if (!ReadValue(out.items.back(), depth + 1))
                return false;
            SkipBlanks();
            if (AtEnd() || (Peek() != ',' && Peek() != ']'))
                return Fail("esperava ',' ou ']'");
            if (Peek() == ']') {
                ++pos;
                return true;
            }
            ++pos;
        }
    }

    // The elements of a streamed array are handed over one by one; only one is alive at a time.
    bool ReadStreamedArray(int depth) {
        ++pos;
        SkipBlanks();
        if (!AtEnd() && Peek() == ']') {
            ++pos;
            return true;
        }
        while (true) {
            SkipBlanks();
            // The count is put back after each element, so maxValues bounds the largest single
            // element, not the whole array. For example, any number of elements of three values
            // each pass a limit of 10.
            const std::size_t before = values;
            {
                Value item;
                if (!ReadValue(item, depth + 1))
                    return false;
                // The item lives only inside this block. take may move from it or change it, and
                // it is destroyed before the next element is read.
                if (!stream->take(item))
                    return Fail(stream->refusal.c_str());
            }
            values = before;
            SkipBlanks();
            if (AtEnd() || (Peek() != ',' && Peek() != ']'))
                return Fail("esperava ',' ou ']'");
            if (Peek() == ']') {
                ++pos;
                return true;
            }
            ++pos;
        }
    }

    bool ReadObject(Value& out, int depth) {
        out = Value::MakeObject();
        ++pos;
        SkipBlanks();
        if (!AtEnd() && Peek() == '}') {
            ++pos;
            return true;
        }
        // Past a few members, a repeated key is found through an index: a long object stays linear to read.
        constexpr std::size_t IndexFrom = 16;
        // Used only once the object has IndexFrom members; until then, the linear scan in Set
        // handles repeats. Either way, a repeated key keeps its first position and takes the last
        // value, so {"a":1,"a":2} reads as a=2.
        std::unordered_map<std::string, std::size_t> positions;
        while (true) {
            SkipBlanks();
            if (AtEnd() || Peek() != '"')
                return Fail("esperava o nome de um membro");
            std::string key;
            if (!ReadString(key))
                return false;
            SkipBlanks();
            if (AtEnd() || Peek() != ':')
                return Fail("esperava ':'");
            ++pos;
            SkipBlanks();
            // Only a member of the top object whose value opens with '[' is streamed; other values
            // under that key are read normally. The member is then added as an empty array unless
            // the key is already there.
            if (depth == 0 && stream != nullptr && key == stream->key && !AtEnd() && Peek() == '[') {
                if (!ReadStreamedArray(depth + 1))
                    return false;
                if (out.Find(key) == nullptr)
                    out.members.push_back(Member{key, Value::MakeArray()});
            } else {
                Value member;
                if (!ReadValue(member, depth + 1))
                    return false;
                if (out.members.size() < IndexFrom) {
                    out.Set(key, std::move(member));
                } else {
                    // The index is built from all members once sixteen are in place, and each
                    // later insertion adds to it.
                    if (positions.empty())
                        for (std::size_t i = 0; i < out.members.size(); ++i)
                            positions.emplace(out.members[i].first, i);
                    auto [it, added] = positions.emplace(key, out.members.size());
                    if (added)
                        out.members.push_back(Member{std::move(key), std::move(member)});
                    else
                        out.members[it->second].second = std::move(member);
                }
            }
            SkipBlanks();
            if (AtEnd() || (Peek() != ',' && Peek() != '}'))
                return Fail("esperava ',' ou '}'");
            if (Peek() == '}') {
                ++pos;
                return true;
            }
            ++pos;
        }
    }
};

void WriteNumber(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    char fixed[64];
    char scientific[64];
    auto fixedEnd = std::to_chars(fixed, fixed + sizeof fixed, value, std::chars_format::fixed).ptr;
    auto sciEnd = std::to_chars(scientific, scientific + sizeof scientific, value, std::chars_format::scientific).ptr;
    std::string f(fixed, fixedEnd);
    std::string s(scientific, sciEnd);
    // to_chars writes the exponent with a sign and at least two digits, as printf does.
    out += f.size() <= s.size() ? f : s;
}

void WriteString(std::string& out, const std::string& text) {
    static const char hex[] = "0123456789abcdef";
    out += '"';
    for (unsigned char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 0xF];
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
}

// indent is the nesting level of the value. Each element or member goes on its own line one tab
// deeper, and the closing bracket returns to the value's own level. Empty containers stay on one
// line as [] or {}.
void WriteValue(std::string& out, const Value& value, int indent) {
    switch (value.kind) {
    case Kind::Null:
        out += "null";
        return;
    case Kind::Bool:
        out += value.boolean ? "true" : "false";
        return;
    case Kind::Number:
        WriteNumber(out, value.number);
        return;
    case Kind::String:
        WriteString(out, value.text);
        return;
    case Kind::Array:
        if (value.items.empty()) {
            out += "[]";
            return;
        }
        out += '[';
        for (size_t i = 0; i < value.items.size(); ++i) {
            out += '\n';
            out.append(static_cast<size_t>(indent + 1), '\t');
            WriteValue(out, value.items[i], indent + 1);
            if (i + 1 < value.items.size())
                out += ',';
        }
        out += '\n';
        out.append(static_cast<size_t>(indent), '\t');
        out += ']';
        return;
    case Kind::Object:
        if (value.members.empty()) {
            out += "{}";
            return;
        }
        out += '{';
        for (size_t i = 0; i < value.members.size(); ++i) {
            out += '\n';
            out.append(static_cast<size_t>(indent + 1), '\t');
            WriteString(out, value.members[i].first);
            out += ": ";
            WriteValue(out, value.members[i].second, indent + 1);
            if (i + 1 < value.members.size())
                out += ',';
        }
        out += '\n';
        out.append(static_cast<size_t>(indent), '\t');
        out += '}';
        return;
    }
}

} // namespace

ParseResult Parse(const std::string& text, Value& out, std::size_t maxValues, const ArrayStream* stream) {
    // out is reset first, so no part of an earlier tree survives. On failure, out may hold what
    // was read before the error.
    out = Value();
    Reader reader{text, 0, {}, maxValues, stream};
    // A fixed three-byte marker is skipped, and only at the very start of the text.
    if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
        static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF)
        reader.pos = 3;
    reader.SkipBlanks();
    bool ok = reader.ReadValue(out, 0);
    if (ok) {
        reader.SkipBlanks();
        // A whole value followed by anything but blanks fails, so "1 2" is refused at byte 2.
        if (!reader.AtEnd())
            ok = reader.Fail("conteudo depois do valor");
    }
    ParseResult result;
    result.ok = ok;
    if (!ok) {
        // The only empty message comes from a stream refusal with empty text, and it gets the
        // generic one. The byte offset counts from the start of the text, with any skipped marker
        // included.
        std::string message = reader.message.empty() ? "JSON invalido" : reader.message;
        result.error = message + " (byte " + std::to_string(reader.pos) + ")";
    }
    return result;
}

std::string Serialize(const Value& value) {
    std::string out;
    WriteValue(out, value, 0);
    out += '\n';
    return out;
}

} // namespace Kandelor::Json
