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

void AddWrapped(std::vector<std::string>& lines, const std::string& text, int width, int indent) {
  for (std::string& line : WrapText(text, width, indent)) lines.push_back(std::move(line));
}

// The width every column takes when the figures stand aligned.
std::size_t ColumnWidth(const FigureTable& table) {
  std::size_t widest = 0;
  for (const std::string& head : table.Heads) widest = std::max(widest, head.size());
  for (const FigureTable::Line& line : table.Lines) {
    for (const std::string& figure : line.Figures) widest = std::max(widest, figure.size());
  }
  return std::max<std::size_t>(NarrowestFigureColumn, widest + 1);
}

std::string Columns(const std::vector<std::string>& figures, std::size_t column) {
  std::string row;
  for (const std::string& figure : figures) row += Blanks(column - figure.size()) + figure;
  return row;
}

// A label and its figures in columns `column` wide, right-aligned at the
// right edge.
void AlignedRow(std::vector<std::string>& lines, const std::string& label,
                const std::vector<std::string>& figures, std::size_t column, int width) {
  const std::size_t left = static_cast<std::size_t>(width) - column * figures.size();
  const std::size_t columns = Utf8Columns(label);
  if (columns < left) {
    lines.push_back(label + Blanks(left - columns) + Columns(figures, column));
    return;
  }
  AddWrapped(lines, label, width, static_cast<int>(LeadingBlanks(label)) + 2);
  lines.push_back(Blanks(left) + Columns(figures, column));
}

// The figures after their heads, two blanks apart, as many to a line as fit;
// a head and its figure stay together unless they alone are wider than a line.
void ListedRow(std::vector<std::string>& lines, const std::string& label,
               const std::vector<std::string>& figures, const std::vector<std::string>& heads,
               int width) {
  const int indent = static_cast<int>(LeadingBlanks(label)) + 4;
  AddWrapped(lines, label, width, indent - 2);
  const std::size_t limit = static_cast<std::size_t>(width);
  std::string line;
  for (std::size_t k = 0; k < figures.size(); ++k) {
    const std::string item = (k < heads.size() ? heads[k] + " " : "") + figures[k];
    if (!line.empty() && line.size() + 2 + item.size() > limit) {
      lines.push_back(line);
      line.clear();
    }
    if (line.empty()) {
      line = Blanks(static_cast<std::size_t>(indent)) + item;
      if (line.size() > limit) {
        AddWrapped(lines, line, width, indent);
        line.clear();
      }
    } else {
      line += "  " + item;
    }
  }
  if (!line.empty()) lines.push_back(line);
}

}  // namespace

std::vector<std::string> LayOutTable(const FigureTable& table, int width) {
  std::size_t columns = table.Heads.size();
  for (const FigureTable::Line& line : table.Lines) columns = std::max(columns, line.Figures.size());
  const std::size_t column = ColumnWidth(table);
  const bool aligned = column * columns <= static_cast<std::size_t>(width);
  std::vector<std::string> lines;
  if (aligned && !table.Heads.empty()) AlignedRow(lines, table.HeadLabel, table.Heads, column, width);
  for (const FigureTable::Line& line : table.Lines) {
    if (line.IsText) {
      AddWrapped(lines, Blanks(static_cast<std::size_t>(line.Indent)) + line.Label, width, line.Hanging);
    } else if (aligned) {
      AlignedRow(lines, line.Label, line.Figures, column, width);
    } else {
      ListedRow(lines, line.Label, line.Figures, table.Heads, width);
    }
  }
  return lines;
}
