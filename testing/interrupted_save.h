// Test support: what a save in place leaves when its process is killed
// halfway: the journal beside the file, part of the file written over, and
// the journal's lock gone with the process.
#pragma once

#include <string>

// Tears `name` so: `bytes` written over it at `offset`. False when the
// journal could not be made.
bool LeaveInterruptedSave(const std::string& name, long offset, const std::string& bytes);
