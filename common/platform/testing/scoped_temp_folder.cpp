/*
 * Gives each test its own fresh scratch folder. The constructor builds a name under the test
 * framework's temporary folder from the tag, the running test's name, the process number, a clock
 * tick and a counter. It keeps trying new names until nothing by that name exists, then creates
 * the folder and keeps its path with a final separator. File joins relative paths onto that path,
 * and the destructor deletes the whole tree.
 */
#include "common/platform/testing/scoped_temp_folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>

#include "common/platform/files.h"

namespace kavrel {

namespace {

// Drawn once per process: two processes that start in the same clock tick
// still take different names.
unsigned ProcessNumber() {
  static const unsigned number = std::random_device()();
  return number;
}

std::string CurrentTestName() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // Outside a running test, for example an object built before any test starts, there is no test
  // info, so the name falls back to "suite".
  if (!info) return "suite";
  std::string name = info->name();
  // Parameterised tests are named "Case/0": keep the name one folder deep.
  for (char& c : name)
    if (c == '/' || c == '\\') c = '_';
  return name;
}

}  // namespace

ScopedTempFolder::ScopedTempFolder(const std::string& tag) {
  static std::atomic<unsigned> counter{0};
  const Text base = WithNativeSeparators(Utf8ToText(::testing::TempDir()));
  const Text separator(1, PathSeparator());
  // Each pass takes counter++, so a retry always tries a new name, even within one clock tick, and
  // the loop ends at the first free name.
  for (;;) {
    const auto tick = std::chrono::steady_clock::now().time_since_epoch().count();
    const Text candidate =
        base + (base.empty() || base.back() == PathSeparator() ? Text() : separator) +
        Utf8ToText(tag + "_" + CurrentTestName() + "_" + std::to_string(ProcessNumber()) + "_" +
                   std::to_string(tick) + "_" + std::to_string(counter++));
    if (FolderExists(candidate) || FileExists(candidate)) continue;
    // EXPECT rather than ASSERT, so a failed creation is reported but path_ is still set and the
    // destructor still runs.
    EXPECT_TRUE(CreateFolder(candidate)) << "scratch folder " << TextToUtf8(candidate);
    path_ = candidate + separator;
    return;
  }
}

// path_ always ends in the separator added by the constructor; it is dropped so that the folder
// itself is named.
ScopedTempFolder::~ScopedTempFolder() { DeleteFolderTree(path_.substr(0, path_.size() - 1)); }

Text ScopedTempFolder::File(const std::string& relative) const {
  return File(Utf8ToText(relative));
}

Text ScopedTempFolder::File(const Text& relative) const {
  return path_ + WithNativeSeparators(relative);
}

std::string ScopedTempFolder::Utf8Path() const { return TextToUtf8(path_); }

}  // namespace kavrel
