// vornweb's command line: invite, list, revoke and serve, each run in the
// current directory, the decision's.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// Runs the command that `arguments` (without the program's name) give and
// answers the exit status: 0 when it did what it was asked, 1 when it
// refused (with the reason on `err`), 2 for a command line it cannot read.
int RunWebCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err);
