// A save from the evaluator's page: the cells of the form checked against
// the served tree and against the version of the file the page showed,
// written through the project's whole-file replacement with the invitee's
// name as owner text, and entered in the audit log.
#pragma once

#include <string>
#include <vector>

#include "web/form_decoder.h"
#include "web/web_app.h"

enum class SaveOutcome : unsigned char {
  Saved,
  Unchanged,       // nothing differed from the file: nothing written
  Stale,           // the file is not the version the page showed
  OutlineChanged,  // the page shows an outline that is no longer served
  Refused,         // the form or the file is not what it should be
  Failed,          // the file could not be written; it is as it was
};

struct SaveReply {
  SaveOutcome Outcome = SaveOutcome::Refused;
  std::string Message;               // for every outcome but Saved and Unchanged
  std::string Version;               // the page version of the file now
  std::vector<std::int16_t> Values;  // the file's values now
  std::vector<std::int16_t> Typed;   // Stale: what the form asked for, over the file's values
  int Changed = 0;                   // cells written
  bool Finish = false;               // the form said "I have finished"
};

// The version a page carries: the served tree's and the file's together,
// so that a save tells a changed outline from a changed file.
std::string PageVersion(const ServedOutline& outline, const std::string& fileVersion);

// Takes Lock for its length.
SaveReply SaveForm(WebApp& app, const Invitation& invitation, const DecodedForm& form, const std::string& address);

// The number of cells that are not 0.
std::int64_t EnteredCount(const std::vector<std::int16_t>& values);
