/*
 * Creates each folder along a file path, outermost first, ignoring whether each creation succeeds.
 */
#include "updater/path_folders.h"

#include "common/platform/files.h"

namespace kavrel {
namespace {

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

}  // namespace

void CreatePathFolders(const Text& path) {
  for (size_t i = 0; i < path.size(); ++i) {
    // The i > 0 test skips a leading separator, whose prefix would be an empty name.
    if (IsSeparator(path[i]) && i > 0) CreateFolder(path.substr(0, i));
  }
}

}  // namespace kavrel
