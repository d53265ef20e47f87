// The commented outline that `vornwgt new` prints, to start a decision from.
#pragma once

extern const char* const ExampleOutline;
