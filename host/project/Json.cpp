#include "project/Json.hpp"

#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

#include "gs/Utf8.hpp"

namespace Host::Json {

namespace {

// A byte that cannot start a value; outside printable ASCII it is named by its code, so that the message stays
// readable text (a byte-order mark, a stray byte of a multi-byte character).
std::string UnexpectedByte(char c) {
    const auto u = static_cast<unsigned char>(c);
    if (u > 0x20 && u < 0x7F)
        return std::string("caractere inesperado '") + c + "'";
    const char digits[] = "0123456789ABCDEF";
    return std::string("caractere inesperado (byte 0x") + digits[u >> 4] + digits[u & 0xF] + ")";
}

class Reader {
public:
    Reader(std::string_view text, ReadLimits limits) : text(text), limits(limits) {}
    // Text handed over in pieces: only the part still being read is kept.
    Reader(const Source& source, ReadLimits limits) : limits(limits), source(&source) {}

    bool Document(Value& out, std::string& error) {
        SkipSpace();
        if (!ParseValue(out, 0) || (SkipSpace(), Have(1) && Fail("texto inesperado depois do valor"))) {
            error = Where() + message;
            return false;
        }
        if (!message.empty()) {
            error = Where() + message;
            return false;
        }
        return true;
    }

private:
    std::string_view text; // the bytes at hand: from `offset` in the document
    ReadLimits limits;
    const Source* source = nullptr;
    std::vector<char> window; // holds `text` when reading from a source; only its first `text.size()` bytes count
    std::size_t offset = 0;
    std::size_t pos = 0;                           // in text
    std::size_t keepFrom = std::string_view::npos; // the start of a number being read, kept whole across pieces
    bool ended = false;
    std::size_t line = 1, lineStart = 0; // lineStart: the document offset just after the last line end
    std::string message;
    // Reused while reading: the entries of the open arrays, so that each array is made at its exact size, and the
    // text being read, so that a value holds only its bytes.
    std::vector<Value> entries;
    std::string scratch;

    bool Fail(const std::string& what) {
        if (message.empty())
            message = what;
        return false;
    }

    // Line ends occur only between values (a text may not hold one), so they are counted where space is skipped
    // and where an escape takes a byte.
    std::string Where() const {
        const std::size_t column = offset + pos - lineStart + 1;
        return "linha " + std::to_string(line) + ", coluna " + std::to_string(column) + ": ";
    }

    // True when n bytes from pos are at hand, reading the next piece when they are not.
    bool Have(std::size_t n) {
        while (pos + n > text.size() && source != nullptr && !ended) {
            // What was read is dropped; a number being read moves to the front with the bytes after it.
            const std::size_t keep = std::min(pos, keepFrom);
            const std::size_t kept = text.size() - keep;
            if (kept > 0)
                std::memmove(window.data(), window.data() + keep, kept);
            offset += keep, pos -= keep;
            if (keepFrom != std::string_view::npos)
                keepFrom -= keep;
            constexpr std::size_t Piece = 1 << 16;
            if (window.size() < kept + Piece)
                window.resize(kept + Piece);
            const std::size_t got = (*source)(window.data() + kept, window.size() - kept);
            ended = got == 0;
            text = std::string_view(window.data(), kept + got);
        }
        return pos + n <= text.size();
    }

    char Take() {
        const char c = text[pos++];
        if (c == '\n')
            ++line, lineStart = offset + pos;
        return c;
    }

    void SkipSpace() {
        while (Have(1) && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\n' || text[pos] == '\r'))
            Take();
    }

    bool Literal(const char* word) {
        std::size_t n = std::strlen(word);
        if (!Have(n) || text.substr(pos, n) != word)
            return Fail("palavra desconhecida");
        pos += n;
        return true;
    }

    bool ParseValue(Value& out, std::size_t depth) {
        if (depth > limits.maxDepth)
            return Fail("aninhamento profundo demais");
        if (!Have(1))
            return Fail("fim inesperado do texto");
        char c = text[pos];
        switch (c) {
        case '{':
            return ParseObject(out, depth);
        case '[':
            return ParseArray(out, depth);
        case '"':
            scratch.clear();
            if (!ParseString(scratch))
                return false;
            out = Value(std::string_view(scratch));
            return true;
        case 't':
            out = Value(true);
            return Literal("true");
        case 'f':
            out = Value(false);
            return Literal("false");
        case 'n':
            out = Value();
            return Literal("null");
        default:
            if (c == '-' || (c >= '0' && c <= '9'))
                return ParseNumber(out);
            return Fail(UnexpectedByte(c));
        }
    }

    bool ParseObject(Value& out, std::size_t depth) {
        ++pos;
        Value::Object object;
        SkipSpace();
        if (Have(1) && text[pos] == '}') {
            ++pos;
            out = Value(std::move(object));
            return true;
        }
        for (;;) {
            SkipSpace();
            if (!Have(1) || text[pos] != '"')
                return Fail("esperado um nome de campo entre aspas");
            scratch.clear();
            if (!ParseString(scratch))
                return false;
            std::string key(scratch);
            SkipSpace();
            if (!Have(1) || text[pos] != ':')
                return Fail("esperado ':' depois do nome do campo");
            ++pos;
            SkipSpace();
            Value member;
            if (!ParseValue(member, depth + 1))
                return false;
            if (!object.try_emplace(std::move(key), std::move(member)).second)
                return Fail("campo " + Excerpt(Value(key)) + " repetido");
            SkipSpace();
            if (Have(1) && text[pos] == ',') {
                ++pos;
                continue;
            }
            if (Have(1) && text[pos] == '}') {
                ++pos;
                out = Value(std::move(object));
                return true;
            }
            return Fail("esperado ',' ou '}' no objeto");
        }
    }

    bool ParseArray(Value& out, std::size_t depth) {
        ++pos;
        const std::size_t first = entries.size();
        SkipSpace();
        if (Have(1) && text[pos] == ']') {
            ++pos;
            out = Value::MakeArray();
            return true;
        }
        for (;;) {
            SkipSpace();
            Value element;
            if (!ParseValue(element, depth + 1))
                return false;
            entries.push_back(std::move(element));
            SkipSpace();
            if (Have(1) && text[pos] == ',') {
                ++pos;
                continue;
            }
            if (Have(1) && text[pos] == ']') {
                ++pos;
                const auto begin = entries.begin() + std::ptrdiff_t(first);
                out = Value(Value::Array(std::make_move_iterator(begin), std::make_move_iterator(entries.end())));
                entries.erase(begin, entries.end());
                return true;
            }
            return Fail("esperado ',' ou ']' na lista");
        }
    }

    bool Hex4(std::uint32_t& value) {
        if (!Have(4))
            return Fail("escape \\u incompleto");
        value = 0;
        for (int i = 0; i < 4; ++i) {
            char c = Take();
            int d = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
            if (d < 0)
                return Fail("escape \\u inválido");
            value = value * 16 + std::uint32_t(d);
        }
        return true;
    }

    // Checks one UTF-8 sequence at pos and copies it; the file must be valid UTF-8.
    bool CopyUtf8(std::string& out) {
        Have(4);
        const std::size_t n = GS::Utf8SequenceLength(text, pos);
        if (n == 0)
            return Fail("texto não é UTF-8 válido");
        out.append(text.substr(pos, n));
        pos += n;
        return true;
    }

    bool ParseString(std::string& out) {
        ++pos;
        for (;;) {
            if (!Have(1))
                return Fail("texto sem aspas de fechamento");
            char c = text[pos];
            if (c == '"') {
                ++pos;
                return true;
            }
            if (static_cast<unsigned char>(c) < 0x20)
                return Fail("caractere de controle dentro de um texto");
            if (c != '\\') {
                if (!CopyUtf8(out))
                    return false;
                continue;
            }
            ++pos;
            if (!Have(1))
                return Fail("escape incompleto");
            char e = Take();
            switch (e) {
            case '"':
                out.push_back('"');
                break;
            case '\\':
                out.push_back('\\');
                break;
            case '/':
                out.push_back('/');
                break;
            case 'b':
                out.push_back('\b');
                break;
            case 'f':
                out.push_back('\f');
                break;
            case 'n':
                out.push_back('\n');
                break;
            case 'r':
                out.push_back('\r');
                break;
            case 't':
                out.push_back('\t');
                break;
            case 'u': {
                std::uint32_t cp = 0;
                if (!Hex4(cp))
                    return false;
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    std::uint32_t low = 0;
                    if (!Have(2) || text[pos] != '\\' || text[pos + 1] != 'u')
                        return Fail("substituto UTF-16 isolado no escape \\u");
                    pos += 2;
                    if (!Hex4(low))
                        return false;
                    if (low < 0xDC00 || low > 0xDFFF)
                        return Fail("substituto UTF-16 isolado no escape \\u");
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                    return Fail("substituto UTF-16 isolado no escape \\u");
                }
                GS::AppendUtf8(out, char32_t(cp));
                break;
            }
            default:
                return Fail("escape desconhecido");
            }
        }
    }

    bool ParseNumber(Value& out) {
        keepFrom = pos; // the number stays whole while further pieces are read
        const bool ok = ScanNumber(out);
        keepFrom = std::string_view::npos;
        return ok;
    }

    bool ScanNumber(Value& out) {
        if (text[pos] == '-')
            ++pos;
        auto digits = [&] {
            std::size_t count = 0;
            for (; Have(1) && text[pos] >= '0' && text[pos] <= '9'; ++pos)
                ++count;
            return count;
        };
        const bool leadingZero = Have(1) && text[pos] == '0';
        std::size_t intDigits = digits();
        if (intDigits == 0)
            return Fail("número malformado");
        if (intDigits > 1 && leadingZero)
            return Fail("número com zero à esquerda");
        bool integral = true;
        if (Have(1) && text[pos] == '.') {
            ++pos;
            integral = false;
            if (digits() == 0)
                return Fail("número malformado");
        }
        if (Have(1) && (text[pos] == 'e' || text[pos] == 'E')) {
            ++pos;
            integral = false;
            if (Have(1) && (text[pos] == '+' || text[pos] == '-'))
                ++pos;
            if (digits() == 0)
                return Fail("número malformado");
        }
        const char* first = text.data() + keepFrom;
        const char* last = text.data() + pos;
        if (integral) {
            std::int64_t i = 0;
            auto r = std::from_chars(first, last, i);
            if (r.ec == std::errc() && r.ptr == last) {
                out = Value(i);
                return true;
            }
        }
        double d = 0;
        auto r = std::from_chars(first, last, d);
        if (r.ec != std::errc() || r.ptr != last || !std::isfinite(d))
            return Fail("número fora do intervalo");
        out = Value(d);
        return true;
    }
};

void WriteString(std::string& out, std::string_view s) {
    out.push_back('"');
    for (char c : s) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                static const char hex[] = "0123456789abcdef";
                out += "\\u00";
                out.push_back(hex[(c >> 4) & 0xF]);
                out.push_back(hex[c & 0xF]);
            } else {
                out.push_back(c);
            }
        }
    }
    out.push_back('"');
}

// What a text written from values cannot hold: a number with no form in it, a value deeper than the reader takes
// (its place gathered innermost first as the writing unwinds).
struct WriteFaults {
    bool nonFinite = false;
    std::size_t maxDepth = std::numeric_limits<std::size_t>::max();
    bool tooDeep = false;
    std::vector<std::string> deepPath;
};

void WriteNumber(std::string& out, double d, WriteFaults& faults) {
    if (!std::isfinite(d)) {
        faults.nonFinite = true;
        out += "null";
        return;
    }
    char buffer[32];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, d);
    std::string_view s(buffer, std::size_t(r.ptr - buffer));
    out += s;
    if (s.find_first_of(".eE") == std::string_view::npos)
        out += ".0";
}

void Indent(std::string& out, bool pretty, int depth) {
    if (!pretty)
        return;
    out.push_back('\n');
    out.append(std::size_t(depth) * 2, ' ');
}

std::string IndexStep(std::size_t i) {
    return "[" + std::to_string(i) + "]";
}

void WriteValue(std::string& out, const Value& v, bool pretty, int depth, WriteFaults& faults) {
    if (std::size_t(depth) > faults.maxDepth) {
        faults.tooDeep = true; // the rest is not written: the text is abandoned
        return;
    }
    switch (v.GetKind()) {
    case Value::Kind::Null:
        out += "null";
        break;
    case Value::Kind::Bool:
        out += v.AsBool() ? "true" : "false";
        break;
    case Value::Kind::Int: {
        char buffer[24];
        auto r = std::to_chars(buffer, buffer + sizeof buffer, v.AsInt());
        out.append(buffer, r.ptr);
        break;
    }
    case Value::Kind::Number:
        WriteNumber(out, v.AsNumber(), faults);
        break;
    case Value::Kind::String:
        WriteString(out, v.AsString());
        break;
    case Value::Kind::Array: {
        const auto& a = v.AsArray();
        out.push_back('[');
        // Arrays of scalars stay on one line: coordinates and byte lists read better that way.
        bool flat = true;
        for (const auto& e : a)
            flat = flat && !e.IsArray() && !e.IsObject();
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (i)
                out += flat && pretty ? ", " : ",";
            if (!flat)
                Indent(out, pretty, depth + 1);
            WriteValue(out, a[i], pretty, depth + 1, faults);
            if (faults.tooDeep) {
                faults.deepPath.push_back(IndexStep(i));
                return;
            }
        }
        if (!flat && !a.empty())
            Indent(out, pretty, depth);
        out.push_back(']');
        break;
    }
    case Value::Kind::Object: {
        const auto& o = v.AsObject();
        out.push_back('{');
        bool first = true;
        for (const auto& [key, member] : o) {
            if (!first)
                out.push_back(',');
            first = false;
            Indent(out, pretty, depth + 1);
            WriteString(out, key);
            out += pretty ? ": " : ":";
            WriteValue(out, member, pretty, depth + 1, faults);
            if (faults.tooDeep) {
                faults.deepPath.push_back(key);
                return;
            }
        }
        if (!o.empty())
            Indent(out, pretty, depth);
        out.push_back('}');
        break;
    }
    }
}

// The first bytes of a text, at most maxBytes, ending at a character boundary.
std::string_view CutAtCharacter(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes)
        return text;
    std::size_t end = maxBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

// A place in a document from its steps, outermost first: keys joined by dots, list indices in brackets; a place of
// many steps ends with "..." after the first ones.
std::string PlaceOf(const std::vector<std::string>& steps) {
    constexpr std::size_t Shown = 120;
    std::string place;
    for (const std::string& step : steps) {
        std::string next = place;
        if (!next.empty() && (step.empty() || step.front() != '['))
            next.push_back('.');
        next += step;
        if (next.size() > Shown)
            return (place.empty() ? std::string(CutAtCharacter(next, Shown)) : place) + "...";
        place = std::move(next);
    }
    return place;
}

} // namespace

bool Read(const Source& source, Value& out, std::string& error, ReadLimits limits) {
    Reader reader(source, limits);
    Value result;
    if (!reader.Document(result, error))
        return false;
    out = std::move(result);
    return true;
}

bool Read(std::string_view text, Value& out, std::string& error, ReadLimits limits) {
    Reader reader(text, limits);
    Value result;
    if (!reader.Document(result, error))
        return false;
    out = std::move(result);
    return true;
}

void StreamWriter::BeforeValue() {
    if (afterKey) {
        afterKey = false;
        return;
    }
    if (open.empty())
        return;
    if (open.back().count++ > 0)
        pending.push_back(',');
    Indent(pending, pretty, int(open.size()));
}

void StreamWriter::BeginObject() {
    BeforeValue();
    if (open.size() > maxDepth)
        NoteTooDeep({});
    pending.push_back('{');
    open.push_back(Open{'}', 0, {}});
}

void StreamWriter::BeginArray() {
    BeforeValue();
    if (open.size() > maxDepth)
        NoteTooDeep({});
    pending.push_back('[');
    open.push_back(Open{']', 0, {}});
}

void StreamWriter::Key(std::string_view key) {
    BeforeValue();
    WriteString(pending, key);
    pending += pretty ? ": " : ":";
    open.back().key = key;
    afterKey = true;
}

void StreamWriter::Put(const Value& value) {
    BeforeValue();
    if (depthFault)
        return;
    WriteFaults faults;
    faults.maxDepth = maxDepth;
    WriteValue(pending, value, pretty, int(open.size()), faults);
    numberFault = numberFault || faults.nonFinite;
    if (faults.tooDeep)
        NoteTooDeep(faults.deepPath);
    Flush(false);
}

void StreamWriter::NoteTooDeep(const std::vector<std::string>& inner) {
    if (depthFault)
        return;
    depthFault = true;
    std::vector<std::string> steps;
    for (const Open& level : open)
        steps.push_back(level.close == '}' ? level.key : IndexStep(level.count - 1));
    steps.insert(steps.end(), inner.rbegin(), inner.rend());
    depthFaultAt = PlaceOf(steps);
}

void StreamWriter::End() {
    const Open closed = open.back();
    open.pop_back();
    if (closed.count > 0)
        Indent(pending, pretty, int(open.size()));
    pending.push_back(closed.close);
    Flush(false);
}

void StreamWriter::Flush(bool always) {
    if (!always && pending.size() < (std::size_t(1) << 20))
        return;
    // A piece ends between two values, so a multi-byte character is never split.
    if (!GS::IsValidUtf8(pending))
        textFault = true;
    if (!sinkFault && !textFault && !depthFault && !sink(pending))
        sinkFault = true;
    pending.clear();
}

bool StreamWriter::Finish() {
    if (pretty)
        pending.push_back('\n');
    Flush(true);
    return !Failed();
}

std::string Write(const Value& value, bool pretty) {
    std::string out;
    WriteFaults faults;
    WriteValue(out, value, pretty, 0, faults);
    if (pretty)
        out.push_back('\n');
    return out;
}

std::string Excerpt(const Value& value, std::size_t maxBytes) {
    const std::string text = Write(value, false);
    if (text.size() <= maxBytes)
        return text;
    return std::string(CutAtCharacter(text, maxBytes)) + "... (cortado: " + std::to_string(text.size()) + " bytes)";
}

} // namespace Host::Json
