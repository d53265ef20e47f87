// Stand-ins for the two PC BIOS services the cursor code uses: interrupt 10h
// service 01h (set cursor type) and interrupt 11h (equipment list).
#pragma once

#include <cstdint>

// The program-wide register block that every BIOS call takes its values from.
struct BiosRegisters {
  std::uint8_t AH, AL;
  std::uint8_t BH, BL;
  std::uint8_t CH, CL;
  std::uint8_t DH, DL;
};

extern BiosRegisters Registers;

// Equipment-list words for the two kinds of adapter: bits 4 and 5 give the
// initial video mode, both set for a monochrome adapter.
constexpr std::uint16_t ColourEquipment = 0x0020;
constexpr std::uint16_t MonochromeEquipment = 0x0030;

void ResetBios();  // zero registers, colour adapter, no cursor call recorded

// Interrupt 10h. Service 01h (AH = 1) sets the cursor's scan lines from CH
// (start) and CL (end); the shape the screen in memory shows follows from
// them. Other services are ignored.
void VideoInterrupt();

// Interrupt 11h: the equipment list, returned in AX as the BIOS does.
std::uint16_t EquipmentInterrupt();

// Chooses what interrupt 11h reports (a test sets monochrome or colour).
void SetEquipmentList(std::uint16_t equipment);

// The scan lines of the last cursor-type call, for tests.
struct CursorLines {
  std::uint8_t Start, End;
  int Calls;
};
CursorLines LastCursorLines();
