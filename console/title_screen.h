// The title screen both programs start with.
#pragma once

void ShowTitleScreen();
