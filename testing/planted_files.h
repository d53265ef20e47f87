// Test support: files that another user of a shared directory could leave
// beside the panel's files, to show that the programs never act on them.
#pragma once

#include <string>

// Makes ".TARGET.journal" for `target` (a bare name in the current
// directory) that holds `bytes` as the old contents, with the right device,
// inode, owner and checksum: anyone who may read a file can forge one, so
// only who owns the journal tells it from one of a real save. With
// `recordedAs` (another bare name) the journal says it is of that file.
void ForgeJournal(const std::string& target, const std::string& bytes, const std::string& recordedAs = "");

// Writes the bytes of `path` anew as the ordinary user (testing/ordinary_user.h),
// in a child that becomes that user, as another member of the directory would.
void PlantAsOrdinaryUser(const std::string& path);
