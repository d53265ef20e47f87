// The command line of vornval: with no arguments, or a values file's name,
// the editor on the screen; --export and --import, which move values
// between a values file and a sheet without the screen; --help and
// --version as GNU programs give them.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// Carries out the command line; returns the exit status. For the editor it
// takes over the terminal.
int RunCommandLine(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err);
