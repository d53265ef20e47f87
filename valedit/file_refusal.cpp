/*
 * Turns the outcome of a values file check into one line of refusal text, or into an empty text
 * when this check gives no ground to refuse.
 */
#include "valedit/file_refusal.h"

#include <string>

namespace {

// "; --force replaces it", or nothing for a command without --force.
std::string ForceSays(const char* forceDoes) {
  // The null test has to come first: appending a null char pointer to a std::string is undefined.
  return forceDoes == nullptr ? std::string() : std::string("; --force ") + forceDoes;
}

}  // namespace

Text ValuesFileRefusal(const Text& name, const ValuesFileCheck& check, const Text& weightsFile, bool force,
                       const char* forceDoes) {
  switch (check.Fit) {
    // Answered without looking at force, unlike the two cases below, which force turns into an
    // empty text.
    case ValuesFileFit::NotRegular:
      return name + ": " + check.Kind + "; a values file is written only as a regular file";
    case ValuesFileFit::NotValuesFile:
      if (force) return Text();
      return name + " is not a values file (its header is not one)" + ForceSays(forceDoes);
    case ValuesFileFit::OtherTree:
      if (force) return Text();
      return name + " was written for another tree than " + weightsFile + "'s: it holds " +
             std::to_string(check.Size) + " bytes, this tree needs " + std::to_string(check.Needed) +
             ". vornwgt migrate OLD.WGT " + weightsFile + " " + name +
             " moves its values onto this tree, OLD.WGT being the weights file it was written for" +
             ForceSays(forceDoes);
    // Missing and Unreadable give the empty text too, so an empty answer does not tell a caller
    // that the file can be read.
    case ValuesFileFit::Missing:
    case ValuesFileFit::Fits:
    case ValuesFileFit::Unreadable:
      break;
  }
  return Text();
}
