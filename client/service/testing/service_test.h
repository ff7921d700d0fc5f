// The fixture of the service client's tests: the fixture language file as
// the program's, a fresh settings file per test in a scratch folder of its
// own, and a fake HTTP platform. Test support: only tests link it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/foundation/settings_file.h"
#include "common/platform/testing/fake_http.h"
#include "common/platform/testing/scoped_temp_folder.h"
#include "common/platform/text.h"

namespace kavrel {

class ServiceTest : public ::testing::Test {
 protected:
  ServiceTest();
  ~ServiceTest() override;

  // A settings file of its own for each test.
  SettingsFile& settings() { return *settings_; }
  // The text of `key` in the fixture language file.
  static Text Lookup(const char16_t* key);

  FakeHttp http;

 private:
  ScopedTempFolder folder_{"kavrel_service"};
  std::unique_ptr<SettingsFile> settings_;
};

}  // namespace kavrel
