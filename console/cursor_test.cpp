/*
 * Checks the cursor shapes through the scan lines last set by a video BIOS call and the shape the
 * screen then records. Each test starts from reset shared state and sets the equipment list, which
 * decides between colour and monochrome lines, where it matters.
 */
#include "console/cursor.h"

#include <gtest/gtest.h>

#include "platform/bios.h"
#include "platform/screen.h"
#include "testing/program_state.h"

namespace {

class CursorTest : public testing::Test {
 protected:
  void SetUp() override { ResetSharedState(); }
};

TEST_F(CursorTest, ScanLinesFollowTheAdapter) {
  struct Case {
    std::uint16_t Equipment;
    void (*Set)();
    std::uint8_t Start, End;
    CursorShape Shape;
  } cases[] = {
      {ColourEquipment, SetNormalCursor, 6, 7, CursorShape::Underline},
      {ColourEquipment, SetBlockCursor, 0, 7, CursorShape::Block},
      {MonochromeEquipment, SetNormalCursor, 11, 12, CursorShape::Underline},
      {MonochromeEquipment, SetBlockCursor, 0, 12, CursorShape::Block},
      {0x0010, SetNormalCursor, 6, 7, CursorShape::Underline},  // only one bit: colour
  };
  for (const Case& c : cases) {
    SetEquipmentList(c.Equipment);
    c.Set();
    EXPECT_EQ(LastCursorLines().Start, c.Start);
    EXPECT_EQ(LastCursorLines().End, c.End);
    EXPECT_EQ(Screen.Shape, c.Shape);
  }
}

// The adapter must not be remembered between calls: after the switch to colour the start line is
// 6, not 11.
TEST_F(CursorTest, EquipmentListIsReadAtEveryChange) {
  SetEquipmentList(MonochromeEquipment);
  EXPECT_TRUE(IsMonochrome());
  SetNormalCursor();
  SetEquipmentList(ColourEquipment);
  EXPECT_FALSE(IsMonochrome());
  SetNormalCursor();
  EXPECT_EQ(LastCursorLines().Start, 6);
}

// Hiding sets only the start line, 0x10. The end line is 0 after the reset and 12 after the
// monochrome block cursor.
TEST_F(CursorTest, HideCursorKeepsTheEndLineOfThePreviousCall) {
  HideCursor();  // the very first cursor call
  EXPECT_EQ(LastCursorLines().Start, 16);
  EXPECT_EQ(LastCursorLines().End, 0);
  EXPECT_EQ(Screen.Shape, CursorShape::Hidden);
  SetEquipmentList(MonochromeEquipment);
  SetBlockCursor();
  HideCursor();
  EXPECT_EQ(LastCursorLines().Start, 16);
  EXPECT_EQ(LastCursorLines().End, 12);
}

}  // namespace
