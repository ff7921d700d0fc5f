// A fresh, empty scratch folder of a test's own under the test framework's
// temporary folder, deleted with everything in it when the object goes.
//
// The name joins a tag, the running test's name and a number drawn for this
// process, so tests running side by side (other processes, other builds)
// never share a folder and nothing left by an earlier run is seen. Test
// support: only tests link it. One object belongs to one thread.
#pragma once

#include <string>

#include "common/platform/text.h"

namespace kavrel {

class ScopedTempFolder {
 public:
  // `tag` starts the folder's name (ASCII), e.g. "kavrel_plan".
  explicit ScopedTempFolder(const std::string& tag = "kavrel");
  ~ScopedTempFolder();
  ScopedTempFolder(const ScopedTempFolder&) = delete;
  ScopedTempFolder& operator=(const ScopedTempFolder&) = delete;

  // The folder, with its final separator, as the files seam takes it.
  const Text& Path() const { return path_; }
  // `relative` (either separator, UTF-8) inside the folder, with native separators.
  Text File(const std::string& relative) const;
  Text File(const Text& relative) const;
  // The folder as UTF-8, with its final separator.
  std::string Utf8Path() const;

 private:
  Text path_;
};

}  // namespace kavrel
