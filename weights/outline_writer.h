// The YAML text of an outline, for `vornwgt show`: what `vornwgt build`
// turns back into the same bytes. Trees of up to FlatFormFromLevel - 1
// levels are written nested; deeper ones flat, every feature with its level.
#pragma once

#include <string>

#include "weights/outline.h"

constexpr std::int32_t FlatFormFromLevel = 201;

std::string OutlineYaml(const Outline& outline);

// A text as a YAML scalar: plain when that reads back the same, otherwise
// double-quoted with \" \\ and \0 escaped. `bytes` are code page 437.
std::string YamlScalar(const std::string& bytes);
