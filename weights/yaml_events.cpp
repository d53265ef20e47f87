#include "weights/yaml_events.h"

#include <yaml-cpp/depthguard.h>
#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/exceptions.h>
#include <yaml-cpp/mark.h>
#include <yaml-cpp/parser.h>

#include <exception>
#include <new>
#include <sstream>

namespace {

SourcePosition PositionOf(const YAML::Mark& mark) {
  if (mark.is_null()) return {};
  return {mark.line + 1, mark.column + 1};
}

// yaml-cpp's parser calls an object of its handler class; this one forwards
// every call to the sink.
class Forwarder : public YAML::EventHandler {
 public:
  Forwarder(YamlEventSink sink, void* context) : sink_(sink), context_(context) {}

  void OnDocumentStart(const YAML::Mark& mark) override { Send(YamlEventKind::DocumentStart, mark); }
  void OnDocumentEnd() override { Send(YamlEventKind::DocumentEnd); }
  void OnNull(const YAML::Mark& mark, YAML::anchor_t) override { Send(YamlEventKind::Null, mark); }
  void OnAlias(const YAML::Mark& mark, YAML::anchor_t) override { Send(YamlEventKind::Alias, mark); }
  void OnScalar(const YAML::Mark& mark, const std::string&, YAML::anchor_t, const std::string& value) override {
    sink_(context_, YamlEvent{YamlEventKind::Scalar, PositionOf(mark), &value});
  }
  void OnSequenceStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t,
                       YAML::EmitterStyle::value) override {
    Send(YamlEventKind::SequenceStart, mark);
  }
  void OnSequenceEnd() override { Send(YamlEventKind::SequenceEnd); }
  void OnMapStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t, YAML::EmitterStyle::value) override {
    Send(YamlEventKind::MapStart, mark);
  }
  void OnMapEnd() override { Send(YamlEventKind::MapEnd); }

 private:
  void Send(YamlEventKind kind, const YAML::Mark& mark = YAML::Mark::null_mark()) {
    sink_(context_, YamlEvent{kind, PositionOf(mark), nullptr});
  }

  YamlEventSink sink_;
  void* context_;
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

YamlFailure ReadYamlEvents(const std::string& text, YamlEventSink sink, void* context) {
  try {
    std::istringstream in(text);
    YAML::Parser parser(in);
    Forwarder forwarder(sink, context);
    // An outline is one document; reading stops after the second, which is
    // enough to refuse it. (For some broken input, a lone ",", yaml-cpp 0.7
    // finds an endless run of empty documents.)
    for (int documents = 0; documents < 2 && parser.HandleNextDocument(forwarder); ++documents) {
    }
    return {};
  } catch (const YAML::DeepRecursion& fault) {
    return Failure(fault.mark, fault.msg, true);
  } catch (const YAML::Exception& fault) {
    return Failure(fault.mark, fault.msg);
  } catch (const std::bad_alloc&) {
    return Failure(YAML::Mark::null_mark(), "out of memory");
  } catch (const std::exception& fault) {
    return Failure(YAML::Mark::null_mark(), fault.what());
  } catch (...) {
    return Failure(YAML::Mark::null_mark(), "the YAML reader failed");
  }
}
