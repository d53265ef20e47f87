// The one place that talks to yaml-cpp. It reads a YAML text as a stream of
// events (no document tree in memory, so a million features stay cheap) and
// hands each to a plain function. yaml-cpp reports faults by throwing; they
// are caught here and come back as a YamlFailure, so nothing above this file
// sees an exception.
#pragma once

#include <cstdint>
#include <string>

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

struct YamlEvent {
  YamlEventKind Kind;
  SourcePosition Position;  // unknown (0) for the end events
  const std::string* Value; // Scalar only: its text as UTF-8
};

using YamlEventSink = void (*)(void* context, const YamlEvent& event);

struct YamlFailure {
  bool Failed = false;
  bool TooDeep = false;  // the library's nesting limit was reached
  SourcePosition Position;
  std::string Message;
};

// Reads the first two documents of `text` (an outline has one; a second is
// read only to be refused), calling `sink` for each event in order. Stops at
// the first fault; the events before it have been delivered.
YamlFailure ReadYamlEvents(const std::string& text, YamlEventSink sink, void* context);
