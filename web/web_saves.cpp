/*
 * Takes a submitted form to a written values file and its audit row, or to an outcome that says
 * why nothing was written. SaveForm holds the app's lock throughout, because the version it
 * compares must still be the file's when it writes. It checks the outline's version first, then
 * reads the file, lays the form's cells over its values, compares the file's version, and only
 * then writes. WholeNumber and CellOf are strict about the form's text, and ChangesOf names the
 * differing cells for the audit log.
 */
#include "web/web_saves.h"

#include <cstdio>
#include <ctime>

#include "platform/codepage.h"
#include "platform/file_name_text.h"
#include "platform/file_replace.h"
#include "web/tokens.h"
#include "web/values_bytes.h"

namespace {

// A whole number of at most `digits` digits without leading zeros; -1 for
// anything else.
long WholeNumber(const std::string& text, std::size_t digits) {
  // "0" is a number, "00" and "007" are not, so a cell has one spelling only. The limit on digits
  // also keeps the sum from overflowing: callers ask for at most 9, and 999999999 fits a 32-bit
  // long.
  if (text.empty() || text.size() > digits || (text.size() > 1 && text[0] == '0')) return -1;
  long number = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return -1;
    number = number * 10 + (c - '0');
  }
  return number;
}

// The cell of a field "cN", or -1 when the name is none of the tree's.
long CellOf(const std::string& name, const ServedOutline& outline) {
  if (name.size() < 2 || name[0] != 'c') return -1;
  const long cell = WholeNumber(name.substr(1), 9);
  return cell >= 0 && static_cast<std::size_t>(cell) < CellCount(outline) ? cell : -1;
}

// "Cost / Price: A" (UTF-8) for each changed cell, in the order of the cells.
std::vector<AuditChange> ChangesOf(const ServedOutline& outline, const std::vector<std::int16_t>& before,
                                   const std::vector<std::int16_t>& after) {
  // Features come parents first, with levels from 1. Cutting the path to Level - 1 names drops the
  // previous sibling and all below it before the feature's own name is added.
  std::vector<AuditChange> changes;
  std::vector<const Text*> path;
  const std::size_t options = outline.Options.size();
  std::size_t leaf = 0;
  for (const PageFeature& feature : outline.Features) {
    path.resize(static_cast<std::size_t>(feature.Level - 1));
    path.push_back(&feature.Name);
    if (!feature.Leaf) continue;
    for (std::size_t option = 0; option < options; ++option) {
      // With 2 options, the third leaf (leaf 2) and its second option (1) give cell 2 * 2 + 1 = 5.
      // Only leaves advance `leaf`, since groups have no values.
      const std::size_t cell = leaf * options + option;
      if (before[cell] == after[cell]) continue;
      std::string name;
      for (const Text* part : path) name += (name.empty() ? "" : " / ") + CodePage437ToUtf8(*part);
      changes.push_back({name + ": " + CodePage437ToUtf8(outline.Options[option]), before[cell], after[cell]});
    }
    ++leaf;
  }
  return changes;
}

SaveReply Refuse(SaveOutcome outcome, const std::string& message) {
  SaveReply reply;
  reply.Outcome = outcome;
  reply.Message = message;
  return reply;
}

}  // namespace

std::string PageVersion(const ServedOutline& outline, const std::string& fileVersion) {
  return outline.Version + "." + fileVersion;
}

std::int64_t EnteredCount(const std::vector<std::int16_t>& values) {
  std::int64_t entered = 0;
  for (const std::int16_t value : values) entered += value != 0 ? 1 : 0;
  return entered;
}

SaveReply SaveForm(WebApp& app, const Invitation& invitation, const DecodedForm& form, const std::string& address) {
  std::lock_guard<std::mutex> lock(app.Lock);
  RefreshOutline(app);
  // The older outline is still in place then, but a save against it could write a file that does
  // not fit the changed weights file.
  if (!app.OutlineProblem.empty()) return Refuse(SaveOutcome::Failed, app.OutlineProblem);
  const ServedOutline& outline = *app.Outline;
  const std::string* version = FindField(form, VersionField);
  if (version == nullptr) return Refuse(SaveOutcome::Refused, "The form does not say which file it shows.");
  SaveReply reply;
  reply.Finish = FindField(form, FinishField) != nullptr;
  // Tested before the file is read: after a rebuild the file may have the wrong size, and the
  // reader would be told of a failure, not of the new outline. The dot keeps a version "12" from
  // matching a page of "123".
  if (version->rfind(outline.Version + ".", 0) != 0) {
    reply.Outcome = SaveOutcome::OutlineChanged;
    reply.Message = "The outline changed since this page was loaded (the weights file was rebuilt); "
                    "nothing was saved.";
    return reply;
  }
  ServedValues file;
  std::string error;
  if (!ReadServedValues(invitation.File, CellCount(outline), file, error)) {
    return Refuse(SaveOutcome::Failed, error + ".");
  }
  reply.Version = PageVersion(outline, file.Version);
  reply.Values = file.Values;
  // Starts from the file's values, so cells that the form leaves out keep theirs.
  std::vector<std::int16_t> typed = file.Values;
  for (const FormField& field : form.Fields) {
    if (field.Name == CsrfField || field.Name == VersionField || field.Name == FinishField) continue;
    const long cell = CellOf(field.Name, outline);
    if (cell < 0) return Refuse(SaveOutcome::Refused, "The form has a field that is no cell of this outline.");
    // A field left empty (a page without its script sends it so) is 0.
    const long value = field.Value.empty() ? 0 : WholeNumber(field.Value, 3);
    if (value < 0 || value > 100) return Refuse(SaveOutcome::Refused, "Every value is a whole number from 0 to 100.");
    typed[static_cast<std::size_t>(cell)] = static_cast<std::int16_t>(value);
  }
  // Comes after the fields are read, so that a stale reply can give back what was typed; a
  // malformed form is refused even when it is stale.
  if (*version != reply.Version) {
    reply.Outcome = SaveOutcome::Stale;
    reply.Message = "The values file changed since this page was loaded (in another tab, the terminal editor or "
                    "a migration); nothing was saved.";
    reply.Typed = std::move(typed);
    return reply;
  }
  const std::vector<AuditChange> changes = ChangesOf(outline, file.Values, typed);
  // A first save writes the file even when every value is 0, so that it exists from then on.
  if (changes.empty() && file.Exists) {
    reply.Outcome = SaveOutcome::Unchanged;
    return reply;
  }
  std::string owner;
  char32_t unknown = 0;
  if (!Utf8ToCodePage437(invitation.Name, owner, unknown)) {
    return Refuse(SaveOutcome::Refused, "The invitee's name cannot be a values file's owner text.");
  }
  const std::string bytes = ValuesFileBytesOf(owner, typed);
  const ReplaceResult written = ReplaceFileWith(invitation.File, bytes);
  if (written.Code != 0) {
    return Refuse(SaveOutcome::Failed, "The values file " + NameInUtf8(invitation.File) + " could not be written (" +
                                           ReplaceFailureText(written) + "); it is as it was.");
  }
  AuditRow row;
  row.When = static_cast<std::int64_t>(std::time(nullptr));
  row.Name = invitation.Name;
  row.Address = address;
  row.File = NameInUtf8(invitation.File);
  row.Changes = changes;
  row.Checksum = Sha256Hex(bytes);
  // The file is already replaced here, so a failing audit log is reported but does not turn the
  // save into a failure.
  if (!AddAudit(app.Store, row)) {
    std::fprintf(app.Log, "vornweb: the audit log could not take the save of %s by %s\n", row.File.c_str(),
                 row.Name.c_str());
  }
  reply.Outcome = SaveOutcome::Saved;
  // Computed from the bytes just written, so the same page can save again without loading anew.
  reply.Version = PageVersion(outline, ValuesVersion(bytes));
  reply.Values = std::move(typed);
  reply.Changed = static_cast<int>(changes.size());
  return reply;
}
