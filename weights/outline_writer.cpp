/*
 * Writes an outline as YAML text. The file-wide keys come first, then the features in pre-order,
 * all appended to one string. Texts pass through YamlScalar, which picks the plain or the
 * double-quoted form, while raw records go out as quoted hexadecimal. Keys with their usual value,
 * such as separator 0x1A or texts-flag 1, are left out, so whatever reads the YAML has to supply
 * the same values.
 */
#include "weights/outline_writer.h"

#include "weights/outline_text.h"

namespace {

bool PlainSafeAscii(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Plain only for a text of letters, digits, non-ASCII glyphs and a few marks
// inside that mean nothing to YAML, beginning and ending with a letter or
// digit, and not a word that YAML reads as empty.
bool CanBePlain(const std::string& text) {
  if (text.empty() || text == "null" || text == "Null" || text == "NULL" || text == "~") return false;
  // The empty text has returned above, so front and back exist. A non-ASCII glyph at either end
  // also forces quotes, since its UTF-8 bytes are no ASCII letters or digits.
  if (!PlainSafeAscii(text.front()) || !PlainSafeAscii(text.back())) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (PlainSafeAscii(c) || std::string_view(" .-_/()+'").find(c) != std::string_view::npos) continue;
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x80) return false;
    // C2 A0 is the UTF-8 form of the no-break space U+00A0, which looks like a blank when
    // unquoted.
    if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xA0) return false;
  }
  return text.find("  ") == std::string::npos;
}

void PutLine(std::string& out, std::size_t indent, const char* key, const std::string& value) {
  out.append(indent, ' ');
  out += key;
  out += ": ";
  out += value;
  out += '\n';
}

void PutRecordLine(std::string& out, std::size_t indent, const char* key, const std::string& bytes) {
  std::string quoted(1, '"');  // appended: GCC 12 warns falsely about "\"" + std::string
  quoted += HexOf(bytes);
  quoted += '"';
  PutLine(out, indent, key, quoted);
}

std::string FlowList(const std::vector<std::string>& texts) {
  std::string list = "[";
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) list += ", ";
    list += YamlScalar(texts[i]);
  }
  return list + "]";
}

// The keys of one feature; the first line carries the list's "- ".
void PutFeature(std::string& out, const OutlineFeature& feature, std::size_t indent, bool flat) {
  out.append(indent, ' ');
  out += "- name: " + YamlScalar(feature.Name) + "\n";
  indent += 2;
  if (flat) PutLine(out, indent, "level", std::to_string(feature.Level));
  PutLine(out, indent, "weight", std::to_string(feature.Weight));
  if (!feature.Notes.empty()) PutLine(out, indent, "notes", YamlScalar(feature.Notes));
  if (!feature.Record.empty()) PutRecordLine(out, indent, "record", feature.Record);
  // Having no texts differs from having an empty list: the first writes no key, the second "texts:
  // []".
  if (!feature.HasTexts) return;
  PutLine(out, indent, "texts", FlowList(feature.Texts));
  if (feature.DeclaredTextCount >= 0) {
    PutLine(out, indent, "option-count", std::to_string(feature.DeclaredTextCount));
  }
  if (feature.TextsFlag != 1) PutLine(out, indent, "texts-flag", std::to_string(feature.TextsFlag));
}


}  // namespace

std::string YamlScalar(const std::string& bytes) {
  const std::string text = OutlineTextOf(bytes);
  if (CanBePlain(text)) return text;
  std::string quoted = "\"";
  // Line breaks need no escape, because OutlineTextOf has already turned control bytes other than
  // zero into glyphs.
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (c == '\0') {
      quoted += "\\0";
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

std::string OutlineYaml(const Outline& outline) {
  std::string out = "options: " + FlowList(outline.Options) + "\n";
  if (!outline.OptionsRecord.empty()) PutRecordLine(out, 0, "options-record", outline.OptionsRecord);
  if (outline.Separator != 0x1A) PutLine(out, 0, "separator", std::to_string(outline.Separator));
  if (!outline.Trailing.empty()) PutRecordLine(out, 0, "trailing", outline.Trailing);
  // A bare "features:" would read as null in YAML, so an empty tree gets an explicit empty list.
  if (FeatureCount(outline) == 0) return out + "features: []\n";
  out += "features:\n";
  // Nested indentation grows by 4 per level, so a single deep chain would need text in proportion
  // to the square of its depth.
  const bool flat = DeepestLevel(outline) >= FlatFormFromLevel;
  for (std::size_t i = 0; i < FeatureCount(outline); ++i) {
    const OutlineFeature feature = FeatureAt(outline, i);
    // Nested: a feature's list lies 4 columns in from its parent's.
    const std::size_t indent = flat ? 2 : 2 + 4 * static_cast<std::size_t>(feature.Level - 1);
    PutFeature(out, feature, indent, flat);
    // Pre-order puts the children right after this line. For a feature of level 1 the key has 4
    // blanks before it and the children's dashes have 2 + 4 * 1 = 6.
    if (!flat && !OutlineIsLeaf(outline, i)) out.append(indent + 2, ' ') += "features:\n";
  }
  return out;
}
