#include "platform/user_names.h"

#include <pwd.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "testing/ordinary_user.h"

namespace {

TEST(UserNamesTest, TheFullNameIsTheGecosFieldUpToItsFirstComma) {
  EXPECT_EQ(FullNameFromGecos("Anna Berg,Room 12,555-1234,"), "Anna Berg");
  EXPECT_EQ(FullNameFromGecos("Anna Berg"), "Anna Berg");
  EXPECT_EQ(FullNameFromGecos(",,,"), "");  // adduser's answer when no name was given
  EXPECT_EQ(FullNameFromGecos(""), "");
}

// The names are those of the real user: the ordinary user's entry, and for
// a user id without an entry no full name.
TEST(UserNamesDeathTest, NamesOfTheUserTheProcessRunsAs) {
  if (!RunningAsRoot()) GTEST_SKIP() << "needs root to become other users";
  const passwd* ordinary = getpwuid(OrdinaryUserId);
  if (ordinary == nullptr) GTEST_SKIP() << "no password entry for the ordinary user";
  const std::string login = ordinary->pw_name;
  EXPECT_EXIT(
      {
        BecomeOrdinaryUser();
        _exit(CurrentUserNames().LoginName == login ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
  constexpr uid_t WithoutEntry = 54321;
  ASSERT_EQ(getpwuid(WithoutEntry), nullptr);
  EXPECT_EXIT(
      {
        if (setuid(WithoutEntry) != 0) _exit(99);
        _exit(CurrentUserNames().FullName.empty() ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
