#include "console/cursor.h"

#include "platform/bios.h"

void SetCursorShape(std::uint8_t startLine, std::uint8_t endLine) {
  Registers.AH = 0x01;
  Registers.CH = startLine;
  Registers.CL = endLine;
  VideoInterrupt();
}

// Only the function number and the start line are set: the end line is
// whatever the previous cursor call left in the register block.
void HideCursor() {
  Registers.AH = 0x01;
  Registers.CH = 0x10;
  VideoInterrupt();
}

bool IsMonochrome() { return (EquipmentInterrupt() & 0x30) == 0x30; }

void SetNormalCursor() {
  if (IsMonochrome()) {
    SetCursorShape(11, 12);
  } else {
    SetCursorShape(6, 7);
  }
}

void SetBlockCursor() {
  if (IsMonochrome()) {
    SetCursorShape(0, 12);
  } else {
    SetCursorShape(0, 7);
  }
}
