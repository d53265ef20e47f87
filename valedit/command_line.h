// The command line of vornval: with no arguments the editor on the screen;
// --help and --version as GNU programs give them.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// Carries out the command line; returns the exit status. With no arguments
// it takes over the terminal and runs the editor.
int RunCommandLine(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err);
