#include "valedit/values_sheet.h"

#include <csv.h>

#include <algorithm>
#include <functional>
#include <string_view>

#include "model/values_file.h"
#include "platform/codepage.h"
#include "valedit/sheet_text.h"

namespace {

const std::string PathSeparator = " > ";
const std::string FirstHeaderCell = "feature";
const std::string ByteOrderMark = "\xEF\xBB\xBF";
const std::string NotesHeaderCell = "# notes";
const std::string TextHeaderPrefix = "# text: ";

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

namespace {

// Which of the columns import passes over the sheet needs: the notes when a
// leaf has notes, the option texts when a leaf has texts.
void ExtraColumns(bool& notes, bool& texts) {
  notes = texts = false;
  for (FeatureNode* leaf = Loaded.TreeRoot; leaf != nullptr; leaf = NextInWalk(leaf, Loaded.TreeRoot)) {
    if (!IsLeaf(leaf)) continue;
    notes = notes || !leaf->Notes.empty();
    texts = texts || leaf->OptionTexts != nullptr;
  }
}

void AppendTextCell(std::string& out, const Text& text) {
  out += ',';
  AppendCell(out, GuardedCell(CodePage437ToUtf8(text)));
}

}  // namespace

std::string SheetText(const OptionList& optionNames, bool values) {
  const int options = std::min<int>(Loaded.OptionCount, MaxOptions);
  bool notes = false, texts = false;
  ExtraColumns(notes, texts);
  std::string out = FirstHeaderCell;
  for (int option = 1; option <= options; ++option) AppendTextCell(out, optionNames[option]);
  if (notes) out += "," + NotesHeaderCell;
  for (int option = 1; texts && option <= options; ++option) {
    out += ',';
    AppendCell(out, TextHeaderPrefix + CodePage437ToUtf8(optionNames[option]));
  }
  out += '\n';
  LeafPathWalk walk;
  for (FirstLeaf(walk); walk.Leaf != nullptr; NextLeaf(walk)) {
    const FeatureNode& leaf = *walk.Leaf;
    AppendCell(out, GuardedCell(walk.Path));
    for (int option = 1; option <= options; ++option) {
      out += ',';
      if (values && leaf.Values != nullptr) out += std::to_string((*leaf.Values)[option]);
    }
    if (notes) AppendTextCell(out, leaf.Notes);
    for (int option = 1; texts && option <= options; ++option) {
      AppendTextCell(out, leaf.OptionTexts != nullptr ? (*leaf.OptionTexts)[option] : Text());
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
  std::string shown;
  if (text.size() > Longest) {
    shown = text.substr(0, CharacterStart(text, Head)) + "..." + text.substr(CharacterStart(text, text.size() - Tail));
  } else {
    shown = text;
  }
  // Control characters, C0 and C1 (U+0080 to U+009F, two bytes in UTF-8,
  // as Windows-1252's unused bytes read), show as '?'.
  std::string visible;
  for (std::size_t at = 0; at < shown.size(); ++at) {
    const auto byte = static_cast<unsigned char>(shown[at]);
    const bool c1 = byte == 0xC2 && at + 1 < shown.size() && static_cast<unsigned char>(shown[at + 1]) >= 0x80 &&
                    static_cast<unsigned char>(shown[at + 1]) <= 0x9F;
    if (c1) ++at;
    visible += byte < 0x20 || byte == 0x7F || c1 ? '?' : shown[at];
  }
  return "\"" + visible + "\"";
}

std::string Counted(std::size_t count, const std::string& noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

// A value cell: blanks around it are ignored, nothing is 0. False for
// anything but a whole number from 0 to 100.
bool ParseValue(const std::string& cell, std::int16_t& value) {
  const std::string_view digits = TrimBlanks(cell);
  int number = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + (c - '0');
    if (number > 100) return false;
  }
  value = static_cast<std::int16_t>(number);
  return true;
}

// Whether a cell names `name`: as it stands or without the guard against
// formulas, and with any blanks around it that are not the name's own. The
// column or row it must name is known, so none of these forms is mistaken
// for another name.
bool Names(std::string_view cell, std::string_view name) {
  return IsNameWithBlanksAround(cell, name) || IsNameWithBlanksAround(UnguardedCell(cell), name) ||
         IsNameWithBlanksAround(UnguardedCell(TrimBlanks(cell)), name);
}

bool NamesButForCase(const std::string& cell, const std::string& name) {
  return Names(FoldedCase(cell), FoldedCase(name));
}

// Why a cell does not name what it should, when the reason can be told.
std::string MismatchHint(const std::string& found, const std::string& expected, char delimiter) {
  const std::string_view cell = UnguardedCell(found);
  if (SameButForBlanks(cell, expected)) return " (the blanks differ)";
  const std::string folded = FoldedCase(cell), foldedExpected = FoldedCase(expected);
  if (FoldedCase(TrimBlanks(cell)) == foldedExpected) return " (the letter case differs)";
  if (SameButForBlanks(folded, foldedExpected)) return " (the blanks and the letter case differ)";
  if (delimiter != ';' && found.find(';') != std::string::npos && found.find(delimiter) == std::string::npos) {
    return " (are the cells separated by semicolons? The header's are not)";
  }
  return "";
}

// A column of the sheet: the paths, the values of one option, or comments;
// of these, the leaves' notes and one option's texts as export writes them.
enum class ColumnRole : std::uint8_t { Path, Option, Comment, Notes, OptionText };

struct SheetColumn {
  ColumnRole Role;
  std::size_t Option = 0;  // from 0
};


struct SheetParse {
  std::vector<std::string> OptionNames;  // in UTF-8, as the header gives them
  char Delimiter = ',';
  bool Windows1252 = false;              // cells are converted to UTF-8
  std::vector<SheetColumn> Columns;      // the header's, once it is read
  std::size_t PathColumn = 0;
  std::size_t CellLimit = 0;             // the bytes of a cell that are kept
  std::vector<std::string> Cells;        // the current row's, up to one past the header's
  std::size_t CellCount = 0;             // the current row's, all of them
  bool RowHasText = false;               // a cell of the current row holds more than blanks
  std::int64_t Rows = 0;                 // rows ended so far
  std::int64_t LastFilledRow = 0;        // the last row with text
  std::int64_t FirstEmptyRow = 0;        // of the empty rows since then; 0 for none
  bool EndedByReturn = false;            // the last row ended with CR
  bool HeaderRead = false;
  LeafPathWalk Walk;
  std::vector<std::uint64_t> FoldedPathHashes;  // sorted; made when a path first matches by case only
  bool Stopped = false;
  bool KeepsTexts = false;               // the header has a notes or an option text column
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

bool IsCommentHeader(const std::string& cell) {
  const std::string_view text = TrimBlanks(cell);
  return !text.empty() && text.front() == '#';
}

// A comment column, or one of the texts export writes beside the values,
// which import does not read back: the weights file holds them.
SheetColumn CommentColumn(const SheetParse& parse, const std::string& cell) {
  if (Names(cell, NotesHeaderCell)) return {ColumnRole::Notes};
  for (std::size_t option = 0; option < parse.OptionNames.size(); ++option) {
    if (Names(cell, TextHeaderPrefix + parse.OptionNames[option])) return {ColumnRole::OptionText, option};
  }
  return {ColumnRole::Comment};
}

// The header names the path column and the options in order; a column whose
// header begins with "#" may stand anywhere and is passed over. A cell that
// names what comes next is taken for it first, so an option whose name
// begins with "#" is still an option.
void ReadHeader(SheetParse& parse) {
  const std::vector<std::string>& cells = parse.Cells;
  const std::size_t wanted = 1 + parse.OptionNames.size();
  std::size_t next = 0;  // 0: the path column; then the options
  for (std::size_t at = 0; at < cells.size(); ++at) {
    const std::string& cell = cells[at];
    const std::string& name = next == 0 ? FirstHeaderCell : next < wanted ? parse.OptionNames[next - 1] : cell;
    if (next < wanted && Names(cell, name)) {
      // taken below
    } else if (IsCommentHeader(cell)) {
      parse.Columns.push_back(CommentColumn(parse, cell));
      parse.KeepsTexts = parse.KeepsTexts || parse.Columns.back().Role != ColumnRole::Comment;
      continue;
    } else if (next == 0) {
      Fault(parse, 1, at + 1,
            "expected the header's first cell \"feature\", found " + Shown(cell) +
                MismatchHint(cell, FirstHeaderCell, parse.Delimiter));
    } else if (next < wanted) {
      Fault(parse, 1, at + 1,
            "expected option " + Shown(name) + ", found " + Shown(cell) + MismatchHint(cell, name, parse.Delimiter));
    } else {
      Fault(parse, 1, at + 1,
            "extra column " + Shown(cell) + "; the weights file has " + Counted(wanted - 1, "option") +
                " (a column of comments has a header that begins with #)");
      break;
    }
    if (next == 0) parse.PathColumn = parse.Columns.size();
    parse.Columns.push_back({next == 0 ? ColumnRole::Path : ColumnRole::Option, next == 0 ? 0 : next - 1});
    ++next;
  }
  if (next < wanted && parse.Reading.Faults.empty()) {
    Fault(parse, 1, cells.size() + 1,
          next == 0 ? "missing the path column \"feature\""
                    : "missing the column of option " + Shown(parse.OptionNames[next - 1]));
  }
  if (!parse.Reading.Faults.empty()) parse.Stopped = true;
  parse.HeaderRead = true;
  FirstLeaf(parse.Walk);
}

std::uint64_t FoldedPathHash(const std::string& path) { return std::hash<std::string>{}(FoldedCase(path)); }

// Whether no other leaf has the path `expected` once letter case is folded;
// otherwise `other` is the first other leaf's path. The hashes of every
// folded path are made once, the first time they are needed; only a hash
// that occurs twice costs a walk over the leaves.
bool FoldedPathIsUnique(SheetParse& parse, const std::string& expected, std::string& other) {
  std::vector<std::uint64_t>& hashes = parse.FoldedPathHashes;
  if (hashes.empty()) {
    LeafPathWalk walk;
    for (FirstLeaf(walk); walk.Leaf != nullptr; NextLeaf(walk)) hashes.push_back(FoldedPathHash(walk.Path));
    std::sort(hashes.begin(), hashes.end());
  }
  const auto [first, last] = std::equal_range(hashes.begin(), hashes.end(), FoldedPathHash(expected));
  if (last - first < 2) return true;
  const std::string folded = FoldedCase(expected);
  LeafPathWalk walk;
  for (FirstLeaf(walk); walk.Leaf != nullptr; NextLeaf(walk)) {
    if (walk.Leaf != parse.Walk.Leaf && walk.Path != expected && FoldedCase(walk.Path) == folded) {
      other = walk.Path;
      return false;
    }
  }
  return true;
}

// Whether the row's path cell names the leaf that comes next: as it is
// written, or with another letter case where no other leaf has that path
// too. A path that matches more than one leaf so is a fault.
bool PathMatches(SheetParse& parse, std::int64_t row, const std::string& cell) {
  const std::string& expected = parse.Walk.Path;
  if (Names(cell, expected)) return true;
  if (!NamesButForCase(cell, expected)) return false;
  std::string other;
  if (FoldedPathIsUnique(parse, expected, other)) return true;
  Stop(parse, row, parse.PathColumn + 1,
       "the path " + Shown(cell) + " differs from " + Shown(expected) + " and from " + Shown(other) +
           " in letter case only; write it as the outline has it");
  return false;
}

// The row of a leaf whose path does not match: when it is the next leaf's
// row, the expected one is missing.
void WrongRow(SheetParse& parse, std::int64_t row, const std::string& found) {
  const std::string& expected = parse.Walk.Path;
  const std::size_t column = parse.PathColumn + 1;
  LeafPathWalk next = parse.Walk;
  NextLeaf(next);
  if (next.Leaf != nullptr && Names(found, next.Path)) {
    Stop(parse, row, column, "missing the row of " + Shown(expected) + " before the row of " + Shown(found));
  } else {
    Stop(parse, row, column,
         "expected the row of " + Shown(expected) + ", found " + Shown(found) +
             MismatchHint(found, expected, parse.Delimiter));
  }
}

// Whether a row's notes or option texts differ from its leaf's, as export
// writes them (a missing cell is an empty text).
bool TextsEdited(const SheetParse& parse) {
  const FeatureNode& leaf = *parse.Walk.Leaf;
  for (std::size_t at = 0; at < parse.Columns.size(); ++at) {
    const SheetColumn& column = parse.Columns[at];
    if (column.Role != ColumnRole::Notes && column.Role != ColumnRole::OptionText) continue;
    const Text* text = &leaf.Notes;
    static const Text none;
    if (column.Role == ColumnRole::OptionText) {
      text = leaf.OptionTexts != nullptr ? &(*leaf.OptionTexts)[static_cast<int>(column.Option) + 1] : &none;
    }
    const std::string cell = at < parse.CellCount ? parse.Cells[at] : std::string();
    const std::string own = CodePage437ToUtf8(*text);
    if (!(TrimBlanks(cell).empty() && own.empty()) && !Names(cell, own)) return true;
  }
  return false;
}

void ReadLeafRow(SheetParse& parse, std::int64_t row) {
  const std::vector<std::string>& cells = parse.Cells;
  static const std::string none;
  const std::string& path = parse.PathColumn < parse.CellCount ? cells[parse.PathColumn] : none;
  if (parse.Walk.Leaf == nullptr) {
    Stop(parse, row, parse.PathColumn + 1, "extra row " + Shown(path) + ": every leaf has its row above it");
    return;
  }
  if (!PathMatches(parse, row, path)) {
    if (!parse.Stopped) WrongRow(parse, row, path);
    return;
  }
  const std::vector<SheetColumn>& columns = parse.Columns;
  for (std::size_t at = 0; at < columns.size(); ++at) {
    if (columns[at].Role != ColumnRole::Option) continue;
    const std::string& option = parse.OptionNames[columns[at].Option];
    if (at >= parse.CellCount) {
      Fault(parse, row, at + 1, "missing the value of option " + Shown(option));
      break;
    }
    std::int16_t value = 0;
    if (!ParseValue(cells[at], value)) {
      Fault(parse, row, at + 1, "expected a whole number from 0 to 100, found " + Shown(cells[at]));
    }
    parse.Reading.Values.push_back(value);
  }
  if (parse.CellCount > columns.size()) {
    Fault(parse, row, columns.size() + 1,
          "extra cell " + Shown(cells[columns.size()]) + "; the header has " + Counted(columns.size(), "column"));
  }
  if (parse.KeepsTexts && TextsEdited(parse)) parse.Reading.IgnoredTextRows.push_back(row);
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

// The header keeps all its cells; a row those of the header's columns and
// one more, for the message about it; comment cells are not kept. A cell
// is kept up to CellLimit bytes: longer, it names nothing and holds no
// value anyway, and a sheet that is one huge cell costs no more copies.
void OnCell(void* cell, std::size_t size, void* data) {
  SheetParse& parse = *static_cast<SheetParse*>(data);
  if (parse.Stopped) return;
  const std::string_view whole(static_cast<const char*>(cell), size);
  const bool comment = parse.HeaderRead && parse.CellCount < parse.Columns.size() &&
                       parse.Columns[parse.CellCount].Role == ColumnRole::Comment;
  // The cells of the notes and texts are kept to be compared with the
  // leaf's, others of comment columns not at all.
  const std::string_view text = whole.substr(0, comment ? 0 : parse.CellLimit);
  if (!parse.HeaderRead || parse.Cells.size() <= parse.Columns.size()) {
    if (parse.Windows1252) {
      parse.Cells.push_back(Windows1252ToUtf8(text));
    } else {
      parse.Cells.emplace_back(text);
    }
  }
  ++parse.CellCount;
  parse.RowHasText = parse.RowHasText || !TrimBlanks(whole).empty();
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

// No character counts as a blank to the CSV reader: the cells come as they
// stand, and the blanks a name needs are its own.
int NoBlanks(unsigned char) { return 0; }

}  // namespace

SheetReading ReadSheet(const std::string& csv, const OptionList& optionNames) {
  SheetParse parse;
  const int options = std::min<int>(Loaded.OptionCount, MaxOptions);
  for (int option = 1; option <= options; ++option) {
    parse.OptionNames.push_back(CodePage437ToUtf8(optionNames[option]));
  }
  // A cell longer than any name, with room for blanks around it, names none.
  std::size_t longest = FirstHeaderCell.size();
  for (const std::string& name : parse.OptionNames) longest = std::max(longest, name.size());
  LeafPathWalk walk;
  for (FirstLeaf(walk); walk.Leaf != nullptr; NextLeaf(walk)) longest = std::max(longest, walk.Path.size());
  parse.CellLimit = longest + (1 << 16);
  const std::size_t start = csv.compare(0, ByteOrderMark.size(), ByteOrderMark) == 0 ? ByteOrderMark.size() : 0;
  parse.Windows1252 = !IsUtf8(csv, start);
  parse.Reading.ReadAsWindows1252 = parse.Windows1252;
  parse.Delimiter = SheetDelimiter(csv, start);

  csv_parser parser;
  csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI | CSV_REPALL_NL);
  csv_set_delim(&parser, static_cast<unsigned char>(parse.Delimiter));
  csv_set_space_func(&parser, NoBlanks);
  constexpr std::size_t Chunk = 1 << 16;
  bool broken = false;
  for (std::size_t at = start; at < csv.size() && !parse.Stopped && !broken; at += Chunk) {
    // A cell's buffer grows by the block size at a time: as large as the
    // buffer already is, its growth stays in proportion to the cell.
    csv_set_blk_size(&parser, std::max(Chunk, csv_get_buffer_size(&parser)));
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
      Stop(parse, parse.LastFilledRow + 1, parse.PathColumn + 1, "missing the row of " + Shown(parse.Walk.Path));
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
