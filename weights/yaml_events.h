// The one place that talks to yaml-cpp. It reads a YAML text as a stream of
// events (no document tree in memory, so a million features stay cheap) and
// hands each to a plain function. The text comes from a source in pieces, so
// a large outline is never held whole. yaml-cpp reports faults by throwing;
// they are caught here and come back as a YamlFailure, so nothing above this
// file sees an exception.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/function_ref.h"

// A place in the YAML text, counted from 1; 0 when unknown.
struct SourcePosition {
  std::int32_t Line = 0;
  std::int32_t Column = 0;
};

enum class YamlEventKind : std::uint8_t {
  DocumentStart,
  DocumentEnd,
  Null,  // an empty value, "~" or a plain "null"
  Alias,
  Scalar,
  SequenceStart,
  SequenceEnd,
  MapStart,
  MapEnd,
};

// The tag of a node, sorted: none (also the non-specific "!" of a quoted
// scalar), the core schema's string and integer tags, or any other.
enum class YamlTag : std::uint8_t { None, String, Integer, Other };

struct YamlEvent {
  YamlEventKind Kind;
  SourcePosition Position;  // unknown (0) for the end events
  const std::string* Value; // Scalar only: its text as UTF-8
  YamlTag Tag = YamlTag::None;        // Scalar, SequenceStart, MapStart
  const std::string* TagName = nullptr;  // a tag as messages show it: "!!float", "!mine"
};

using YamlEventSink = FunctionRef<void(const YamlEvent& event)>;

struct YamlFailure {
  bool Failed = false;
  bool TooDeep = false;  // the library's nesting limit was reached
  bool RawNul = false;   // a byte 0 in UTF-8 text, which YAML does not allow
  SourcePosition Position;
  std::string Message;
  // The first tab in a line's indentation up to the fault's line, if any
  // (Line 0 for none): YAML indents with spaces only, so it is most often
  // the cause of a fault of the structure.
  SourcePosition IndentTab;
};

// Where the text comes from: `Read` fills `buffer` with up to `size` bytes
// and answers how many, 0 at the end. A source that fails answers 0 as well
// and keeps the reason for its owner to report.
struct YamlSource {
  FunctionRef<std::size_t(char* buffer, std::size_t size)> Read;
};

// Reads the first two documents of the text (an outline has one; a second is
// read only to be refused), calling `sink` for each event in order. Stops at
// the first fault; the events before it have been delivered. Text in UTF-8
// is read up to its first byte 0 (a raw NUL, which yaml-cpp would misread),
// and that is the fault; text in UTF-16 or UTF-32, which yaml-cpp reads
// too, is passed on as it is.
YamlFailure ReadYamlEvents(const YamlSource& source, YamlEventSink sink);
YamlFailure ReadYamlEvents(const std::string& text, YamlEventSink sink);
