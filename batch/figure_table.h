// A table of figures for a terminal: rows of a label and one figure per
// column, the columns headed by short names ("#1", "lowest"), with lines of
// text between the rows (a file's name, its warnings); every text in UTF-8.
//
// Where the columns fit the width, they stand aligned and right-justified,
// at least one blank apart however long a figure is ("-32768.00"), under one
// line of heads; a label too long for its place stands on a line of its own
// above its figures. Where the columns do not fit, each row's figures follow
// its label on lines of their own, each after its head ("#1 -32768.00"), so
// that still no line is wider than the width and no two figures touch.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct FigureTable {
  struct Line {
    std::string Label;  // a row's label, or the text of a line
    // A row's figures, one per column: Cells from FirstCell on; none for a
    // line of text.
    std::size_t FirstCell = 0, CellCount = 0;
    bool IsText = false;
    int Indent = 0, Hanging = 0;  // a line of text: its indent, and that of its continuations
  };
  std::vector<std::string> Heads;
  std::string HeadLabel;  // beside the heads, where they stand aligned
  std::vector<Line> Lines;
  std::vector<std::string> Cells;  // the rows' figures, row after row

  void Row(std::string label, std::vector<std::string> figures) {
    BeginRow(std::move(label));
    for (std::string& figure : figures) AddFigure(std::move(figure));
  }
  // A row whose figures follow one by one (AddFigure), without a list of
  // their own.
  void BeginRow(std::string label) { Lines.push_back({std::move(label), Cells.size(), 0, false, 0, 0}); }
  void AddFigure(std::string figure) {
    Cells.push_back(std::move(figure));
    ++Lines.back().CellCount;
  }
  void Text(const std::string& text, int indent, int hanging) {
    Lines.push_back({text, Cells.size(), 0, true, indent, hanging});
  }
};

// Narrowest column: room for a two-digit score with a blank before it.
constexpr int NarrowestFigureColumn = 8;

// The table's lines, none wider than `width` columns (as Utf8Columns counts
// them).
std::vector<std::string> LayOutTable(const FigureTable& table, int width);

// The same lines appended to `out`, each without its trailing blanks and
// ended by a newline (AppendLine).
void AppendTable(std::string& out, const FigureTable& table, int width);
