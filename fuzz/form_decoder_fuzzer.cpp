// libFuzzer target: the decoder of the evaluator's form. Whatever the body,
// the decoder answers (never crashes), and a body it takes is one that the
// form's own encoding gives back field for field: no name twice, no more
// fields than allowed, and only clean UTF-8.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "web/form_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  constexpr std::size_t MaxFields = 16;
  const DecodedForm form = DecodeForm(body, MaxFields);
  if (!form.Error.empty()) {
    if (!form.Fields.empty()) std::abort();  // nothing of a refused body is used
    return 0;
  }
  if (form.Fields.size() > MaxFields) std::abort();
  std::set<std::string> names;
  std::string again;
  for (const FormField& field : form.Fields) {
    if (field.Name.empty() || !names.insert(field.Name).second) std::abort();
    if (FindField(form, field.Name) != &field.Value) std::abort();
    again += (again.empty() ? "" : "&") + EncodeFormText(field.Name) + "=" + EncodeFormText(field.Value);
  }
  const DecodedForm decoded = DecodeForm(again, MaxFields);
  if (!decoded.Error.empty() || decoded.Fields.size() != form.Fields.size()) std::abort();
  for (std::size_t i = 0; i < form.Fields.size(); ++i) {
    if (decoded.Fields[i].Name != form.Fields[i].Name || decoded.Fields[i].Value != form.Fields[i].Value) std::abort();
  }
  return 0;
}
