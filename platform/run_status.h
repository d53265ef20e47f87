// What a failed operation of the library reports instead of ending the
// process: the run-time error code and the place the report names
// ("LoadValuesFile in A.VAL"). Code 0 is success. The programs turn a
// failure into the run-time error report (platform/run_error.h); a server
// answers the one request.
#pragma once

#include "platform/text_type.h"

struct RunStatus {
  int Code = 0;
  Text Place;
};

inline bool Failed(const RunStatus& status) { return status.Code != 0; }

// Codes of the report besides the operating system's own.
constexpr int ReadFaultCode = 100;     // a read found fewer bytes than it asked for
constexpr int WriteFaultCode = 101;    // a write could not write all its bytes
constexpr int RangeFaultCode = 201;    // a count in a file lies outside what the format holds
constexpr int MemoryFaultCode = 203;   // memory exhausted
