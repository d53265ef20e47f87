#include "platform/bios.h"

#include "platform/screen.h"

BiosRegisters Registers;

namespace {

std::uint16_t Equipment = ColourEquipment;
CursorLines LastLines;

// Start line bit 5 (or a start line of 16 and more, beyond any cell) turns
// the cursor off; a cursor from the top line of the cell is the full block;
// anything else is drawn as the underline.
CursorShape ShapeOf(std::uint8_t start, std::uint8_t end) {
  if ((start & 0x20) != 0 || start >= 16) return CursorShape::Hidden;
  if (start == 0 && end > 0) return CursorShape::Block;
  return CursorShape::Underline;
}

}  // namespace

void ResetBios() {
  Registers = {};
  Equipment = ColourEquipment;
  LastLines = {};
}

void VideoInterrupt() {
  if (Registers.AH != 0x01) return;
  LastLines.Start = Registers.CH;
  LastLines.End = Registers.CL;
  ++LastLines.Calls;
  Screen.Shape = ShapeOf(Registers.CH, Registers.CL);
}

std::uint16_t EquipmentInterrupt() { return Equipment; }

void SetEquipmentList(std::uint16_t equipment) { Equipment = equipment; }

CursorLines LastCursorLines() { return LastLines; }
