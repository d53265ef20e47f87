#include "weights/yaml_events.h"

#include <yaml-cpp/depthguard.h>
#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/exceptions.h>
#include <yaml-cpp/mark.h>
#include <yaml-cpp/parser.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <istream>
#include <new>
#include <streambuf>

namespace {

SourcePosition PositionOf(const YAML::Mark& mark) {
  if (mark.is_null()) return {};
  return {mark.line + 1, mark.column + 1};
}

const std::string CoreSchemaPrefix = "tag:yaml.org,2002:";
const std::string StringTag = CoreSchemaPrefix + "str";
const std::string IntegerTag = CoreSchemaPrefix + "int";

// yaml-cpp gives "?" for a node without a tag and "!" for a quoted scalar or
// the non-specific tag; the core schema's tags come resolved to their URI.
YamlTag TagOf(const std::string& tag) {
  if (tag.empty() || tag == "?" || tag == "!") return YamlTag::None;
  if (tag == StringTag) return YamlTag::String;
  if (tag == IntegerTag) return YamlTag::Integer;
  return YamlTag::Other;
}

// The tag as the outline's author wrote it, in its shortest form.
std::string TagNameOf(const std::string& tag) {
  if (tag.rfind(CoreSchemaPrefix, 0) == 0) return "!!" + tag.substr(CoreSchemaPrefix.size());
  if (tag.front() == '!') return tag;
  return "!<" + tag + ">";
}

// The text of a source as the stream yaml-cpp reads, a piece at a time. It
// finds the first byte 0 of UTF-8 text, and ends the stream just before it.
// (A stream buffer is the library's own interface, hence the one more class
// with virtual functions in this file.)
class SourceBuffer : public std::streambuf {
 public:
  explicit SourceBuffer(const YamlSource& source) : source_(source) {}

  bool FoundNul() const { return foundNul_; }
  SourcePosition NulPosition() const { return nulPosition_; }
  SourcePosition IndentTab() const { return indentTab_; }

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (foundNul_) return traits_type::eof();
    std::size_t got = source_.Read(buffer_, sizeof buffer_);
    if (got == 0) return traits_type::eof();
    if (first_) Decide(got);
    if (utf8_) got = UpToNul(got);
    offset_ += got;
    if (got == 0) return traits_type::eof();
    setg(buffer_, buffer_, buffer_ + got);
    return traits_type::to_int_type(buffer_[0]);
  }

 private:
  // Text in UTF-16 or UTF-32 holds bytes 0 of its own; it is taken as such
  // only behind its byte-order mark. yaml-cpp would also take a byte 0
  // among the first two bytes for one, so that bytes 0 at the start of a
  // damaged file went unnamed; here they are raw NULs like any other.
  void Decide(std::size_t got) {
    first_ = false;
    const auto byte = [&](std::size_t at) { return at < got ? static_cast<unsigned char>(buffer_[at]) : 1u; };
    const bool mark16 = (byte(0) == 0xFE && byte(1) == 0xFF) || (byte(0) == 0xFF && byte(1) == 0xFE);
    const bool mark32 = byte(0) == 0 && byte(1) == 0 && byte(2) == 0xFE && byte(3) == 0xFF;
    utf8_ = !mark16 && !mark32;
  }

  static bool Blank(char c) { return c == ' ' || c == '\t'; }

  // The first tab of the piece [buffer_, stop) that stands in a line's
  // indentation: only blanks between it and the line's start (which may
  // lie in an earlier piece, whose last line was blank so far). Tabs are
  // found with memchr, so a piece without one costs a scan of its bytes.
  void FindIndentTab(const char* stop) {
    for (const char* tab = buffer_;
         (tab = static_cast<const char*>(std::memchr(tab, '\t', static_cast<std::size_t>(stop - tab)))) != nullptr;
         ++tab) {
      const char* start = tab;
      while (start > buffer_ && Blank(start[-1])) --start;
      const bool indented = start == buffer_ ? indentCarried_ : start[-1] == '\n';
      if (!indented) continue;
      const std::int32_t lines = static_cast<std::int32_t>(std::count(static_cast<const char*>(buffer_), tab, '\n'));
      const char* lineStart = tab;
      while (lineStart > buffer_ && lineStart[-1] != '\n') --lineStart;
      const std::uint64_t column = lineStart == buffer_ && lines == 0
                                       ? offset_ + static_cast<std::uint64_t>(tab - buffer_) - lineStart_
                                       : static_cast<std::uint64_t>(tab - lineStart);
      indentTab_ = {line_ + lines, static_cast<std::int32_t>(column + 1)};
      return;
    }
    // Whether the piece's last line is blank so far, for the next piece.
    const char* at = stop;
    while (at > buffer_ && Blank(at[-1])) --at;
    indentCarried_ = at == buffer_ ? indentCarried_ : at[-1] == '\n';
  }

  // Counts the lines of the piece up to its first byte 0, if any, and
  // answers how many of its bytes go to the reader.
  std::size_t UpToNul(std::size_t got) {
    const char* nul = static_cast<const char*>(std::memchr(buffer_, 0, got));
    const std::size_t end = nul == nullptr ? got : static_cast<std::size_t>(nul - buffer_);
    const char* const stop = buffer_ + end;
    if (indentTab_.Line == 0) FindIndentTab(stop);
    for (const char* at = buffer_;
         (at = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(stop - at)))) != nullptr;
         ++at) {
      ++line_;
      lineStart_ = offset_ + static_cast<std::uint64_t>(at - buffer_) + 1;
    }
    if (nul != nullptr) {
      foundNul_ = true;
      nulPosition_ = {line_, static_cast<std::int32_t>(offset_ + end - lineStart_ + 1)};
    }
    return end;
  }

  YamlSource source_;
  char buffer_[1 << 16];
  bool first_ = true;
  bool utf8_ = true;
  bool foundNul_ = false;
  std::uint64_t offset_ = 0;     // bytes handed on before this piece
  std::int32_t line_ = 1;
  std::uint64_t lineStart_ = 0;  // offset of the current line's first byte
  SourcePosition nulPosition_;
  bool indentCarried_ = true;     // the text so far ends in a line's indentation
  SourcePosition indentTab_;
};

struct TextCursor {
  const std::string* Text;
  std::size_t At;
};

std::size_t ReadText(TextCursor& cursor, char* buffer, std::size_t size) {
  const std::size_t count = std::min(size, cursor.Text->size() - cursor.At);
  std::memcpy(buffer, cursor.Text->data() + cursor.At, count);
  cursor.At += count;
  return count;
}

// yaml-cpp's parser calls an object of its handler class; this one forwards
// every call to the sink.
class Forwarder : public YAML::EventHandler {
 public:
  explicit Forwarder(YamlEventSink sink) : sink_(sink) {}

  void OnDocumentStart(const YAML::Mark& mark) override { Send(YamlEventKind::DocumentStart, mark); }
  void OnDocumentEnd() override { Send(YamlEventKind::DocumentEnd); }
  void OnNull(const YAML::Mark& mark, YAML::anchor_t) override { Send(YamlEventKind::Null, mark); }
  void OnAlias(const YAML::Mark& mark, YAML::anchor_t) override { Send(YamlEventKind::Alias, mark); }
  void OnScalar(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t, const std::string& value) override {
    SendTagged(YamlEventKind::Scalar, mark, tag, &value);
  }
  void OnSequenceStart(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t,
                       YAML::EmitterStyle::value) override {
    SendTagged(YamlEventKind::SequenceStart, mark, tag, nullptr);
  }
  void OnSequenceEnd() override { Send(YamlEventKind::SequenceEnd); }
  void OnMapStart(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t,
                  YAML::EmitterStyle::value) override {
    SendTagged(YamlEventKind::MapStart, mark, tag, nullptr);
  }
  void OnMapEnd() override { Send(YamlEventKind::MapEnd); }

 private:
  void Send(YamlEventKind kind, const YAML::Mark& mark = YAML::Mark::null_mark()) {
    sink_(YamlEvent{kind, PositionOf(mark), nullptr});
  }

  void SendTagged(YamlEventKind kind, const YAML::Mark& mark, const std::string& tag, const std::string* value) {
    YamlEvent event{kind, PositionOf(mark), value, TagOf(tag), nullptr};
    if (event.Tag != YamlTag::None) {
      tagName_ = TagNameOf(tag);
      event.TagName = &tagName_;
    }
    sink_(event);
  }

  YamlEventSink sink_;
  std::string tagName_;
};

YamlFailure Failure(const YAML::Mark& mark, std::string message, bool tooDeep = false) {
  YamlFailure failure;
  failure.Failed = true;
  failure.TooDeep = tooDeep;
  failure.Position = PositionOf(mark);
  if (failure.Position.Line == 0) failure.Position = {1, 1};
  failure.Message = std::move(message);
  return failure;
}

}  // namespace

YamlFailure ReadYamlEvents(const std::string& text, YamlEventSink sink) {
  TextCursor cursor{&text, 0};
  auto read = [&cursor](char* buffer, std::size_t size) { return ReadText(cursor, buffer, size); };
  return ReadYamlEvents(YamlSource{read}, sink);
}

YamlFailure ReadYamlEvents(const YamlSource& source, YamlEventSink sink) {
  SourceBuffer buffer(source);
  try {
    std::istream in(&buffer);
    YAML::Parser parser(in);
    Forwarder forwarder(sink);
    // An outline is one document; reading stops after the second, which is
    // enough to refuse it. (For some broken input, a lone ",", yaml-cpp 0.7
    // finds an endless run of empty documents.)
    for (int documents = 0; documents < 2 && parser.HandleNextDocument(forwarder); ++documents) {
    }
  } catch (const YAML::DeepRecursion& fault) {
    if (!buffer.FoundNul()) return Failure(fault.mark, fault.msg, true);
  } catch (const YAML::Exception& fault) {
    if (!buffer.FoundNul()) {
      YamlFailure failure = Failure(fault.mark, fault.msg);
      const SourcePosition tab = buffer.IndentTab();
      if (tab.Line != 0 && tab.Line <= failure.Position.Line) failure.IndentTab = tab;
      return failure;
    }
  } catch (const std::bad_alloc&) {
    return Failure(YAML::Mark::null_mark(), "out of memory");
  } catch (const std::exception& fault) {
    return Failure(YAML::Mark::null_mark(), fault.what());
  } catch (...) {
    return Failure(YAML::Mark::null_mark(), "the YAML reader failed");
  }
  // Whatever the text before a raw NUL gave, the NUL is the fault.
  if (!buffer.FoundNul()) return {};
  YamlFailure failure;
  failure.Failed = true;
  failure.RawNul = true;
  failure.Position = buffer.NulPosition();
  failure.Message = "a raw NUL byte";
  return failure;
}
