#include "valedit/values_sheet.h"

#include <csv.h>

#include <algorithm>

#include "model/values_file.h"
#include "platform/codepage.h"

namespace {

const std::string PathSeparator = " > ";
const std::string FirstHeaderCell = "feature";
const std::string ByteOrderMark = "\xEF\xBB\xBF";

// The walk's node and path to `node`, whose parent's path is already in place.
void EnterNode(LeafPathWalk& walk, FeatureNode* node) {
  const std::size_t level = static_cast<std::size_t>(node->Level);
  if (walk.Lengths.size() <= level) walk.Lengths.resize(level + 1, 0);
  walk.Path.resize(level <= 1 ? 0 : walk.Lengths[level - 1]);
  if (level > 1) walk.Path += PathSeparator;
  walk.Path += CodePage437ToUtf8(node->Name);
  walk.Lengths[level] = walk.Path.size();
}

// From `node` on in pre-order to the first leaf, entering each node passed.
void WalkToLeaf(LeafPathWalk& walk, FeatureNode* node) {
  while (node != nullptr) {
    EnterNode(walk, node);
    if (IsLeaf(node)) break;
    node = node->FirstChild;
  }
  walk.Leaf = node;
}

// A cell as CSV: quoted (by libcsv, quotes doubled) when it holds a comma, a
// quote or a line break, or begins or ends with a blank that a reader would
// trim.
void AppendCell(std::string& out, const std::string& cell) {
  const bool plain = cell.find_first_of(",\"\r\n") == std::string::npos &&
                     (cell.empty() || (cell.front() != ' ' && cell.front() != '\t' &&
                                       cell.back() != ' ' && cell.back() != '\t'));
  if (plain) {
    out += cell;
    return;
  }
  const std::size_t size = csv_write(nullptr, 0, cell.data(), cell.size());
  const std::size_t at = out.size();
  out.resize(at + size);
  csv_write(out.data() + at, size, cell.data(), cell.size());
}

}  // namespace

void FirstLeaf(LeafPathWalk& walk) {
  walk.Path.clear();
  walk.Lengths.clear();
  WalkToLeaf(walk, Loaded.TreeRoot);
}

// The next node in pre-order climbs out of finished subtrees first; its
// parent's path is still recorded at the level above it.
void NextLeaf(LeafPathWalk& walk) {
  if (walk.Leaf != nullptr) WalkToLeaf(walk, NextInPreorder(walk.Leaf));
}

std::string SheetText(const OptionList& optionNames, bool values) {
  const int options = std::min<int>(Loaded.OptionCount, MaxOptions);
  std::string out = FirstHeaderCell;
  for (int option = 1; option <= options; ++option) {
    out += ',';
    AppendCell(out, CodePage437ToUtf8(optionNames[option]));
  }
  out += '\n';
  LeafPathWalk walk;
  for (FirstLeaf(walk); walk.Leaf != nullptr; NextLeaf(walk)) {
    AppendCell(out, walk.Path);
    for (int option = 1; option <= options; ++option) {
      out += ',';
      if (values && walk.Leaf->Values != nullptr) out += std::to_string((*walk.Leaf->Values)[option]);
    }
    out += '\n';
  }
  return out;
}

namespace {

// The first byte of the UTF-8 character that holds byte `at`.
std::size_t CharacterStart(const std::string& text, std::size_t at) {
  while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
  return at;
}

// A text as a message quotes it: control characters shown as "?", and a
// long one shortened in the middle, between UTF-8 characters, so that both
// ends of a path stay in view.
std::string Shown(const std::string& text) {
  constexpr std::size_t Longest = 120, Head = 50, Tail = 60;
  std::string shown = text;
  if (shown.size() > Longest) {
    const std::size_t tail = CharacterStart(shown, shown.size() - Tail);
    shown = shown.substr(0, CharacterStart(shown, Head)) + "..." + shown.substr(tail);
  }
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return "\"" + shown + "\"";
}

// What a spreadsheet may have done when a name does not match: saved in a
// code page other than UTF-8, or with semicolons between the cells.
std::string MismatchHint(const std::string& found) {
  std::string bytes;
  char32_t unknown = 0;
  if (!Utf8ToCodePage437(found, bytes, unknown) && unknown == 0xFFFD) {
    return " (the sheet is not UTF-8 text: save it as CSV in UTF-8)";
  }
  if (found.find(';') != std::string::npos && found.find(',') == std::string::npos) {
    return " (are the cells separated by semicolons? The sheet needs commas)";
  }
  return "";
}

std::string Counted(std::size_t count, const std::string& noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

// A value cell: blanks around it are ignored, nothing is 0. False for
// anything but a whole number from 0 to 100.
bool ParseValue(const std::string& cell, std::int16_t& value) {
  const std::size_t first = cell.find_first_not_of(" \t");
  if (first == std::string::npos) {
    value = 0;
    return true;
  }
  const std::size_t last = cell.find_last_not_of(" \t");
  int number = 0;
  for (std::size_t at = first; at <= last; ++at) {
    if (cell[at] < '0' || cell[at] > '9') return false;
    number = number * 10 + (cell[at] - '0');
    if (number > 100) return false;
  }
  value = static_cast<std::int16_t>(number);
  return true;
}

struct SheetParse {
  std::vector<std::string> OptionNames;  // in UTF-8, as the header gives them
  std::size_t Width = 1;                 // cells a row must have
  std::vector<std::string> Cells;        // the current row's, up to Width + 1
  std::size_t CellCount = 0;             // the current row's, all of them
  bool RowHasText = false;               // a cell of the current row is not empty
  std::int64_t Rows = 0;                 // rows ended so far
  std::int64_t LastFilledRow = 0;        // the last row with a cell that is not empty
  std::int64_t FirstEmptyRow = 0;        // of the empty rows since then; 0 for none
  bool EndedByReturn = false;            // the last row ended with CR
  bool HeaderRead = false;
  LeafPathWalk Walk;
  bool Stopped = false;
  SheetReading Reading;
};

void Fault(SheetParse& parse, std::int64_t row, std::size_t column, std::string message) {
  if (parse.Stopped) return;
  parse.Reading.Faults.push_back({row, static_cast<std::int64_t>(column), std::move(message)});
  if (parse.Reading.Faults.size() >= MaxSheetFaults) parse.Stopped = true;
}

// A fault after which the rows that follow cannot be matched to leaves.
void Stop(SheetParse& parse, std::int64_t row, std::size_t column, std::string message) {
  Fault(parse, row, column, std::move(message));
  parse.Stopped = true;
}

void ReadHeader(SheetParse& parse) {
  const std::vector<std::string>& cells = parse.Cells;
  if (cells[0] != FirstHeaderCell) {
    Fault(parse, 1, 1,
          "expected the header's first cell \"feature\", found " + Shown(cells[0]) + MismatchHint(cells[0]));
  }
  for (std::size_t option = 1; option < parse.Width; ++option) {
    const std::string& name = parse.OptionNames[option - 1];
    if (option >= parse.CellCount) {
      Fault(parse, 1, option + 1, "missing the column of option " + Shown(name));
      break;
    }
    if (cells[option] != name) {
      Fault(parse, 1, option + 1,
            "expected option " + Shown(name) + ", found " + Shown(cells[option]) + MismatchHint(cells[option]));
    }
  }
  if (parse.CellCount > parse.Width) {
    Fault(parse, 1, parse.Width + 1,
          "extra column " + Shown(cells[parse.Width]) + "; the weights file has " +
              Counted(parse.Width - 1, "option"));
  }
  if (!parse.Reading.Faults.empty()) parse.Stopped = true;
  parse.HeaderRead = true;
  FirstLeaf(parse.Walk);
}

// The row of a leaf whose path does not match: when it is the next leaf's
// row, the expected one is missing.
void WrongRow(SheetParse& parse, std::int64_t row) {
  const std::string& found = parse.Cells[0];
  const std::string& expected = parse.Walk.Path;
  LeafPathWalk next = parse.Walk;
  NextLeaf(next);
  if (next.Leaf != nullptr && next.Path == found) {
    Stop(parse, row, 1, "missing the row of " + Shown(expected) + " before the row of " + Shown(found));
  } else {
    Stop(parse, row, 1, "expected the row of " + Shown(expected) + ", found " + Shown(found) + MismatchHint(found));
  }
}

void ReadLeafRow(SheetParse& parse, std::int64_t row) {
  const std::vector<std::string>& cells = parse.Cells;
  if (parse.Walk.Leaf == nullptr) {
    Stop(parse, row, 1, "extra row " + Shown(cells[0]) + ": every leaf has its row above it");
    return;
  }
  if (cells[0] != parse.Walk.Path) {
    WrongRow(parse, row);
    return;
  }
  for (std::size_t option = 1; option < parse.Width; ++option) {
    if (option >= parse.CellCount) {
      Fault(parse, row, option + 1, "missing the value of option " + Shown(parse.OptionNames[option - 1]));
      break;
    }
    std::int16_t value = 0;
    if (!ParseValue(cells[option], value)) {
      Fault(parse, row, option + 1, "expected a whole number from 0 to 100, found " + Shown(cells[option]));
    }
    parse.Reading.Values.push_back(value);
  }
  if (parse.CellCount > parse.Width) {
    Fault(parse, row, parse.Width + 1,
          "extra cell " + Shown(cells[parse.Width]) + "; the header has " + Counted(parse.Width, "column"));
  }
  NextLeaf(parse.Walk);
}

void EndRow(SheetParse& parse) {
  const std::int64_t row = ++parse.Rows;
  if (!parse.RowHasText) {
    if (parse.FirstEmptyRow == 0) parse.FirstEmptyRow = row;
    return;
  }
  if (parse.FirstEmptyRow != 0) {
    Stop(parse, parse.FirstEmptyRow, 1,
         !parse.HeaderRead             ? "expected the header, found an empty row"
         : parse.Walk.Leaf != nullptr ? "expected the row of " + Shown(parse.Walk.Path) + ", found an empty row"
                                      : "extra empty row: every leaf has its row above it");
    return;
  }
  parse.LastFilledRow = row;
  if (!parse.HeaderRead) {
    ReadHeader(parse);
  } else {
    ReadLeafRow(parse, row);
  }
}

void OnCell(void* cell, std::size_t size, void* data) {
  SheetParse& parse = *static_cast<SheetParse*>(data);
  if (parse.Stopped) return;
  if (parse.Cells.size() <= parse.Width) parse.Cells.emplace_back(static_cast<const char*>(cell), size);
  ++parse.CellCount;
  parse.RowHasText = parse.RowHasText || size > 0;
}

// With every line break reported, a CR LF gives a row at the CR and an
// empty one at the LF; that one is no row.
void OnRowEnd(int terminator, void* data) {
  SheetParse& parse = *static_cast<SheetParse*>(data);
  if (parse.Stopped) return;
  const bool lineFeedOfReturn = parse.CellCount == 0 && terminator == CSV_LF && parse.EndedByReturn;
  parse.EndedByReturn = terminator == CSV_CR;
  if (!lineFeedOfReturn) EndRow(parse);
  parse.Cells.clear();
  parse.CellCount = 0;
  parse.RowHasText = false;
}

std::string CsvFault(int error, bool atEnd) {
  if (error == CSV_ENOMEM || error == CSV_ETOOBIG) return "a cell too large to read";
  return atEnd ? "broken CSV: a quoted cell is never closed"
               : "broken CSV: a stray quote (a cell that holds a quote must be quoted whole, "
                 "with its quotes doubled)";
}

}  // namespace

SheetReading ReadSheet(const std::string& csv, const OptionList& optionNames) {
  SheetParse parse;
  const int options = std::min<int>(Loaded.OptionCount, MaxOptions);
  for (int option = 1; option <= options; ++option) {
    parse.OptionNames.push_back(CodePage437ToUtf8(optionNames[option]));
  }
  parse.Width = 1 + parse.OptionNames.size();

  csv_parser parser;
  csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI | CSV_REPALL_NL);
  csv_set_blk_size(&parser, 1 << 16);  // a cell's buffer grows by this much at a time
  const std::size_t start = csv.compare(0, ByteOrderMark.size(), ByteOrderMark) == 0 ? ByteOrderMark.size() : 0;
  constexpr std::size_t Chunk = 1 << 16;
  bool broken = false;
  for (std::size_t at = start; at < csv.size() && !parse.Stopped && !broken; at += Chunk) {
    const std::size_t size = std::min(Chunk, csv.size() - at);
    broken = csv_parse(&parser, csv.data() + at, size, OnCell, OnRowEnd, &parse) != size;
  }
  const bool atEnd = !broken && !parse.Stopped;
  if (atEnd) broken = csv_fini(&parser, OnCell, OnRowEnd, &parse) != 0;
  if (broken && !parse.Stopped) {
    Stop(parse, parse.Rows + 1, parse.CellCount + 1, CsvFault(csv_error(&parser), atEnd));
  }
  csv_free(&parser);

  if (!parse.Stopped) {
    if (!parse.HeaderRead) {
      Stop(parse, 1, 1, "expected the header, found " + std::string(parse.Rows == 0 ? "nothing" : "empty rows"));
    } else if (parse.Walk.Leaf != nullptr) {
      Stop(parse, parse.LastFilledRow + 1, 1, "missing the row of " + Shown(parse.Walk.Path));
    }
  }
  if (!parse.Reading.Faults.empty()) parse.Reading.Values.clear();
  return std::move(parse.Reading);
}

void PutSheetValues(const std::vector<std::int16_t>& values) {
  const int options = std::min<int>(Loaded.OptionCount, MaxOptions);
  std::size_t at = 0;
  for (FeatureNode* leaf = Loaded.TreeRoot; leaf != nullptr; leaf = NextInWalk(leaf, Loaded.TreeRoot)) {
    if (!IsLeaf(leaf)) continue;
    if (leaf->Values == nullptr) leaf->Values = NewValueArray();
    ValueArray& array = *InitValueArray(leaf->Values);
    for (int option = 1; option <= options && at < values.size(); ++option) array[option] = values[at++];
  }
}
