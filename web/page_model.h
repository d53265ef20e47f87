// What the web face's pages show, gathered by the server from the weights
// file, one values file and its own records. The renderers
// (page_evaluator.cpp, page_chair.cpp) are pure functions of these records:
// they read no file and keep nothing.
//
// The evaluator's page is one form, POSTed to SavePath as
// application/x-www-form-urlencoded:
//   csrf      the page's CsrfToken
//   version   the Version of the file the page was made from
//   cN        the value of cell N (a whole number 0 to 100), where cell N is
//             option N % OptionCount + 1 of the leaf numbered N / OptionCount
//             in pre-order; a form may name only some cells (the page's
//             script sends the changed ones), the others keep their values
//   finish    present when the evaluator pressed "I have finished"
// Without the script the browser sends every cell; the server answers with
// a redirect to the page (303). The script adds "Accept: application/json"
// and expects 200 with {"version": "...", "saved": "..."} (the new version
// and the time of the save as the page shows it), or 409 with
// {"refused": "stale"} (the file changed since `version`: the page reloads
// and puts back what was typed) or {"refused": "outline"} (the weights
// file changed: the page reloads with the new outline). 403 means the
// session ended.
//
// An open page asks VersionPath now and then (and whenever it is shown
// again) for {"outline": "...", "version": "..."}: the OutlineVersion and
// the Version a page made now would carry. A new outline is announced on
// the page; a new version with nothing typed since reloads it, so a second
// tab shows what the first one saved.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text_type.h"

constexpr std::string_view SavePath = "/save";
constexpr std::string_view FormScriptPath = "/static/form.js";
constexpr std::string_view ChairScriptPath = "/static/chair.js";
constexpr std::string_view StylePath = "/static/form.css";
constexpr std::string_view ExplanationPath = "/chair/explanation";
constexpr std::string_view VersionPath = "/version";

// One feature of the outline, in pre-order.
struct PageFeature {
  std::int32_t Level = 1;        // 1 for the top level
  bool Leaf = false;
  Text Name;                     // code page 437, as the weights file holds it
  Text Notes;
  std::vector<Text> OptionTexts;  // one per option, or none
};

// What the page says above the form after the last request.
enum class PageNotice : std::uint8_t {
  None,
  Saved,           // a save without the script went through
  Stale,           // the file changed since the page was made: the values
                   // shown are what was typed, not yet saved
  OutlineChanged,  // the weights file changed: the outline is new
  Finished,        // the evaluator said they have finished
};

struct EvaluatorPage {
  Text OwnerName;                  // the invitee's name, code page 437
  std::string FileName;            // the values file's name as the disk has it
  std::vector<Text> OptionNames;   // code page 437
  std::vector<PageFeature> Features;
  // The values shown, leaf by leaf in pre-order, OptionNames.size() a leaf.
  std::vector<std::int16_t> Values;
  std::string Version;             // opaque; sent back with every save
  std::string OutlineVersion;      // opaque; changes whenever the weights file does
  std::string CsrfToken;
  std::string LastSave;            // as the page shows it; empty before the first
  bool Finished = false;
  PageNotice Notice = PageNotice::None;
};

// One evaluator's row on the chair's page.
struct EvaluatorRow {
  Text Name;               // the owner text, code page 437
  std::string FileName;    // as the disk has it
  std::string Opened;      // when the link was first opened; empty if never
  std::int64_t Entered = 0;  // cells that are not 0
  std::int64_t Cells = 0;    // leaves x options
  bool Finished = false;
  bool Revoked = false;
  std::string LastSave;    // empty before the first save
  std::string Problem;     // why the file cannot be read (UTF-8); empty when it can
};

struct ChairPage {
  std::vector<EvaluatorRow> Rows;
  // True once a values file is in: the page then shows the live
  // explanation from ExplanationPath.
  bool ExplanationReady = false;
};
