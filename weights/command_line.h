// The command line of vornwgt:
//
//   vornwgt build OUTLINE.yaml [-o NAME.WGT] [--force] [--no-migrate] [--strict]
//   vornwgt show NAME.WGT
//   vornwgt migrate OLD.WGT NEW.WGT|OUTLINE.yaml FILE.VAL...
//   vornwgt new
//   vornwgt --help | --version
#pragma once

#include <cstdio>
#include <string>
#include <vector>

enum class WeightsCommandKind { Build, Show, Migrate, New, Help, Version, Usage };

struct WeightsCommand {
  WeightsCommandKind Kind = WeightsCommandKind::Usage;
  std::string Input;    // the outline (build), the weights file (show), the old one (migrate)
  std::string Output;   // build: empty for the default name
  bool Force = false;
  bool NoMigrate = false;  // build: values files beside the file it replaces stay as they are
  bool Strict = false;
  std::string NewTree;                   // migrate: a weights file or an outline
  std::vector<std::string> ValuesFiles;  // migrate
  std::string Problem;  // Usage: what was wrong
};

WeightsCommand ParseWeightsCommandLine(const std::vector<std::string>& arguments);

// The outline's base name in capitals with ".WGT": "plans/decision.yaml"
// gives "DECISION.WGT", written in the current directory.
std::string DefaultWeightsFileName(const std::string& outline);

// Carries out the command, writing to `out` and `err`; returns the exit
// status: 0 done, 1 an error (nothing written), 2 a wrong command line.
int RunWeightsCommand(const WeightsCommand& command, std::FILE* out, std::FILE* err);
