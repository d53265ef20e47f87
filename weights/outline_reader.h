// Reads an outline from YAML:
//
//   options: [A, B]              0 to 9 names
//   features:                    pre-order of the YAML is the file's order
//     - name: Cost               required, not empty
//       weight: 60               required, -32768 to 32767
//       notes: ...               optional
//       texts: [x, y]            optional, one per option
//       features: [...]          optional, the children
//
// Deep trees can be given flat instead: every feature of the top-level list
// carries its `level` (1 at the top) and no `features`; a feature is the
// child of the nearest one before it with a level one less. Some keys keep
// bytes that only unusual files hold, as `vornwgt show` prints them:
// `option-count` (texts whose count is not the number of options, which
// changes the readers' option count from there on), `texts-flag` (the byte
// that marks texts, when not 1), `record` (a feature's bytes in hexadecimal,
// when its texts' two length bytes differ), and at the top `options-record`,
// `separator` and `trailing` (bytes after the top-level list).
#pragma once

#include <string>

#include "weights/outline.h"

// The most levels of features the nested form takes: the YAML reader
// refuses deeper nesting (measured in outline_reader_test.cpp).
constexpr std::int32_t NestedFormLevelLimit = 248;

// Every fault found goes into report.Errors (an outline with errors must not
// be written); report.Warnings is filled by CheckOutline (outline_checks.h).
// The text comes from `source` a piece at a time, or from `yaml` whole. A
// source that fails stops the reading: its owner reports why, and what was
// read is not to be used.
void ReadOutline(const YamlSource& source, Outline& outline, OutlineReport& report);
void ReadOutline(const std::string& yaml, Outline& outline, OutlineReport& report);
