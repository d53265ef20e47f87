#include "weights/outline_reader.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "model/feature_tree.h"
#include "platform/text_type.h"
#include "weights/outline_consistency.h"
#include "weights/outline_text.h"
#include "weights/weights_file_outline.h"

namespace {

// What the innermost open collection is decides how the next event is read. Skip stands for a
// refused collection together with all that is nested in it.
enum class FrameKind : std::uint8_t { Document, Top, Options, FeatureList, Feature, Texts, FormerPath, Skip };

// Keys of a feature and of the top, as bits for "given twice".
enum FeatureKey : unsigned {
  // Each key has a bit of its own, so that KeysGiven can hold any set of them and combinations can
  // be tested with one mask.
  NameKey = 1, WeightKey = 2, NotesKey = 4, TextsKey = 8, FeaturesKey = 16, LevelKey = 32,
  OptionCountKey = 64, TextsFlagKey = 128, RecordKey = 256, WasKey = 512,
};

struct Frame {
  FrameKind Kind = FrameKind::Skip;
  std::int64_t Feature = -1;    // Feature, Texts: the feature; FeatureList: its parent
  std::size_t Open = 0;         // Feature, Texts, FormerPath: the feature's place in Reader::Open
  std::int32_t Level = 1;       // FeatureList: the level of its features
  SourcePosition Position;      // where the collection begins
  unsigned KeysGiven = 0;
  bool AwaitingValue = false;   // a map frame between a key and its value
  bool IgnoreValue = false;     // the key was refused; its value is passed over
  std::string Key;
  SourcePosition KeyPosition;
  // Stays unset when the name is missing or was refused, which EndFeature uses to avoid a second
  // error.
  SourcePosition NamePosition;  // Feature: where its name's value stands
  std::int64_t Depth = 0;       // Skip: open collections
  // Counts the items of texts and of a former path as well, refused ones included, for the limits
  // and for the numbers in messages.
  std::int64_t Items = 0;       // Options: names seen
};

Frame NewFrame(FrameKind kind) {
  Frame frame;
  frame.Kind = kind;
  return frame;
}

struct Reader {
  Outline& Result;
  OutlineReport& Report;
  std::vector<Frame> Stack;
  // The features whose maps are open, outermost first: each is kept whole
  // until its map ends, then stored in the outline. Entries past OpenCount
  // are kept for their strings' room.
  std::vector<OutlineFeature> Open;
  std::size_t OpenCount = 0;
  int Documents = 0;
  bool TopGiven = false;
  bool FlatForm = false;                  // a top-level feature gave its level
  // Collected without complaint, because whether a missing level is a fault is known only once all
  // top-level features are read.
  std::vector<std::int64_t> Unleveled;    // top-level features without a level
  std::int64_t OptionsGiven = 0;          // names in the options list, refused ones too
};

void Fail(Reader& reader, SourcePosition at, std::string message) {
  reader.Report.Errors.push_back({at, std::move(message)});
}

bool IsStart(YamlEventKind kind) {
  return kind == YamlEventKind::SequenceStart || kind == YamlEventKind::MapStart;
}

const char* KindName(YamlEventKind kind) {
  switch (kind) {
    case YamlEventKind::SequenceStart: return "a list";
    case YamlEventKind::MapStart: return "a map";
    case YamlEventKind::Scalar: return "a single value";
    // Null arrives here, and the messages then say "not empty".
    default: return "empty";
  }
}

// Passes over the value of the event: a collection is skipped whole.
void PassOver(Reader& reader, const YamlEvent& event) {
  if (IsStart(event.Kind)) {
    Frame skip = NewFrame(FrameKind::Skip);
    skip.Depth = 1;
    reader.Stack.push_back(skip);
  }
}

// A scalar's text in code page 437, at most 255 bytes; `what` names it in
// messages. Null gives an empty text.
bool ReadText(Reader& reader, const YamlEvent& event, const std::string& what, std::string& bytes) {
  if (event.Kind == YamlEventKind::Null) {
    bytes.clear();
    return true;
  }
  if (event.Kind != YamlEventKind::Scalar) {
    Fail(reader, event.Position, what + " must be a text, not " + KindName(event.Kind));
    PassOver(reader, event);
    return false;
  }
  // Only an explicit integer tag is refused. A plain 2024 without a tag is taken as a text.
  if (event.Tag == YamlTag::Integer) {
    Fail(reader, event.Position, what + " must be a text, not a whole number (" + *event.TagName + ")");
    return false;
  }
  std::string problem;
  if (!StoredTextOf(*event.Value, bytes, problem)) {
    // The problem comes in two forms that need different sentences: one that starts with "bytes"
    // follows "holds", and otherwise it names what has no byte in the code page.
    Fail(reader, event.Position, problem.rfind("bytes", 0) == 0 ? what + " holds " + problem
                                                                 : problem + " in " + what +
                                                                       " has no byte in code page 437");
    return false;
  }
  // Measured after conversion, in stored bytes: é counts as one here, though it takes two in
  // UTF-8.
  if (bytes.size() > MaxTextLength) {
    Fail(reader, event.Position, std::to_string(bytes.size()) + " bytes in " + what + "; at most 255 fit");
    return false;
  }
  return true;
}

// A whole number from `low` to `high`, written in decimal.
bool ReadNumber(Reader& reader, const YamlEvent& event, const std::string& what, std::int64_t low,
                std::int64_t high, std::int64_t& number) {
  const std::string range = "a whole number from " + std::to_string(low) + " to " + std::to_string(high);
  if (event.Kind != YamlEventKind::Scalar) {
    Fail(reader, event.Position, what + " must be " + range + ", not " + KindName(event.Kind));
    PassOver(reader, event);
    return false;
  }
  if (event.Tag == YamlTag::String) {
    Fail(reader, event.Position, what + " must be " + range + ", not a text (" + *event.TagName + ")");
    return false;
  }
  const std::string& text = *event.Value;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  // from_chars takes a minus sign but no plus sign, so a leading plus is stepped over by hand.
  if (first != last && *first == '+') ++first;
  const auto [end, fault] = std::from_chars(first, last, number);
  // The number must use up the whole text: "12a" and "1.5" stop early, and "0x10" is read as 0 and
  // stops at the x. A value too large for 64 bits comes back as a fault. The test for an empty
  // text comes first, before *first is read.
  const bool digitsOnly = first != last && end == last && fault == std::errc() &&
                          (*first != '-' || first + 1 != last);
  if (!digitsOnly || number < low || number > high) {
    Fail(reader, event.Position, what + " '" + text + "' is not " + range);
    return false;
  }
  return true;
}

// Bytes written as hexadecimal pairs.
void ReadHex(Reader& reader, const YamlEvent& event, const std::string& key, std::string& bytes) {
  if (event.Kind == YamlEventKind::Scalar && event.Tag != YamlTag::Integer && BytesOfHex(*event.Value, bytes)) return;
  // Clears whatever a failed conversion may have left, so a refused value never counts as bytes
  // that were given.
  bytes.clear();
  Fail(reader, event.Position, "'" + key + "' must be bytes in hexadecimal pairs, such as \"05 05 50 72 69 63 65\"");
  PassOver(reader, event);
}

OutlineFeature& FeatureOf(Reader& reader, const Frame& frame) { return reader.Open[frame.Open]; }

const OutlineFeature& FeatureOf(const Reader& reader, const Frame& frame) { return reader.Open[frame.Open]; }

// A feature whose map begins: stored at once, to hold its place in
// pre-order, and kept open until its map ends.
std::size_t OpenFeature(Reader& reader, std::int32_t level, SourcePosition position, std::int64_t& index) {
  if (reader.OpenCount == reader.Open.size()) reader.Open.emplace_back();
  OutlineFeature& feature = reader.Open[reader.OpenCount];
  feature.Name.clear();
  feature.Notes.clear();
  feature.Weight = 0;
  feature.Level = level;
  feature.HasTexts = false;
  feature.TextsFlag = 1;
  feature.DeclaredTextCount = -1;
  feature.Texts.clear();
  feature.Record.clear();
  feature.Position = position;
  feature.TextsPosition = {};
  index = static_cast<std::int64_t>(AddFeature(reader.Result, feature));
  return reader.OpenCount++;
}

void CloseFeature(Reader& reader, const Frame& frame) {
  SetFeature(reader.Result, static_cast<std::size_t>(frame.Feature), FeatureOf(reader, frame));
  --reader.OpenCount;
}

std::string FeatureLabel(const OutlineFeature& feature) {
  return feature.Name.empty() ? std::string("the feature") : QuotedText(feature.Name);
}

// The top-level list has parent -1 and level 1; a nested one has its feature as parent and a level
// one deeper.
void StartFeatureList(Reader& reader, const YamlEvent& event, std::int64_t parent, std::int32_t level) {
  if (event.Kind == YamlEventKind::Null) return;  // "features:" with nothing: none
  if (event.Kind != YamlEventKind::SequenceStart) {
    Fail(reader, event.Position, std::string("'features' must be a list of features, not ") + KindName(event.Kind));
    PassOver(reader, event);
    return;
  }
  Frame list = NewFrame(FrameKind::FeatureList);
  list.Feature = parent;
  list.Level = level;
  list.Position = event.Position;
  reader.Stack.push_back(list);
}

// A name of `was`, which cannot be empty, to the last former place.
void AddFormerName(Reader& reader, const YamlEvent& event, const std::string& what) {
  std::string name;
  if (!ReadText(reader, event, what, name)) return;
  if (name.empty()) {
    Fail(reader, event.Position, what + " cannot be empty");
    return;
  }
  // The entry made last is the right one, because no other `was` can begin while a former path is
  // being read.
  reader.Result.Formers.back().Names.push_back(name);
}

// `was: Old name`, or `was: [Top, Middle, Old name]` for a feature that
// moved to another parent.
void ReadFormerPlace(Reader& reader, const Frame& frame, const YamlEvent& event) {
  const bool wholePath = event.Kind == YamlEventKind::SequenceStart;
  reader.Result.Formers.push_back({static_cast<std::size_t>(frame.Feature), {}, wholePath});
  if (!wholePath) {
    AddFormerName(reader, event, "the former name");
    return;
  }
  Frame path = NewFrame(FrameKind::FormerPath);
  path.Feature = frame.Feature;
  path.Open = frame.Open;
  path.Position = event.Position;
  reader.Stack.push_back(path);
}

void FeatureValue(Reader& reader, Frame& frame, const YamlEvent& event) {
  OutlineFeature& feature = FeatureOf(reader, frame);
  const std::string& key = frame.Key;
  std::int64_t number = 0;
  if (key == "name") {
    std::string name;
    if (!ReadText(reader, event, "the name", name)) return;
    frame.NamePosition = event.Position;
    feature.Name = std::move(name);
  } else if (key == "weight") {
    if (event.Kind == YamlEventKind::Null) {
      Fail(reader, frame.KeyPosition, "the weight of " + FeatureLabel(feature) + " has no value");
    } else if (ReadNumber(reader, event, "the weight", -32768, 32767, number)) {
      feature.Weight = static_cast<std::int16_t>(number);
    }
  } else if (key == "notes") {
    ReadText(reader, event, "the notes", feature.Notes);
  } else if (key == "texts") {
    feature.HasTexts = true;
    feature.TextsPosition = event.Position;
    if (event.Kind == YamlEventKind::Null) return;
    if (event.Kind != YamlEventKind::SequenceStart) {
      feature.HasTexts = false;
      Fail(reader, event.Position, std::string("'texts' must be a list, not ") + KindName(event.Kind));
      PassOver(reader, event);
      return;
    }
    Frame texts = NewFrame(FrameKind::Texts);
    texts.Feature = frame.Feature;
    texts.Open = frame.Open;
    texts.Position = event.Position;
    reader.Stack.push_back(texts);
  } else if (key == "features") {
    const std::int64_t parent = frame.Feature;
    const std::int32_t level = feature.Level + 1;
    StartFeatureList(reader, event, parent, level);  // may grow the stack
  } else if (key == "level") {
    if (ReadNumber(reader, event, "the level", 1, 1'000'000'000, number)) {
      feature.Level = static_cast<std::int32_t>(number);
    }
  } else if (key == "option-count") {
    if (ReadNumber(reader, event, "option-count", 0, MaxOptions, number)) {
      feature.DeclaredTextCount = static_cast<std::int8_t>(number);
    }
  } else if (key == "texts-flag") {
    if (ReadNumber(reader, event, "texts-flag", 1, 255, number)) {
      feature.TextsFlag = static_cast<std::uint8_t>(number);
    }
  } else if (key == "record") {
    ReadHex(reader, event, "record", feature.Record);
  } else if (key == "was") {
    ReadFormerPlace(reader, frame, event);
  }
}

unsigned FeatureKeyBit(const std::string& key) {
  static const struct { const char* Name; FeatureKey Bit; } keys[] = {
      {"name", NameKey}, {"weight", WeightKey}, {"notes", NotesKey}, {"texts", TextsKey},
      {"features", FeaturesKey}, {"level", LevelKey}, {"option-count", OptionCountKey},
      {"texts-flag", TextsFlagKey}, {"record", RecordKey}, {"was", WasKey},
  };
  for (const auto& known : keys) {
    if (key == known.Name) return known.Bit;
  }
  // 0 is no key's bit, so it can stand for an unknown key.
  return 0;
}

unsigned TopKeyBit(const std::string& key) {
  static const char* const keys[] = {"options", "features", "options-record", "separator", "trailing"};
  for (unsigned i = 0; i < std::size(keys); ++i) {
    // The bit is the place in the list: options 1, features 2, options-record 4 and so on. These
    // values overlap with those of FeatureKey, which does no harm because each frame keeps its own
    // KeysGiven.
    if (key == keys[i]) return 1u << i;
  }
  return 0;
}

// A key of a map frame. Refused keys have their value passed over.
void Key(Reader& reader, Frame& frame, const YamlEvent& event) {
  frame.AwaitingValue = true;
  // The value is ignored until the key has passed every test below, so that each early return
  // leaves the map in step: the value still comes and is dropped.
  frame.IgnoreValue = true;
  frame.KeyPosition = event.Position;
  if (event.Kind != YamlEventKind::Scalar) {
    // An empty key is how TooDeepMessage tells a collection used as a key from one used as a
    // value.
    frame.Key.clear();
    Fail(reader, event.Position, std::string("a key must be a single word, not ") + KindName(event.Kind));
    PassOver(reader, event);
    return;
  }
  frame.Key = *event.Value;
  const bool top = frame.Kind == FrameKind::Top;
  const unsigned bit = top ? TopKeyBit(frame.Key) : FeatureKeyBit(frame.Key);
  if (bit == 0) {
    Fail(reader, event.Position,
         "unknown key '" + frame.Key + "'" +
             (top ? " (the outline takes options and features)"
                  : " (a feature takes name, weight, notes, texts, features, was; level in the flat form)"));
    return;
  }
  // The first value is kept and the second is dropped.
  if ((frame.KeysGiven & bit) != 0) {
    Fail(reader, event.Position, "'" + frame.Key + "' is given twice");
    return;
  }
  frame.KeysGiven |= bit;
  frame.IgnoreValue = false;
}

void EndFeature(Reader& reader, const Frame& frame) {
  const OutlineFeature& feature = FeatureOf(reader, frame);
  if ((frame.KeysGiven & NameKey) == 0) Fail(reader, frame.Position, "a feature without a name");
  // A record of the bytes may hold an empty name, which the reader takes.
  if ((frame.KeysGiven & NameKey) != 0 && feature.Name.empty() && (frame.KeysGiven & RecordKey) == 0 &&
      frame.NamePosition.Line > 0) {
    Fail(reader, frame.NamePosition, "a feature's name cannot be empty");
  }
  if ((frame.KeysGiven & WeightKey) == 0) {
    Fail(reader, frame.Position, FeatureLabel(feature) + " has no weight");
  }
  const bool leveled = (frame.KeysGiven & LevelKey) != 0;
  const bool topList = reader.Stack.back().Kind == FrameKind::FeatureList && reader.Stack.back().Level == 1;
  if (leveled && !topList) {
    Fail(reader, frame.Position, "'level' belongs only to features of the top-level list");
  }
  if (leveled && (frame.KeysGiven & FeaturesKey) != 0) {
    Fail(reader, frame.Position,
         FeatureLabel(feature) + " has both 'level' and 'features'; with levels, the features after it "
                                 "one level deeper are its children");
  }
  if (topList) {
    if (leveled) {
      reader.FlatForm = true;
    } else {
      reader.Unleveled.push_back(frame.Feature);
    }
  }
  if ((frame.KeysGiven & (OptionCountKey | TextsKey)) == OptionCountKey) {
    Fail(reader, frame.Position, FeatureLabel(feature) + " has 'option-count' but no texts");
  }
  if ((frame.KeysGiven & (TextsFlagKey | TextsKey)) == TextsFlagKey) {
    Fail(reader, frame.Position, FeatureLabel(feature) + " has 'texts-flag' but no texts");
  }
  CloseFeature(reader, frame);
}

void Value(Reader& reader, Frame& frame, const YamlEvent& event) {
  // Cleared before anything can push a frame, because `frame` may be invalid after that. The next
  // event at this depth is then read as a key.
  frame.AwaitingValue = false;
  if (frame.IgnoreValue) {
    PassOver(reader, event);
    return;
  }
  if (frame.Kind == FrameKind::Feature) {
    FeatureValue(reader, frame, event);
    return;
  }
  // From here on the frame is the top map. After the other keys have returned, `options` is the
  // one left at the end.
  if (frame.Key == "features") {
    StartFeatureList(reader, event, -1, 1);
    return;
  }
  std::int64_t number = 0;
  if (frame.Key == "separator") {
    if (ReadNumber(reader, event, "the separator", 0, 255, number)) {
      reader.Result.Separator = static_cast<std::uint8_t>(number);
    }
    return;
  }
  if (frame.Key == "options-record" || frame.Key == "trailing") {
    ReadHex(reader, event, frame.Key, frame.Key == "trailing" ? reader.Result.Trailing : reader.Result.OptionsRecord);
    return;
  }
  if (event.Kind == YamlEventKind::Null) return;  // "options:" with nothing: none
  if (event.Kind != YamlEventKind::SequenceStart) {
    Fail(reader, event.Position, std::string("'options' must be a list of names, not ") + KindName(event.Kind));
    PassOver(reader, event);
    return;
  }
  Frame options = NewFrame(FrameKind::Options);
  options.Position = event.Position;
  reader.Stack.push_back(options);
}

void ListItem(Reader& reader, Frame& frame, const YamlEvent& event) {
  if (frame.Kind == FrameKind::FeatureList) {
    if (event.Kind != YamlEventKind::MapStart) {
      Fail(reader, event.Position,
           std::string("each feature must be a map with name and weight, not ") + KindName(event.Kind));
      PassOver(reader, event);
      return;
    }
    Frame map = NewFrame(FrameKind::Feature);
    map.Open = OpenFeature(reader, frame.Level, event.Position, map.Feature);
    map.Position = event.Position;
    reader.Stack.push_back(map);
    return;
  }
  ++frame.Items;
  std::string text;
  if (frame.Kind == FrameKind::Options) {
    const std::string what = "option " + std::to_string(frame.Items);
    if (ReadText(reader, event, what, text) && frame.Items <= MaxOptions) {
      reader.Result.Options.push_back(text);
      reader.Result.OptionPositions.push_back(event.Position);
    }
    return;
  }
  if (frame.Kind == FrameKind::FormerPath) {
    AddFormerName(reader, event, "name " + std::to_string(frame.Items) + " of the former path");
    return;
  }
  OutlineFeature& feature = FeatureOf(reader, frame);
  const std::string what = "text " + std::to_string(frame.Items);
  // A text refused for its characters still counts, so that the count
  // checked against the options is the list's.
  if (!ReadText(reader, event, what, text)) text.clear();
  if (frame.Items <= MaxOptions) feature.Texts.push_back(std::move(text));
}

void EndCollection(Reader& reader) {
  // A copy, since the frame is gone after the pop while its data is still needed. The pop must
  // come first, because EndFeature looks at the list below.
  const Frame frame = reader.Stack.back();
  reader.Stack.pop_back();
  if (frame.Kind == FrameKind::Feature) {
    EndFeature(reader, frame);
  } else if (frame.Kind == FrameKind::Options) {
    // The count of the list as written, refused names included, so that one bad option does not
    // also make the texts of each feature seem too many.
    reader.OptionsGiven = frame.Items;
    if (frame.Items > MaxOptions) Fail(reader, frame.Position, std::to_string(frame.Items) + " options; at most 9 fit");
  } else if (frame.Kind == FrameKind::Texts && frame.Items > MaxOptions) {
    Fail(reader, frame.Position, std::to_string(frame.Items) + " texts; at most 9 fit");
  } else if (frame.Kind == FrameKind::FormerPath && frame.Items == 0) {
    Fail(reader, frame.Position, "'was' needs the former name, or the former path as a list of names");
  }
}

void DocumentEvent(Reader& reader, const YamlEvent& event) {
  if (event.Kind == YamlEventKind::DocumentStart) {
    // Reported at the second document only, not again at a third.
    if (++reader.Documents == 2) Fail(reader, event.Position, "a second YAML document; an outline is one document");
    reader.Stack.push_back(NewFrame(FrameKind::Document));
    return;
  }
  if (event.Kind == YamlEventKind::DocumentEnd) return;
  if (event.Kind == YamlEventKind::Null) return;  // an empty document
  // Later documents are passed over whole, so they cannot add to the outline.
  if (reader.Documents > 1) {
    PassOver(reader, event);
    return;
  }
  // A single value, a list or an alias in place of the map ends up here; PassOver drops a
  // collection, and the checks then see an empty outline.
  if (event.Kind != YamlEventKind::MapStart) {
    Fail(reader, event.Position, std::string("the outline must be a map with options and features, not ") +
                                     KindName(event.Kind));
    PassOver(reader, event);
    return;
  }
  Frame top = NewFrame(FrameKind::Top);
  top.Position = event.Position;
  reader.Stack.push_back(top);
}

// Values are texts and whole numbers: of the tags, only the core schema's
// string and integer tags mean something here, and only on a single value.
void CheckTag(Reader& reader, const YamlEvent& event) {
  if (event.Tag == YamlTag::None) return;
  if (event.Tag == YamlTag::Other || event.Kind != YamlEventKind::Scalar) {
    Fail(reader, event.Position,
         "the tag " + *event.TagName + (event.Kind == YamlEventKind::Scalar ? "" : std::string(" on ") + KindName(event.Kind)) +
             " is not taken; an outline takes only !!str on a text and !!int on a whole number");
  }
}

void OnEvent(Reader& reader, const YamlEvent& event) {
  if (reader.Stack.empty()) {
    DocumentEvent(reader, event);
    return;
  }
  Frame& frame = reader.Stack.back();
  if (frame.Kind == FrameKind::Skip) {
    if (IsStart(event.Kind)) ++frame.Depth;
    if (event.Kind == YamlEventKind::SequenceEnd || event.Kind == YamlEventKind::MapEnd) {
      if (--frame.Depth == 0) reader.Stack.pop_back();
    }
    return;
  }
  CheckTag(reader, event);
  if (frame.Kind == FrameKind::Document) {
    if (event.Kind == YamlEventKind::DocumentEnd) {
      reader.Stack.pop_back();
      return;
    }
    DocumentEvent(reader, event);
    return;
  }
  if (event.Kind == YamlEventKind::SequenceEnd || event.Kind == YamlEventKind::MapEnd) {
    EndCollection(reader);
    return;
  }
  if (event.Kind == YamlEventKind::Alias) {
    Fail(reader, event.Position, "aliases (*name) are not taken; write the value out");
    if (frame.Kind == FrameKind::Top || frame.Kind == FrameKind::Feature) {
      if (frame.AwaitingValue) {
        frame.AwaitingValue = false;
      } else {
        frame.AwaitingValue = true;
        frame.IgnoreValue = true;
      }
    }
    return;
  }
  if (frame.Kind == FrameKind::Top || frame.Kind == FrameKind::Feature) {
    if (frame.AwaitingValue) {
      Value(reader, frame, event);
    } else {
      Key(reader, frame, event);
    }
    return;
  }
  ListItem(reader, frame, event);
}

// The construct in which the YAML reader's nesting limit was reached, named
// from the frames open at that moment: the innermost one that is not being
// passed over holds it.
// The YAML reader's own words, with the tab that most likely caused them
// named: "illegal tab when looking for indentation" becomes "a tab at 4:1;
// YAML indents with spaces", and a fault after a tab in an indentation
// above it names that tab too.
std::string InvalidYamlMessage(const YamlFailure& failure) {
  SourcePosition tab = failure.IndentTab;
  const bool tabFault = failure.Message.find("illegal tab") != std::string::npos;
  if (tabFault && tab.Line == 0) tab = failure.Position;
  if (tab.Line == 0) return "invalid YAML: " + failure.Message;
  const std::string named =
      "a tab at " + std::to_string(tab.Line) + ":" + std::to_string(tab.Column) + "; YAML indents with spaces";
  return "invalid YAML: " + (tabFault ? named : failure.Message + " (" + named + ")");
}

// The construct in which the YAML reader's nesting limit was reached, named
// from the frames open at that moment: the innermost one that is not being
// passed over holds it.
std::string TooDeepMessage(const Reader& reader) {
  const std::string tooDeep = "lists or maps nested deeper than the YAML reader takes";
  std::size_t at = reader.Stack.size();
  while (at > 0 && reader.Stack[at - 1].Kind == FrameKind::Skip) --at;
  const bool passingOver = at < reader.Stack.size();
  const Frame* frame = at > 0 ? &reader.Stack[at - 1] : nullptr;
  const FrameKind kind = frame == nullptr ? FrameKind::Document : frame->Kind;
  const bool inFeature = kind == FrameKind::Feature;
  if (kind == FrameKind::Options) return tooDeep + " in 'options' (an option is a name)";
  if (kind == FrameKind::Texts) {
    return tooDeep + " in the texts of " + FeatureLabel(FeatureOf(reader, *frame)) +
           " (a text is a single value)";
  }
  // A map passes over a refused key or value; a value not yet begun is
  // the one that nests too deep, unless it is a list of features.
  const bool inValue = passingOver || (frame != nullptr && frame->AwaitingValue && frame->Key != "features");
  if ((inFeature || kind == FrameKind::Top) && inValue) {
    const std::string owner =
        inFeature ? " of " + FeatureLabel(FeatureOf(reader, *frame)) : std::string();
    return tooDeep + (frame->Key.empty() ? " in a key" : " in the value of '" + frame->Key + "'") + owner;
  }
  if (kind == FrameKind::FeatureList && passingOver) {
    return tooDeep + " in a list of features (each feature is a map with name and weight)";
  }
  if (kind == FrameKind::Document) return tooDeep + " (an outline is a map with options and features)";
  return "features nested deeper than the YAML reader takes (" + std::to_string(NestedFormLevelLimit) +
         " levels); give every feature its 'level' in one top-level list instead";
}

// The report once the events have been read: the fault that stopped them,
// or the checks that need the whole outline.
void Finish(Reader& reader, const YamlFailure& failure) {
  OutlineReport& report = reader.Report;
  // Features still open when the reading stopped keep what was read of them.
  for (const Frame& frame : reader.Stack) {
    if (frame.Kind == FrameKind::Feature) {
      SetFeature(reader.Result, static_cast<std::size_t>(frame.Feature), FeatureOf(reader, frame));
    }
  }
  if (failure.Failed) {
    // What was read before the fault is cut off at an arbitrary point; only
    // the fault itself is reported.
    report.Errors.clear();
    if (failure.RawNul) {
      Fail(reader, failure.Position,
           "a raw NUL byte, which YAML does not allow; write the byte 0 as \"\\0\" in a double-quoted text");
    } else if (failure.TooDeep) {
      Fail(reader, failure.Position, TooDeepMessage(reader));
    } else {
      Fail(reader, failure.Position, InvalidYamlMessage(failure));
    }
  } else {
    CheckLevels(reader.Result, reader.FlatForm, reader.Unleveled, report.Errors);
    CheckTextCounts(reader.Result, reader.OptionsGiven, report.Errors);
    CheckRecords(reader.Result, report.Errors);
  }
  // A feature's children may come before its `was` in its map.
  Outline& outline = reader.Result;
  std::stable_sort(outline.Formers.begin(), outline.Formers.end(),
                   [](const FormerPlace& a, const FormerPlace& b) { return a.Feature < b.Feature; });
  SortByPosition(report.Errors);
}

}  // namespace

void ReadOutline(const YamlSource& source, Outline& outline, OutlineReport& report) {
  outline = Outline{};
  Reader reader{outline, report, {}, {}, 0, 0, false, false, {}, 0};
  Finish(reader, ReadYamlEvents(source, [&reader](const YamlEvent& event) { OnEvent(reader, event); }));
}

void ReadOutline(const std::string& yaml, Outline& outline, OutlineReport& report) {
  outline = Outline{};
  Reader reader{outline, report, {}, {}, 0, 0, false, false, {}, 0};
  Finish(reader, ReadYamlEvents(yaml, [&reader](const YamlEvent& event) { OnEvent(reader, event); }));
}
