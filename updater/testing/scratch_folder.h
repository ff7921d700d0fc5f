// A fresh folder of the running test's own, under the test framework's
// temporary folder: `prefix`, the test's name and a clock reading, so that
// tests running side by side never share one. Answered with its final
// separator; the folder is created.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "common/platform/files.h"
#include "common/platform/text.h"
#include "updater/path_folders.h"

namespace kavrel {

inline Text ScratchFolderForTest(const std::string& prefix) {
  const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  const Text folder = WithNativeSeparators(
      Utf8ToText(std::string(::testing::TempDir()) + prefix + name + "_" +
                 std::to_string(std::chrono::steady_clock::now().time_since_epoch().count())) +
      u"/");
  CreatePathFolders(folder);
  return folder;
}

}  // namespace kavrel
