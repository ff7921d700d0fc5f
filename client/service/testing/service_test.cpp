/*
 * Each test runs with the program folder set to the service test data and a settings file in its
 * own scratch folder; teardown undoes both.
 */
#include "client/service/testing/service_test.h"

#include "common/platform/program_folder.h"
#include "common/text/text_table.h"

namespace kavrel {

ServiceTest::ServiceTest() {
  SetProgramFolder(AsciiToText(KAVREL_SOURCE_DIR "/client/service/testdata/"));
  settings_ = std::make_unique<SettingsFile>(folder_.File("config.ini"));
}

ServiceTest::~ServiceTest() {
  settings_.reset();
  SetProgramFolder(Text());
}

Text ServiceTest::Lookup(const char16_t* key) { return TextTable::Instance().Lookup(key); }

}  // namespace kavrel
