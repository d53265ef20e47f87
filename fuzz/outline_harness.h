// The outline fuzz target's check, shared with its replay test: any bytes as
// an outline. One that reads without errors must give a weights file that
// the programs' reader reads back to the same tree, and whose outline (as
// `vornwgt show` prints it) builds the same bytes again.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fuzz/reader_harness.h"

InputResult ReadOutlineInput(const std::uint8_t* data, std::size_t size);

// ReadWeightsInput, and `vornwgt show` on the same bytes: it must accept
// exactly the files the programs' reader accepts, and building the outline
// it prints must give the same bytes from offset 44 on.
InputResult ReadWeightsInputAndShow(const std::uint8_t* data, std::size_t size);
