// The folders along a file path, made by the plan and the download client.
#pragma once

#include "common/platform/text.h"

namespace kavrel {

// Creates every folder along a file path: for each separator ('\' or '/'),
// the folder named by the text before it, ignoring failures (an existing
// folder, or a drive name such as "C:", simply fails). The last component is
// never created, so the call prepares the folders for a file.
void CreatePathFolders(const Text& path);

}  // namespace kavrel
