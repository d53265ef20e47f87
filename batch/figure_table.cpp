#include "batch/figure_table.h"

#include <algorithm>

#include "batch/text_wrap.h"
#include "platform/file_name_text.h"

namespace {

std::string Blanks(std::size_t count) { return std::string(count, ' '); }

std::size_t LeadingBlanks(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? text.size() : first;
}

// A row's figures.
struct Figures {
  const std::string* First;
  std::size_t Count;

  std::size_t size() const { return Count; }
  const std::string& operator[](std::size_t k) const { return First[k]; }
  const std::string* begin() const { return First; }
  const std::string* end() const { return First + Count; }
};

Figures FiguresOf(const FigureTable& table, const FigureTable::Line& line) {
  return {table.Cells.data() + line.FirstCell, line.CellCount};
}

// The width every column takes when the figures stand aligned.
std::size_t ColumnWidth(const FigureTable& table) {
  std::size_t widest = 0;
  for (const std::string& head : table.Heads) widest = std::max(widest, head.size());
  for (const FigureTable::Line& line : table.Lines) {
    for (const std::string& figure : FiguresOf(table, line)) widest = std::max(widest, figure.size());
  }
  return std::max<std::size_t>(NarrowestFigureColumn, widest + 1);
}

// Lays out the lines and hands each to the sink as it is made; `row` is
// the buffer a row is written into, kept from row to row.
template <class Sink>
struct Layout {
  Sink& Add;
  int Width;
  std::string Row;

  void Wrapped(const std::string& text, int indent) {
    for (const std::string& line : WrapText(text, Width, indent)) Add(line);
  }

  void Columns(const Figures& figures, std::size_t column) {
    for (const std::string& figure : figures) {
      Row.append(column - figure.size(), ' ');
      Row += figure;
    }
  }

  // A label and its figures in columns `column` wide, right-aligned at the
  // right edge.
  void AlignedRow(const std::string& label, const Figures& figures, std::size_t column) {
    const std::size_t left = static_cast<std::size_t>(Width) - column * figures.size();
    const std::size_t columns = Utf8Columns(label);
    Row.clear();
    if (columns < left) {
      Row += label;
      Row.append(left - columns, ' ');
    } else {
      Wrapped(label, static_cast<int>(LeadingBlanks(label)) + 2);
      Row.append(left, ' ');
    }
    Columns(figures, column);
    Add(Row);
  }

  // The figures after their heads, two blanks apart, as many to a line as
  // fit; a head and its figure stay together unless they alone are wider
  // than a line.
  void ListedRow(const std::string& label, const Figures& figures, const std::vector<std::string>& heads) {
    const int indent = static_cast<int>(LeadingBlanks(label)) + 4;
    Wrapped(label, indent - 2);
    const std::size_t limit = static_cast<std::size_t>(Width);
    std::string line;
    for (std::size_t k = 0; k < figures.size(); ++k) {
      const std::string item = (k < heads.size() ? heads[k] + " " : "") + figures[k];
      if (!line.empty() && line.size() + 2 + item.size() > limit) {
        Add(line);
        line.clear();
      }
      if (line.empty()) {
        line = Blanks(static_cast<std::size_t>(indent)) + item;
        if (line.size() > limit) {
          Wrapped(line, indent);
          line.clear();
        }
      } else {
        line += "  " + item;
      }
    }
    if (!line.empty()) Add(line);
  }

  void Table(const FigureTable& table) {
    std::size_t columns = table.Heads.size();
    for (const FigureTable::Line& line : table.Lines) columns = std::max(columns, line.CellCount);
    const std::size_t column = ColumnWidth(table);
    const bool aligned = column * columns <= static_cast<std::size_t>(Width);
    if (aligned && !table.Heads.empty()) {
      AlignedRow(table.HeadLabel, Figures{table.Heads.data(), table.Heads.size()}, column);
    }
    for (const FigureTable::Line& line : table.Lines) {
      if (line.IsText) {
        Wrapped(Blanks(static_cast<std::size_t>(line.Indent)) + line.Label, line.Hanging);
      } else if (aligned) {
        AlignedRow(line.Label, FiguresOf(table, line), column);
      } else {
        ListedRow(line.Label, FiguresOf(table, line), table.Heads);
      }
    }
  }
};

template <class Sink>
void LayOut(const FigureTable& table, int width, Sink&& add) {
  Layout<Sink> layout{add, width, {}};
  layout.Table(table);
}

}  // namespace

std::vector<std::string> LayOutTable(const FigureTable& table, int width) {
  std::vector<std::string> lines;
  LayOut(table, width, [&](const std::string& line) { lines.push_back(line); });
  return lines;
}

void AppendTable(std::string& out, const FigureTable& table, int width) {
  LayOut(table, width, [&](const std::string& line) { AppendLine(out, line); });
}
