// The process seam: starting another program and leaving it to run.
//
// Used by both programs (the client starts the updater and "Advertise.exe",
// the updater starts nothing through it today but may). The started process
// is not waited for and none of its handles are kept. Any thread.
#pragma once

#include "common/platform/text.h"

namespace kavrel {

struct ProcessStart {
  Text program;        // full path of the executable
  Text commandLine;    // the whole command line as the program receives it; may be empty
  Text workingFolder;  // empty: the caller's current folder
};

class ProcessStarter {
 public:
  virtual ~ProcessStarter() = default;
  // Starts the program with a normally shown window, inheriting no handles.
  // True when the process was created.
  virtual bool Start(const ProcessStart& start) = 0;
};

// CreateProcess on Windows; posix_spawn elsewhere, where the command line is
// split at spaces into the argument list, its first word being the
// program's own name as on Windows (the program path alone when the command
// line is empty). Never destroyed.
ProcessStarter& SystemProcessStarter();

}  // namespace kavrel
