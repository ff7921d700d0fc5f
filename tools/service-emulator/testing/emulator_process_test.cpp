// The harness starts the emulator program, drives it over its control paths
// and stops it: natively and, from a Windows test, under Wine.
#include "tools/service-emulator/testing/emulator_process.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "common/platform/http_session.h"

namespace kavrel::emulator {
namespace {

using nlohmann::json;

// Port 0 for each server makes the emulator pick free ports; the test then checks that they come
// back nonzero and distinct.
constexpr char kThreeServers[] =
    R"({"servers":[{"name":"a","port":0},{"name":"b","port":0},{"name":"c","port":0}]})";

// A one-second connect timeout with a single retry makes a request to a stopped or downed server
// fail quickly instead of stalling the test.
HttpResult GetTime(const EmulatorProcess& emulator, std::size_t server) {
  HttpSessionOptions options;
  options.connectTimeoutMs = 1000;
  options.connectRetries = 1;
  return RealHttpPlatform().Open(options)->Get(emulator.Base(server) + u"/getTime");
}

// One run: servers on free ports, the settings that point at them, a request
// logged, a fault and a server taken down and brought back, then shut down.
TEST(EmulatorProcess, StartsDrivesAndStopsTheProgram) {
  EmulatorProcess emulator;
  std::string error;
  ASSERT_TRUE(emulator.Start(kThreeServers, &error)) << error;
  ASSERT_EQ(emulator.Servers().size(), 3u);
  EXPECT_EQ(emulator.Servers()[1].name, "b");
  EXPECT_NE(emulator.Servers()[0].port, 0);
  EXPECT_NE(emulator.Servers()[0].port, emulator.Servers()[2].port);
  std::vector<std::string> keys;
  for (const auto& [key, value] : emulator.ClientSettings()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"BIServer", "ServerUrl", "UerSetMeal"}));

  HttpResult time = GetTime(emulator, 0);
  ASSERT_TRUE(time.ok) << time.failure;
  EXPECT_EQ(time.statusCode, 200);
  EXPECT_FALSE(time.body.empty());
  // The /getTime body must be a nonempty run of decimal digits and nothing else.
  EXPECT_EQ(time.body.find_first_not_of("0123456789"), std::string::npos) << time.body;

  std::vector<std::string> log = emulator.Log();
  // There is exactly one entry because this is the only request sent so far; Log(1) starts just
  // past it, so it is empty.
  ASSERT_EQ(log.size(), 1u);
  json entry = json::parse(log[0]);
  EXPECT_EQ(entry["path"], "/getTime");
  EXPECT_EQ(entry["server"], "a");
  EXPECT_TRUE(emulator.Log(1).empty());

  ASSERT_TRUE(emulator.SetFault("a", "getTime", "error"));
  // The fault is set only on server a, so server b keeps answering 200.
  EXPECT_EQ(GetTime(emulator, 0).statusCode, 500);
  EXPECT_EQ(GetTime(emulator, 1).statusCode, 200) << "faults are per server";
  ASSERT_TRUE(emulator.ClearFaults());
  EXPECT_EQ(GetTime(emulator, 0).statusCode, 200);
  // An unknown server name and an unknown fault mode are both refused.
  EXPECT_FALSE(emulator.SetFault("nobody", "getTime", "error"));
  EXPECT_FALSE(emulator.SetFault("a", "getTime", "explode"));

  ASSERT_TRUE(emulator.SetDown("a", true));
  EXPECT_FALSE(GetTime(emulator, 0).ok);
  // Server a is down at this point, so this request has to reach the emulator through the control
  // port.
  ASSERT_TRUE(emulator.SetDown("a", false)) << "controlled through another server";
  EXPECT_TRUE(GetTime(emulator, 0).ok);

  ASSERT_TRUE(emulator.ClearLog());
  EXPECT_TRUE(emulator.Log().empty());

  // The address is read before Stop, because Stop empties Servers().
  const Text base = emulator.Base(0);
  emulator.Stop();
  EXPECT_TRUE(emulator.Servers().empty());
  HttpSessionOptions options;
  options.connectTimeoutMs = 1000;
  options.connectRetries = 1;
  EXPECT_FALSE(RealHttpPlatform().Open(options)->Get(base + u"/getTime").ok)
      << "the program has stopped serving";
}

TEST(EmulatorProcess, ABrokenScenarioFailsTheStartWithAReason) {
  EmulatorProcess emulator;
  std::string error;
  // Malformed scenario text makes Start fail with a reason that says the program did not start,
  // and it leaves no servers to control.
  EXPECT_FALSE(emulator.Start("{ not json", &error));
  EXPECT_NE(error.find("did not start"), std::string::npos) << error;
  EXPECT_TRUE(emulator.Servers().empty());
  EXPECT_FALSE(emulator.ClearLog()) << "nothing to control";
}

}  // namespace
}  // namespace kavrel::emulator
