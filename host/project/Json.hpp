#pragma once
// The host's own JSON reader and writer (RFC 8259), for the project file and fixtures.

#include "api/HostValue.hpp"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Host::Json {

struct ReadLimits {
    std::size_t maxDepth = 200;
};

// Strict: one value, no trailing text, no duplicate keys, no comments, no non-finite numbers. The error names the
// line and column ("line 3, column 14: ...").
bool Read(std::string_view text, Value& out, std::string& error, ReadLimits limits = {});

// The same for a document read in pieces (a file): `source` fills up to `capacity` bytes at `into` and returns how
// many, 0 at the end. Only the piece being read is kept, never the whole text.
using Source = std::function<std::size_t(char* into, std::size_t capacity)>;
bool Read(const Source& source, Value& out, std::string& error, ReadLimits limits = {});

// Keys in byte order; numbers shortest round-trip form, integral doubles with ".0" so that they read back as numbers.
// Non-finite numbers are written as null.
std::string Write(const Value& value, bool pretty = true);

// A value as one line of at most about maxBytes (Write without spaces, cut at a character boundary, the cut said with
// the whole size), so that a message quoting it stays a readable line.
std::string Excerpt(const Value& value, std::size_t maxBytes = 200);

// Writes one document piece by piece, exactly as Write writes it whole, handing the text to a sink in pieces of
// about a megabyte (each ends between two values). Members must come in key order; a streamed array holds objects
// or arrays (a list of scalars is put whole, so that it stays on one line). A value nested deeper than the reader
// takes (maxDepth, counted as the reader counts) stops the text: it could not be read back.
struct StreamWriter {
    using Sink = std::function<bool(std::string_view)>;
    explicit StreamWriter(Sink sink, bool pretty = true, std::size_t maxDepth = ReadLimits{}.maxDepth)
        : sink(std::move(sink)), pretty(pretty), maxDepth(maxDepth) {}

    void BeginObject();
    void BeginArray();
    void Key(std::string_view key);
    void Put(const Value& value);
    void End();
    // The rest of the text; false when the sink refused a piece, a text was not valid UTF-8, a number was not
    // finite (the text has no form for it: Write's null would read back as something else) or a value was nested too
    // deep.
    bool Finish();
    bool TextFault() const { return textFault; }
    bool NumberFault() const { return numberFault; }
    bool DepthFault() const { return depthFault; }
    // Where the first value too deep begins ("areas.toolDefaults.17.fields.zz[0][0]...", cut when long).
    const std::string& DepthFaultAt() const { return depthFaultAt; }
    // Whether the text can no longer be whole: the caller may stop producing it.
    bool Failed() const { return sinkFault || textFault || numberFault || depthFault; }

private:
    struct Open {
        char close;
        std::size_t count = 0;
        std::string key; // the member being written, in an object
    };
    Sink sink;
    bool pretty;
    std::size_t maxDepth;
    std::string pending;
    std::vector<Open> open;
    bool afterKey = false;
    bool sinkFault = false;
    bool textFault = false;
    bool numberFault = false;
    bool depthFault = false;
    std::string depthFaultAt;
    void BeforeValue();
    void Flush(bool always);
    void NoteTooDeep(const std::vector<std::string>& inner);
};

} // namespace Host::Json
