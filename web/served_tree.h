// The weights file that the server serves, loaded into the outline of the
// pages (web/page_model.h), and loaded anew when the file changes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_paths.h"
#include "platform/text_type.h"
#include "web/page_model.h"

// The tree of the weights file as the pages show it, its texts in code
// page 437 as the file holds them; shared by every page until the weights
// file changes.
struct ServedOutline {
  std::vector<Text> Options;
  std::vector<PageFeature> Features;  // in pre-order
  std::int32_t LeafCount = 0;
  std::string WeightsFile;  // its name in UTF-8, for messages
  std::string Version;      // changes whenever the weights file does
};

// The cells of a values file of this tree: leaves x options.
inline std::size_t CellCount(const ServedOutline& outline) {
  return static_cast<std::size_t>(outline.LeafCount) * outline.Options.size();
}

// Reads the weights file `name` into an outline. The file is read once in
// a child process first: a file the model's reader cannot take ends that
// child and not the server, and comes back as false with `error` in words.
// The same open file is then read here, so what was checked is what is
// loaded. Only one load runs at a time.
bool LoadOutline(const std::string& name, std::shared_ptr<const ServedOutline>& outline, FileIdentity& identity,
                 std::string& error);

// The first weights file (*.WGT) of the current directory; false when
// there is none.
bool FirstWeightsFile(std::string& name);
