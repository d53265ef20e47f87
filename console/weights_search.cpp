/*
 * Picks the weights file a program starts with; the old name is cleared first, so a failed search
 * leaves it empty.
 */
#include "console/weights_search.h"

#include "console/keys.h"
#include "console/status_line.h"
#include "platform/directory.h"

void FindWeightsFile(Workspace& workspace) {
  workspace.WeightsFileName.clear();
  DirectorySearch search;
  Text name;
  if (!FindFirst(search, "*.WGT", name)) {
    ShowPressAnyKey("No .WGT file found.");
    SetQuitKey();
    return;
  }
  workspace.WeightsFileName = name;
  LoadWeightsFile(workspace);
}
