#include "valedit/owner_text.h"

#include <gtest/gtest.h>

#include "model/values_file.h"

namespace {

TEST(OwnerTextTest, FullNameElseLoginNameInCodePage437) {
  const struct {
    UserNames Names;
    Text Owner;
  } cases[] = {
      {{"Jos\xC3\xA9 N\xC3\xBA\xC3\xB1" "ez", "jnunez"}, "Jos\x82 N\xA3\xA4" "ez"},  // José Núñez
      {{"\xC5\x81ukasz Nowak", "lnowak"}, "?ukasz Nowak"},                          // Ł: '?'
      {{"", "anna"}, "anna"},
      {{"   ", "anna"}, "anna"},  // a blank full name is none
      {{"Anna\xE9", "anna"}, "Anna?"},  // not UTF-8: '?' for the broken byte
      {{"", ""}, DefaultOwnerText},
      {{std::string(300, 'x'), ""}, Text(255, 'x')},
  };
  for (const auto& c : cases) EXPECT_EQ(OwnerTextFor(c.Names), c.Owner) << c.Names.FullName;
}

}  // namespace
