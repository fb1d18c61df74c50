#include "gdl2d/GdlInterpreter.hpp"

#include <cctype>
#include <charconv>
#include <cmath>
#include <deque>

namespace Gdl2D {

namespace {

constexpr double Pi = 3.141592653589793;

enum class Kind { Number, Text, Name, Symbol, End };

struct Token {
    Kind kind = Kind::End;
    std::string text; // names upper-cased; symbols as written
    double number = 0.0;
};

struct Line {
    int number = 0; // 1-based line of the script
    std::vector<Token> tokens;
};

struct Failure {
    std::string message;
};

bool IsNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '~' || static_cast<unsigned char>(c) >= 0x80;
}

std::vector<Line> Tokenize(const std::string& script) {
    std::vector<Line> lines;
    Line current;
    int lineNumber = 1;
    current.number = 1;
    size_t i = 0;
    auto flush = [&]() {
        if (!current.tokens.empty())
            lines.push_back(current);
        current.tokens.clear();
    };
    while (i < script.size()) {
        const char c = script[i];
        if (c == '\n' || c == '\r') {
            // A statement whose line ends with a comma goes on in the next line (long POLY2_B lists).
            const bool continues = !current.tokens.empty() && current.tokens.back().kind == Kind::Symbol &&
                                   current.tokens.back().text == ",";
            if (!continues)
                flush();
            if (c == '\r' && i + 1 < script.size() && script[i + 1] == '\n')
                ++i;
            ++i;
            ++lineNumber;
            if (!continues)
                current.number = lineNumber;
            continue;
        }
        if (c == ' ' || c == '\t') {
            ++i;
            continue;
        }
        if (c == '!') {
            while (i < script.size() && script[i] != '\n' && script[i] != '\r')
                ++i;
            continue;
        }
        if (c == ':') {
            flush();
            current.number = lineNumber;
            ++i;
            continue;
        }
        if (c == '"' || c == '\'' || c == '`') {
            const size_t end = script.find(c, i + 1);
            if (end == std::string::npos)
                throw Failure{"texto sem aspas de fechamento na linha " + std::to_string(lineNumber)};
            current.tokens.push_back({Kind::Text, script.substr(i + 1, end - i - 1), 0.0});
            i = end + 1;
            continue;
        }
        if (std::isdigit(static_cast<unsigned char>(c)) ||
            (c == '.' && i + 1 < script.size() && std::isdigit(static_cast<unsigned char>(script[i + 1])))) {
            size_t end = i;
            while (end < script.size() && (std::isdigit(static_cast<unsigned char>(script[end])) || script[end] == '.'))
                ++end;
            if (end < script.size() && (script[end] == 'e' || script[end] == 'E')) {
                size_t e = end + 1;
                if (e < script.size() && (script[e] == '+' || script[e] == '-'))
                    ++e;
                if (e < script.size() && std::isdigit(static_cast<unsigned char>(script[e]))) {
                    end = e;
                    while (end < script.size() && std::isdigit(static_cast<unsigned char>(script[end])))
                        ++end;
                }
            }
            double value = 0.0;
            const auto parsed = std::from_chars(script.data() + i, script.data() + end, value);
            if (parsed.ec != std::errc())
                throw Failure{"numero invalido na linha " + std::to_string(lineNumber)};
            current.tokens.push_back({Kind::Number, script.substr(i, end - i), value});
            i = end;
            continue;
        }
        if (IsNameChar(c)) {
            size_t end = i;
            while (end < script.size() && IsNameChar(script[end]))
                ++end;
            std::string name = script.substr(i, end - i);
            for (char& ch : name)
                ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            // A version suffix belongs to the command name: PICTURE2{2}.
            if (end < script.size() && script[end] == '{') {
                const size_t close = script.find('}', end);
                if (close != std::string::npos) {
                    name += script.substr(end, close - end + 1);
                    end = close + 1;
                }
            }
            current.tokens.push_back({Kind::Name, name, 0.0});
            i = end;
            continue;
        }
        static const char* const pairs[] = {"<>", "<=", ">=", "#"};
        bool matched = false;
        for (const char* p : pairs) {
            const size_t n = std::char_traits<char>::length(p);
            if (script.compare(i, n, p) == 0) {
                current.tokens.push_back({Kind::Symbol, p == std::string("#") ? "<>" : p, 0.0});
                i += n;
                matched = true;
                break;
            }
        }
        if (matched)
            continue;
        if (std::string("+-*/^=<>()[],").find(c) != std::string::npos) {
            current.tokens.push_back({Kind::Symbol, std::string(1, c), 0.0});
            ++i;
            continue;
        }
        throw Failure{std::string("caractere inesperado '") + c + "' na linha " + std::to_string(lineNumber)};
    }
    flush();
    return lines;
}

struct Affine {
    // x' = a x + b y + c, y' = d x + e y + f
    double a = 1, b = 0, c = 0, d = 0, e = 1, f = 0;
    API_Coord Apply(double x, double y) const { return {a * x + b * y + c, d * x + e * y + f}; }
    API_Coord ApplyVector(double x, double y) const { return {a * x + b * y, d * x + e * y}; }
    Affine Then(const Affine& inner) const {
        // this ∘ inner
        return {a * inner.a + b * inner.d, a * inner.b + b * inner.e, a * inner.c + b * inner.f + c,
                d * inner.a + e * inner.d, d * inner.b + e * inner.e, d * inner.c + e * inner.f + f};
    }
};

class Interpreter {
public:
    Interpreter(Run& run, const Emit& emit) : run(run), emit(emit) {
        const Placement& p = run.placement;
        const double m = p.mirrored ? -1.0 : 1.0;
        placement = {std::cos(p.angle) * m, -std::sin(p.angle), p.x, std::sin(p.angle) * m, std::cos(p.angle), p.y};
    }

    void Execute(const std::vector<Line>& program) {
        lines = &program;
        MatchBlocks(program);
        size_t pc = 0;
        // A script that never ends would hang the host; a plan drawing needs far fewer steps than this.
        const std::uint64_t maxSteps = run.maxSteps;
        std::uint64_t steps = 0;
        while (pc < program.size()) {
            lineNumber = program[pc].number;
            if (++steps > maxSteps)
                Fail("o script passou de " + std::to_string(maxSteps) + " passos");
            pc = Step(pc);
        }
    }

private:
    struct ForFrame {
        size_t line = 0;
        std::string variable;
        double last = 0, step = 1;
    };

    Run& run;
    const Emit& emit;
    const std::vector<Line>* lines = nullptr;
    int lineNumber = 0;
    Affine placement;
    std::vector<Affine> stack;    // ADD2, MUL2, ROT2 in order
    std::vector<Affine> composed; // composed[k]: the placement followed by stack[0..k]
    std::deque<double> buffer;
    // Where each block line jumps: for IF its first ELSE or its ENDIF, for ELSE its ENDIF, for WHILE its ENDWHILE,
    // for ENDWHILE its WHILE, for FOR its NEXT. Found once, so skipping a block costs nothing per step.
    std::vector<size_t> jump;
    int depth = 0; // nesting of the expression being read
    std::vector<ForFrame> loops;
    std::int16_t pen = 1;
    std::int16_t fill = 0;
    bool stopped = false;

    // ---- parsing helpers over one line's tokens
    const std::vector<Token>* tokens = nullptr;
    size_t at = 0;

    [[noreturn]] void Fail(const std::string& what) const {
        throw Failure{what + " (linha " + std::to_string(lineNumber) + ")"};
    }
    const Token& Peek() const {
        static const Token end;
        return at < tokens->size() ? (*tokens)[at] : end;
    }
    bool IsSymbol(const char* s) const { return Peek().kind == Kind::Symbol && Peek().text == s; }
    bool IsName(const char* s) const { return Peek().kind == Kind::Name && Peek().text == s; }
    void Expect(const char* s) {
        if (!IsSymbol(s) && !IsName(s))
            Fail(std::string("esperado '") + s + "'");
        ++at;
    }
    bool AtEnd() const { return at >= tokens->size(); }

    static bool Truth(const Value& v) { return v.isText ? !v.text.empty() : v.number != 0.0; }
    static Value Number(double n) { return Value{false, n, {}, {}}; }

    double NumberOf(const Value& v) {
        if (v.isText)
            Fail("numero esperado, texto encontrado");
        return v.number;
    }

    // ---- expressions: OR < AND < comparison < + - < * / MOD < ^ < unary
    Value Expression() {
        Value left = AndExpression();
        while (IsName("OR")) {
            ++at;
            const Value right = AndExpression();
            left = Number(Truth(left) || Truth(right));
        }
        return left;
    }
    Value AndExpression() {
        Value left = Comparison();
        while (IsName("AND")) {
            ++at;
            const Value right = Comparison();
            left = Number(Truth(left) && Truth(right));
        }
        return left;
    }
    Value Comparison() {
        Value left = Sum();
        while (Peek().kind == Kind::Symbol && (Peek().text == "=" || Peek().text == "<>" || Peek().text == "<" ||
                                               Peek().text == ">" || Peek().text == "<=" || Peek().text == ">=")) {
            const std::string op = Peek().text;
            ++at;
            const Value right = Sum();
            bool result = false;
            if (left.isText || right.isText) {
                if (!(left.isText && right.isText))
                    Fail("comparacao entre texto e numero");
                const int cmp = left.text.compare(right.text);
                result = op == "="    ? cmp == 0
                         : op == "<>" ? cmp != 0
                         : op == "<"  ? cmp < 0
                         : op == ">"  ? cmp > 0
                         : op == "<=" ? cmp <= 0
                                      : cmp >= 0;
            } else {
                const double l = left.number, r = right.number;
                // GDL compares numbers with a small tolerance.
                const double eps = 1e-5 * std::max(1.0, std::max(std::abs(l), std::abs(r)));
                const bool eq = std::abs(l - r) < eps;
                result = op == "="    ? eq
                         : op == "<>" ? !eq
                         : op == "<"  ? (l < r && !eq)
                         : op == ">"  ? (l > r && !eq)
                         : op == "<=" ? (l < r || eq)
                                      : (l > r || eq);
            }
            left = Number(result);
        }
        return left;
    }
    Value Sum() {
        Value left = Product();
        while (IsSymbol("+") || IsSymbol("-")) {
            const bool plus = IsSymbol("+");
            ++at;
            const Value right = Product();
            if (plus && left.isText && right.isText)
                left.text += right.text;
            else
                left = Number(plus ? NumberOf(left) + NumberOf(right) : NumberOf(left) - NumberOf(right));
        }
        return left;
    }
    Value Product() {
        Value left = Power();
        while (IsSymbol("*") || IsSymbol("/") || IsName("MOD")) {
            const std::string op = Peek().text;
            ++at;
            const double r = NumberOf(Power());
            const double l = NumberOf(left);
            if (op == "*")
                left = Number(l * r);
            else if (r == 0)
                Fail("divisao por zero");
            else
                left = Number(op == "/" ? l / r : std::fmod(l, r));
        }
        return left;
    }
    // Deeply nested brackets or operators must not exhaust the stack.
    struct DepthGuard {
        Interpreter& self;
        explicit DepthGuard(Interpreter& s) : self(s) {
            if (++self.depth > MaxExpressionDepth)
                self.Fail("expressao aninhada demais");
        }
        ~DepthGuard() { --self.depth; }
    };
    static constexpr int MaxExpressionDepth = 200;
    static constexpr size_t MaxBufferValues = 1'000'000;

    Value Power() {
        const DepthGuard guard(*this);
        Value base = Unary();
        if (IsSymbol("^")) {
            ++at;
            return Number(std::pow(NumberOf(base), NumberOf(Power())));
        }
        return base;
    }
    Value Unary() {
        const DepthGuard guard(*this);
        if (IsSymbol("-")) {
            ++at;
            return Number(-NumberOf(Unary()));
        }
        if (IsSymbol("+")) {
            ++at;
            return Unary();
        }
        if (IsName("NOT")) {
            ++at;
            return Number(!Truth(Unary()));
        }
        return Primary();
    }
    std::vector<Value> Arguments() {
        std::vector<Value> args;
        Expect("(");
        if (!IsSymbol(")")) {
            args.push_back(Expression());
            while (IsSymbol(",")) {
                ++at;
                args.push_back(Expression());
            }
        }
        Expect(")");
        return args;
    }
    Value Primary() {
        const Token token = Peek();
        if (token.kind == Kind::Number) {
            ++at;
            return Number(token.number);
        }
        if (token.kind == Kind::Text) {
            ++at;
            return Value{true, 0.0, token.text, {}};
        }
        if (IsSymbol("(")) {
            ++at;
            Value v = Expression();
            Expect(")");
            return v;
        }
        if (token.kind != Kind::Name)
            Fail("expressao invalida");
        ++at;
        const std::string& name = token.text;
        if (name == "LIBRARYGLOBAL")
            return LibraryGlobal();
        if (name == "NSP")
            return Number(static_cast<double>(buffer.size()));
        if (IsSymbol("(")) {
            if (name == "GET")
                Fail("GET so pode aparecer numa lista de argumentos");
            const std::vector<Value> args = Arguments();
            return Function(name, args);
        }
        auto found = run.variables.find(name);
        Value value = found == run.variables.end() ? Number(0.0) : found->second;
        while (IsSymbol("[")) {
            ++at;
            std::vector<double> index{NumberOf(Expression())};
            while (IsSymbol(",")) {
                ++at;
                index.push_back(NumberOf(Expression()));
            }
            Expect("]");
            value = Index(value, index, name);
        }
        return value;
    }
    Value Index(const Value& array, const std::vector<double>& index, const std::string& name) {
        if (array.rows.empty())
            Fail("'" + name + "' nao e uma matriz");
        const long i = std::lround(index[0]);
        if (i < 1 || static_cast<size_t>(i) > array.rows.size())
            Fail("indice fora da matriz '" + name + "'");
        const std::vector<Value>& row = array.rows[static_cast<size_t>(i - 1)];
        if (index.size() == 1) {
            if (row.size() == 1)
                return row[0];
            Value sub;
            for (const Value& v : row)
                sub.rows.push_back({v});
            return sub;
        }
        const long j = std::lround(index[1]);
        if (j < 1 || static_cast<size_t>(j) > row.size())
            Fail("indice fora da matriz '" + name + "'");
        return row[static_cast<size_t>(j - 1)];
    }
    Value Function(const std::string& name, const std::vector<Value>& args) {
        auto need = [&](size_t n) {
            if (args.size() != n)
                Fail("numero de argumentos errado em " + name);
        };
        const double d2r = Pi / 180.0;
        if (name == "MAX" || name == "MIN") {
            if (args.empty())
                Fail("numero de argumentos errado em " + name);
            double v = NumberOf(args[0]);
            for (const Value& a : args)
                v = name == "MAX" ? std::max(v, NumberOf(a)) : std::min(v, NumberOf(a));
            return Number(v);
        }
        need(1);
        const double x = NumberOf(args[0]);
        if (name == "ABS")
            return Number(std::abs(x));
        if (name == "SQR") {
            if (x < 0)
                Fail("raiz de numero negativo");
            return Number(std::sqrt(x));
        }
        if (name == "SIN")
            return Number(std::sin(x * d2r));
        if (name == "COS")
            return Number(std::cos(x * d2r));
        if (name == "TAN")
            return Number(std::tan(x * d2r));
        if (name == "ATN")
            return Number(std::atan(x) / d2r);
        if (name == "INT")
            return Number(std::floor(x));
        if (name == "FRA")
            return Number(x - std::floor(x));
        if (name == "ROUND_INT")
            return Number(std::round(x));
        if (name == "SGN")
            return Number(x > 0 ? 1 : (x < 0 ? -1 : 0));
        Fail("funcao nao suportada: " + name);
    }
    // LIBRARYGLOBAL (object, field, variable): 1 and the value in the variable when published, else 0.
    Value LibraryGlobal() {
        Expect("(");
        const Value object = Expression();
        Expect(",");
        const Value field = Expression();
        Expect(",");
        if (Peek().kind != Kind::Name)
            Fail("LIBRARYGLOBAL precisa de uma variavel");
        const std::string variable = Peek().text;
        ++at;
        Expect(")");
        auto o = run.libraryGlobals.find(object.text);
        if (o == run.libraryGlobals.end())
            return Number(0);
        auto f = o->second.find(field.text);
        if (f == o->second.end())
            return Number(0);
        run.variables[variable] = f->second;
        return Number(1);
    }
    // Arguments of a command: expressions, where GET (n) stands for n values taken from the buffer.
    std::vector<double> CommandArguments() {
        std::vector<double> values;
        if (AtEnd())
            return values;
        while (true) {
            if (IsName("GET")) {
                const std::vector<double> taken = CommandArgumentsOfGet();
                values.insert(values.end(), taken.begin(), taken.end());
            } else {
                values.push_back(NumberOf(Expression()));
            }
            if (AtEnd())
                break;
            Expect(",");
        }
        for (double v : values)
            if (!std::isfinite(v))
                Fail("valor nao finito num argumento");
        return values;
    }
    // Arguments of a 3D statement: numbers or texts, with GET (n) as in CommandArguments.
    std::vector<Value> ValueArguments() {
        std::vector<Value> values;
        if (AtEnd())
            return values;
        while (true) {
            if (IsName("GET")) {
                for (double v : CommandArgumentsOfGet())
                    values.push_back(Number(v));
            } else {
                Value v = Expression();
                if (!v.isText && !std::isfinite(v.number))
                    Fail("valor nao finito num argumento");
                values.push_back(std::move(v));
            }
            if (AtEnd())
                break;
            Expect(",");
        }
        return values;
    }
    std::vector<double> CommandArgumentsOfGet() {
        ++at;
        Expect("(");
        const long n = std::lround(NumberOf(Expression()));
        Expect(")");
        if (n < 0 || static_cast<size_t>(n) > buffer.size())
            Fail("GET pede mais valores do que ha no buffer");
        std::vector<double> values(buffer.begin(), buffer.begin() + n);
        buffer.erase(buffer.begin(), buffer.begin() + n);
        return values;
    }
    void ToSink(const std::string& name, const std::vector<Value>& args) {
        const std::string refused = run.sink3D->Statement(name, args);
        if (!refused.empty())
            Fail(refused);
    }
    // A 3D script's statement. Keyword forms (MODEL SOLID, DEFINE MATERIAL "name" type, r, g, b, ...) are read
    // here; texture definitions and styles only matter to a renderer and are passed over.
    void Command3D(const std::string& name) {
        if (name == "MODEL") {
            if (Peek().kind != Kind::Name)
                Fail("MODEL precisa de SOLID, SURFACE ou WIRE");
            at = tokens->size();
            return;
        }
        if (name == "DEFINE") {
            if (IsName("MATERIAL")) {
                ++at;
                if (Peek().kind != Kind::Text)
                    Fail("DEFINE MATERIAL precisa de um nome");
                std::vector<Value> args{Value{true, 0.0, Peek().text, {}}};
                ++at;
                // Type and colour; what follows (texture, pens) does not change the body.
                for (int k = 0; k < 4 && !AtEnd(); ++k) {
                    if (k > 0)
                        Expect(",");
                    args.push_back(Number(NumberOf(Expression())));
                }
                at = tokens->size();
                ToSink("DEFINE MATERIAL", args);
                return;
            }
            at = tokens->size();
            return;
        }
        if (name == "SET") {
            if (IsName("MATERIAL")) {
                ++at;
                ToSink("MATERIAL", ValueArguments());
                return;
            }
            at = tokens->size();
            return;
        }
        if (name == "PEN") {
            const std::vector<double> args = CommandArguments();
            Need(args, 1, name);
            pen = static_cast<std::int16_t>(std::lround(args[0]));
            return;
        }
        if (name == "PUT") {
            const std::vector<double> args = CommandArguments();
            if (buffer.size() + args.size() > MaxBufferValues)
                Fail("o buffer de PUT passou de " + std::to_string(MaxBufferValues) + " valores");
            buffer.insert(buffer.end(), args.begin(), args.end());
            return;
        }
        ToSink(name, ValueArguments());
    }

    void Need(const std::vector<double>& args, size_t n, const std::string& command) {
        if (args.size() < n)
            Fail("argumentos insuficientes em " + command);
    }

    Affine Current() const { return composed.empty() ? placement : composed.back(); }
    void Push(const Affine& a) {
        composed.push_back(Current().Then(a));
        stack.push_back(a);
    }
    void Send(const API_Primitive& p, const std::vector<API_Coord>* coords = nullptr,
              const std::vector<std::int32_t>* ends = nullptr, const std::vector<API_PolyArc>* arcs = nullptr) {
        const GSErrCode code = emit(p, coords, ends, arcs);
        if (code != NoError)
            throw code;
    }

    void Arc(double x, double y, double r, double begDeg, double endDeg, bool whole) {
        const Affine t = Current();
        const double det = t.a * t.e - t.b * t.d;
        const double sx = std::hypot(t.a, t.d), sy = std::hypot(t.b, t.e);
        const bool similar =
            std::abs(sx - sy) < 1e-9 * std::max(sx, sy) && std::abs(t.a * t.b + t.d * t.e) < 1e-9 * sx * sy;
        API_Primitive p;
        p.pen = pen;
        if (!similar) {
            // Stretched unevenly: sent as the flattened polyline it becomes.
            const double sweep = whole ? 360.0 : std::fmod(endDeg - begDeg + 720.0, 360.0);
            const int steps = std::max(8, static_cast<int>(std::ceil(sweep / 5.0)));
            std::vector<API_Coord> coords{API_Coord{}};
            for (int k = 0; k <= steps; ++k) {
                const double a = (begDeg + sweep * k / steps) * Pi / 180.0;
                coords.push_back(t.Apply(x + r * std::cos(a), y + r * std::sin(a)));
            }
            p.typeID = API_PrimPLine;
            p.nCoords = static_cast<std::int32_t>(coords.size() - 1);
            const std::vector<API_PolyArc> none;
            Send(p, &coords, nullptr, &none);
            return;
        }
        p.typeID = API_PrimArc;
        p.origC = t.Apply(x, y);
        p.r = r * sx;
        p.whole = whole;
        const API_Coord b = t.ApplyVector(std::cos(begDeg * Pi / 180), std::sin(begDeg * Pi / 180));
        const API_Coord e = t.ApplyVector(std::cos(endDeg * Pi / 180), std::sin(endDeg * Pi / 180));
        p.begAng = std::atan2(b.y, b.x);
        p.endAng = std::atan2(e.y, e.x);
        if (det < 0)
            std::swap(p.begAng, p.endAng); // a mirror turns the arc's direction
        Send(p);
    }

    void Poly2B(const std::vector<double>& args) {
        Need(args, 4, "POLY2_B");
        const long n = std::lround(args[0]);
        const int mask = static_cast<int>(std::lround(args[1]));
        const auto fillPen = static_cast<std::int16_t>(std::lround(args[2]));
        if (n < 0 || static_cast<size_t>(n) > (args.size() - 4) / 3)
            Fail("POLY2_B com menos pontos do que anuncia");
        const Affine t = Current();
        std::vector<API_Coord> coords{API_Coord{}};
        std::vector<std::int32_t> ends{0};
        std::vector<API_Coord> contour;
        auto close = [&]() {
            if (contour.size() < 2)
                return;
            for (const API_Coord& c : contour)
                coords.push_back(c);
            coords.push_back(contour.front());
            ends.push_back(static_cast<std::int32_t>(coords.size() - 1));
            contour.clear();
        };
        for (long k = 0; k < n; ++k) {
            const double x = args[4 + 3 * k], y = args[5 + 3 * k];
            const long status = std::lround(args[6 + 3 * k]);
            if (status == -1) {
                close(); // the closing point repeats the first
                continue;
            }
            contour.push_back(t.Apply(x, y));
        }
        close();
        if (ends.size() < 2)
            return;
        API_Primitive polygon;
        polygon.typeID = API_PrimPoly;
        polygon.pen = (mask & 1) ? pen : 0;
        polygon.nCoords = static_cast<std::int32_t>(coords.size() - 1);
        polygon.nSubPolys = static_cast<std::int32_t>(ends.size() - 1);
        const std::vector<API_PolyArc> arcs;
        if (mask & 2) {
            API_Primitive begin;
            begin.typeID = API_PrimHatchBorder;
            begin.pen = pen;
            begin.hatch = {(mask & 1) != 0, fillPen, fill};
            Send(begin);
            Send(polygon, &coords, &ends, &arcs);
            API_Primitive end;
            end.typeID = API_PrimHatchBorderEnd;
            Send(end);
        } else if (mask & 1) {
            Send(polygon, &coords, &ends, &arcs);
        }
    }

    void Command(const std::string& name) {
        if (run.sink3D) {
            Command3D(name);
            return;
        }
        if (name == "SET") {
            if (IsName("FILL")) {
                ++at;
                const std::vector<double> args = CommandArguments();
                Need(args, 1, "SET FILL");
                fill = static_cast<std::int16_t>(std::lround(args[0]));
                return;
            }
            if (IsName("STYLE")) {
                at = tokens->size();
                return;
            }
            Fail("SET nao suportado: " + Peek().text);
        }
        if (name == "DEFINE") {
            if (IsName("STYLE")) {
                at = tokens->size();
                return;
            }
            Fail("DEFINE nao suportado: " + Peek().text);
        }
        if (name == "TEXT2") {
            std::vector<Value> args{Expression()};
            while (IsSymbol(",")) {
                ++at;
                args.push_back(Expression());
            }
            if (args.size() < 3)
                Fail("argumentos insuficientes em TEXT2");
            API_Primitive p;
            p.typeID = API_PrimText;
            p.pen = pen;
            p.c1 = Current().Apply(NumberOf(args[0]), NumberOf(args[1]));
            p.text = args[2].isText ? args[2].text : std::to_string(args[2].number);
            Send(p);
            return;
        }
        const std::vector<double> args = CommandArguments();
        if (name == "LINE2") {
            Need(args, 4, name);
            const Affine t = Current();
            API_Primitive p;
            p.typeID = API_PrimLine;
            p.pen = pen;
            p.c1 = t.Apply(args[0], args[1]);
            p.c2 = t.Apply(args[2], args[3]);
            Send(p);
        } else if (name == "CIRCLE2") {
            Need(args, 3, name);
            Arc(args[0], args[1], args[2], 0.0, 360.0, true);
        } else if (name == "ARC2") {
            Need(args, 5, name);
            Arc(args[0], args[1], args[2], args[3], args[4], false);
        } else if (name == "POLY2_B") {
            Poly2B(args);
        } else if (name == "HOTSPOT2") {
            Need(args, 2, name);
            API_Primitive p;
            p.typeID = API_PrimHotspot;
            p.pen = pen;
            p.c1 = Current().Apply(args[0], args[1]);
            Send(p);
        } else if (name == "PICTURE2" || name == "PICTURE2{2}") {
            API_Primitive p;
            p.typeID = API_PrimPict;
            Send(p);
        } else if (name == "ADD2") {
            Need(args, 2, name);
            Push({1, 0, args[0], 0, 1, args[1]});
        } else if (name == "MUL2") {
            Need(args, 2, name);
            Push({args[0], 0, 0, 0, args[1], 0});
        } else if (name == "ROT2") {
            Need(args, 1, name);
            const double a = args[0] * Pi / 180.0;
            Push({std::cos(a), -std::sin(a), 0, std::sin(a), std::cos(a), 0});
        } else if (name == "DEL") {
            Need(args, 1, name);
            const long n = std::lround(args[0]);
            if (n < 0 || static_cast<size_t>(n) > stack.size())
                Fail("DEL remove mais transformacoes do que existem");
            stack.resize(stack.size() - static_cast<size_t>(n));
            composed.resize(stack.size());
        } else if (name == "PEN") {
            Need(args, 1, name);
            pen = static_cast<std::int16_t>(std::lround(args[0]));
        } else if (name == "PUT") {
            if (buffer.size() + args.size() > MaxBufferValues)
                Fail("o buffer de PUT passou de " + std::to_string(MaxBufferValues) + " valores");
            buffer.insert(buffer.end(), args.begin(), args.end());
        } else {
            Fail("instrucao nao suportada pelo interpretador 2D: " + name);
        }
    }

    // One simple statement from the current token on.
    void Statement() {
        const Token first = Peek();
        if (first.kind != Kind::Name)
            Fail("instrucao invalida");
        ++at;
        if (IsSymbol("=") || IsSymbol("[")) {
            if (IsSymbol("["))
                Fail("atribuicao a elemento de matriz nao suportada");
            ++at;
            run.variables[first.text] = Expression();
        } else if (first.text == "END" || first.text == "EXIT") {
            stopped = true;
            return;
        } else {
            Command(first.text);
        }
        if (!AtEnd())
            Fail("texto a mais depois da instrucao");
    }

    // Every block closes, and in order, before anything runs; each block line learns where it jumps.
    void MatchBlocks(const std::vector<Line>& program) {
        jump.assign(program.size(), 0);
        struct Open {
            std::string kind;
            size_t line = 0;
            std::vector<size_t> elses;
        };
        std::vector<Open> open;
        for (size_t k = 0; k < program.size(); ++k) {
            const Line& line = program[k];
            const Token& head = line.tokens[0];
            if (head.kind != Kind::Name)
                continue;
            const std::string& h = head.text;
            if ((h == "IF" && IsBlockIf(line.tokens)) || h == "WHILE" || h == "FOR") {
                open.push_back({h, k, {}});
                continue;
            }
            const char* opener = h == "ENDIF" || h == "ELSE" ? "IF"
                                 : h == "ENDWHILE"           ? "WHILE"
                                 : h == "NEXT"               ? "FOR"
                                                             : nullptr;
            if (!opener)
                continue;
            if (open.empty() || open.back().kind != opener)
                throw Failure{h + " sem " + opener + " (linha " + std::to_string(line.number) + ")"};
            Open& block = open.back();
            if (h == "ELSE") {
                block.elses.push_back(k);
                continue;
            }
            if (h == "ENDIF") {
                jump[block.line] = block.elses.empty() ? k : block.elses.front();
                for (size_t e : block.elses)
                    jump[e] = k;
            } else {
                jump[block.line] = k;
                if (h == "ENDWHILE")
                    jump[k] = block.line;
            }
            open.pop_back();
        }
        if (!open.empty()) {
            const char* closer = open.back().kind == "IF" ? "ENDIF" : open.back().kind == "WHILE" ? "ENDWHILE" : "NEXT";
            throw Failure{open.back().kind + " sem " + closer + " (linha " +
                          std::to_string(program[open.back().line].number) + ")"};
        }
    }
    static bool IsBlockIf(const std::vector<Token>& t) {
        return t[0].kind == Kind::Name && t[0].text == "IF" && t.back().kind == Kind::Name && t.back().text == "THEN";
    }

    size_t Step(size_t pc) {
        if (stopped)
            return lines->size();
        tokens = &(*lines)[pc].tokens;
        at = 0;
        const Token& head = (*tokens)[0];
        if (head.kind == Kind::Name && head.text == "IF") {
            ++at;
            const bool condition = Truth(Expression());
            Expect("THEN");
            if (AtEnd()) {
                if (condition)
                    return pc + 1;
                return jump[pc] + 1;
            }
            if (condition)
                Statement();
            return stopped ? lines->size() : pc + 1;
        }
        if (head.kind == Kind::Name && head.text == "ELSE")
            return jump[pc] + 1; // the true branch ends here
        if (head.kind == Kind::Name && head.text == "ENDIF")
            return pc + 1;
        if (head.kind == Kind::Name && head.text == "WHILE") {
            ++at;
            const bool condition = Truth(Expression());
            Expect("DO");
            return condition ? pc + 1 : jump[pc] + 1;
        }
        if (head.kind == Kind::Name && head.text == "ENDWHILE")
            return jump[pc]; // back to the WHILE that opens this block
        if (head.kind == Kind::Name && head.text == "FOR") {
            ++at;
            if (Peek().kind != Kind::Name)
                Fail("FOR precisa de uma variavel");
            const std::string variable = Peek().text;
            ++at;
            Expect("=");
            const double start = NumberOf(Expression());
            Expect("TO");
            const double last = NumberOf(Expression());
            double step = 1.0;
            if (IsName("STEP")) {
                ++at;
                step = NumberOf(Expression());
            }
            if (step == 0)
                Fail("FOR com passo zero");
            run.variables[variable] = Number(start);
            const bool enter = step > 0 ? start <= last : start >= last;
            if (!enter)
                return jump[pc] + 1;
            loops.push_back({pc, variable, last, step});
            return pc + 1;
        }
        if (head.kind == Kind::Name && head.text == "NEXT") {
            if (loops.empty())
                Fail("NEXT sem FOR");
            ForFrame& frame = loops.back();
            const double value = run.variables[frame.variable].number + frame.step;
            run.variables[frame.variable] = Number(value);
            if (frame.step > 0 ? value <= frame.last + 1e-9 : value >= frame.last - 1e-9)
                return frame.line + 1;
            loops.pop_back();
            return pc + 1;
        }
        Statement();
        return stopped ? lines->size() : pc + 1;
    }
};

} // namespace

Result Interpret(const std::string& script, Run& run, const Emit& emit) {
    const char* prefix = run.sink3D ? "GDL 3D: " : "GDL 2D: ";
    try {
        const std::vector<Line> program = Tokenize(script);
        Interpreter interpreter(run, emit);
        interpreter.Execute(program);
        return {};
    } catch (const Failure& failure) {
        return {APIERR_GENERAL, prefix + failure.message};
    } catch (GSErrCode code) {
        return {code, {}};
    }
}

} // namespace Gdl2D
