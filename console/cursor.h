// The three cursor shapes, set through the video BIOS.
#pragma once

#include <cstdint>

void SetCursorShape(std::uint8_t startLine, std::uint8_t endLine);
void HideCursor();
void SetNormalCursor();
void SetBlockCursor();
bool IsMonochrome();
