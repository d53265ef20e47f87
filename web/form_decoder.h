// The bodies of the pages' forms (application/x-www-form-urlencoded),
// decoded strictly: a body that is not exactly such a form is refused with
// the reason, and nothing of it is used.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct FormField {
  std::string Name;
  std::string Value;
};

struct DecodedForm {
  std::vector<FormField> Fields;  // in the order of the body
  std::string Error;              // empty when the body was a form
};

// Splits at '&', then at the first '='; '+' stands for a blank and %XX for
// the byte XX. Refused: an escape that is not two hexadecimal digits, a
// field without '=' or without a name, a name given twice, bytes that are
// not UTF-8 or are control characters (a line break in a value excepted),
// and more than `maxFields` fields. An empty body is an empty form.
DecodedForm DecodeForm(std::string_view body, std::size_t maxFields);

// The value of the field `name`, or null.
const std::string* FindField(const DecodedForm& form, std::string_view name);

// The form encoding of `text`: letters, digits and -._~ as they are, every
// other byte as %XX.
std::string EncodeFormText(std::string_view text);
