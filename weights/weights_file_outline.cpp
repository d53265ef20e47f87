/*
 * Reads weights file bytes into an outline through a cursor that the Take functions move forward.
 * The first one that fails sets Problem and returns false, and the callers then read no further.
 * The file stores no levels, so the loop in OutlineOfWeightsFile works them out from the markers
 * between records. Bytes that the fields would not reproduce are found by writing the fields out
 * again and comparing, and are kept beside them.
 */
#include "weights/weights_file_outline.h"

#include "model/feature_tree.h"
#include "model/stored_text.h"
#include "weights/weights_file_writer.h"

namespace {

struct ByteReader {
  const std::string& Bytes;
  std::size_t At = 0;
  std::string Problem;
  bool WholeFile = true;  // false: one record or list on its own
};

bool Take(ByteReader& reader, std::size_t count, const char*& bytes) {
  // At never passes the size, so this subtraction cannot wrap below 0.
  if (reader.Bytes.size() - reader.At < count) {
    if (!reader.WholeFile) {
      reader.Problem = "it ends after " + std::to_string(reader.Bytes.size()) + " bytes";
      return false;
    }
    reader.Problem = "the file ends at byte " + std::to_string(reader.Bytes.size()) + ", inside " +
                     (reader.At < 45 ? "its banner" : "a record");
    return false;
  }
  bytes = reader.Bytes.data() + reader.At;
  reader.At += count;
  return true;
}

bool TakeByte(ByteReader& reader, std::uint8_t& byte) {
  const char* bytes = nullptr;
  if (!Take(reader, 1, bytes)) return false;
  byte = static_cast<std::uint8_t>(*bytes);
  return true;
}

// A stored text whose first length byte has been read: the length again,
// then `length` characters; the second length byte gives the text's length
// but never more characters than were read.
bool TakeStoredText(ByteReader& reader, std::uint8_t length, std::string& text) {
  const char* bytes = nullptr;
  // Takes the second length byte and the characters in one step. With lengths 3 and 2 and the
  // characters Bob, four bytes are used up here and the text is Bo; with a second length of 5 it
  // is still Bob.
  if (!Take(reader, length + 1u, bytes)) return false;
  const std::uint8_t stored = static_cast<std::uint8_t>(bytes[0]);
  text.assign(bytes + 1, stored < length ? stored : length);
  return true;
}

bool TakeOptionList(ByteReader& reader, std::vector<std::string>& list) {
  const std::size_t start = reader.At;
  std::uint8_t count = 0;
  if (!TakeByte(reader, count)) return false;
  if (count > MaxOptions) {
    reader.Problem = "the option list at byte " + std::to_string(start) + " holds " + std::to_string(count) +
                     " entries; at most 9 fit";
    return false;
  }
  list.resize(count);
  for (std::string& text : list) {
    std::uint8_t length = 0;
    if (!TakeByte(reader, length) || !TakeStoredText(reader, length, text)) return false;
  }
  return true;
}

// The caller has already read the name's first length byte, since a 0 in that place ends a list
// instead. Absent notes or texts leave those fields as they were, so OutlineOfWeightsFile hands in
// a fresh feature each time.
bool TakeRecord(ByteReader& reader, std::uint8_t length, OutlineFeature& feature) {
  std::uint8_t notesLength = 0;
  const char* weight = nullptr;
  std::uint8_t flag = 0;
  if (!TakeStoredText(reader, length, feature.Name) || !TakeByte(reader, notesLength)) return false;
  if (notesLength != 0 && !TakeStoredText(reader, notesLength, feature.Notes)) return false;
  if (!Take(reader, 2, weight) || !TakeByte(reader, flag)) return false;
  feature.Weight = DecodeWord(reinterpret_cast<const std::uint8_t*>(weight));
  feature.HasTexts = flag != 0;
  if (flag == 0) return true;
  feature.TextsFlag = flag;
  return TakeOptionList(reader, feature.Texts);
}

bool AtEnd(ByteReader& reader) {
  if (reader.At == reader.Bytes.size()) return true;
  const std::size_t extra = reader.Bytes.size() - reader.At;
  reader.Problem = std::to_string(extra) + (extra == 1 ? " byte" : " bytes") + " after its end";
  return false;
}

// The bytes from `start` to where the reader stands, when the fields read
// would not give them.
std::string OddBytes(const ByteReader& reader, std::size_t start, const std::string& canonical) {
  const std::string bytes = reader.Bytes.substr(start, reader.At - start);
  // Empty means the fields are enough. A name stored as 3, 2, Bob reads as Bo and would be written
  // as 2, 2, Bo, so that record keeps its own bytes.
  return bytes == canonical ? std::string() : bytes;
}

}  // namespace

bool FeatureOfRecord(const std::string& bytes, OutlineFeature& feature, std::string& problem) {
  ByteReader reader{bytes, 0, {}, false};
  std::uint8_t length = 0;
  bool read = TakeByte(reader, length);
  if (read && length == 0) {
    reader.Problem = "a record cannot begin with 0, which ends a list";
    read = false;
  }
  read = read && TakeRecord(reader, length, feature) && AtEnd(reader);
  problem = reader.Problem;
  return read;
}

bool OptionsOfList(const std::string& bytes, std::vector<std::string>& options, std::string& problem) {
  ByteReader reader{bytes, 0, {}, false};
  const bool read = TakeOptionList(reader, options) && AtEnd(reader);
  problem = reader.Problem;
  return read;
}

bool OutlineOfWeightsFile(const std::string& bytes, Outline& outline, std::string& problem) {
  outline = Outline{};
  ByteReader reader{bytes, 0, {}, true};
  const char* header = nullptr;
  std::uint8_t length = 0;
  bool read = Take(reader, 45, header) && TakeOptionList(reader, outline.Options);
  if (read) {
    outline.Separator = static_cast<std::uint8_t>(header[44]);
    outline.OptionsRecord = OddBytes(reader, 45, OptionListBytesOf(outline.Options));
  }
  read = read && TakeByte(reader, length);
  // After a record: its child marker, then (once its subtree is done) its
  // sibling marker; a 0 sibling marker closes the list and the parent's own
  // sibling marker follows.
  std::int32_t level = 1;
  const std::size_t options = outline.Options.size();
  OutlineFeature feature;
  while (read && length != 0) {
    feature = OutlineFeature{};
    feature.Level = level;
    const std::size_t start = reader.At - 1;  // the name's first length byte
    read = TakeRecord(reader, length, feature);
    if (read) feature.Record = OddBytes(reader, start, RecordBytesOf(feature));
    // A text list may be shorter or longer than the header's option list; its count is noted only
    // when the two differ. TakeOptionList lets at most 9 through, so the narrow type holds it.
    if (feature.HasTexts && feature.Texts.size() != options) {
      feature.DeclaredTextCount = static_cast<std::int8_t>(feature.Texts.size());
    }
    // A feature cut short is added too, so after a failure the outline holds what was read up to
    // there.
    AddFeature(outline, feature);
    read = read && TakeByte(reader, length);
    // A byte other than 0 is already the first length byte of a child's name, hence one level
    // deeper. After a 0 the inner loop reads sibling markers and goes up a level for each 0. If a
    // has the one child b, the bytes after b are 0 (no children), 0 (back to level 1) and 0, which
    // at level 1 ends the outer loop too.
    if (!read || length != 0) {
      ++level;
      continue;
    }
    while ((read = TakeByte(reader, length)) && length == 0 && level > 1) --level;
  }
  if (read) outline.Trailing = bytes.substr(reader.At);
  problem = reader.Problem;
  return read;
}
