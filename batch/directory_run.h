// What every batch run of vorncalc does around its work: enter the
// directory, load its weights file, write the output.
#pragma once

#include <cstdio>
#include <string>

#include "model/feature_tree.h"

// Runs `work` with `directory` as the current directory and comes back to
// the directory it started in; a directory that cannot be entered gives its
// message and 1.
int InDirectory(const std::string& directory, std::FILE* err, int (*work)(void*), void* context);

// Undoes the interrupted saves of the current directory (a line on `err`
// for each file restored, or that could not be), loads its first weights
// file and prepares the scoring; false, with the message "No .WGT file
// found.", when there is none.
bool LoadDirectoryWeights(std::FILE* err);

// The same for a run that only scores: the scoring is prepared from the
// features' shapes, and no tree is built (TreeRoot stays null).
bool LoadDirectoryPlan(std::FILE* err);

// The same for a run that names features but needs no tree: the shapes into
// `shapes` and, where given, the names into `names`.
bool LoadDirectoryFeatures(std::FILE* err, FeatureShapes& shapes, FeatureNames* names);

// Writes the whole text to `out`; 1 with a message when it cannot.
int WriteOutput(const std::string& text, std::FILE* out, std::FILE* err);
