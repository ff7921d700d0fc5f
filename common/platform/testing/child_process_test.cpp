#include "common/platform/testing/child_process.h"

#include <gtest/gtest.h>

#include <thread>

#include "common/platform/files.h"
#include "common/platform/program_folder.h"
#include "common/platform/testing/scoped_temp_folder.h"

namespace kavrel {
namespace {

using std::chrono::milliseconds;

ChildStart Probe(const std::string& mode, std::vector<Text> arguments = {},
                 ChildOutput output = ChildOutput::kCapture) {
  ChildStart start;
  start.program =
      ProgramFolder() + u"kavrel_child_probe" + (PathSeparator() == u'\\' ? u".exe" : u"");
  start.arguments = std::move(arguments);
  start.arguments.insert(start.arguments.begin(), Utf8ToText(mode));
  start.output = output;
  return start;
}

// The size of `file` once it has stopped growing for a while; -1 when it
// still grows after two seconds.
long SettledSize(const Text& file) {
  std::string before, after;
  ReadFileBytes(file, before);
  for (int i = 0; i < 20; ++i) {
    std::this_thread::sleep_for(milliseconds(150));
    after.clear();
    ReadFileBytes(file, after);
    if (after.size() == before.size()) return static_cast<long>(after.size());
    before.swap(after);
  }
  return -1;
}

// Waits until the ticking probe has written to `file`.
bool Ticked(const Text& file) {
  for (int i = 0; i < 250 && !FileExists(file); ++i) std::this_thread::sleep_for(milliseconds(20));
  return FileExists(file);
}

// Every argument reaches the child as it was given: on Windows the command
// line is quoted so that the C runtime splits it back into the same list.
TEST(ChildProcessTest, ArgumentsArriveAsGiven) {
  const std::vector<Text> arguments = {u"plain",        u"two words", u"",          u"say \"hi\"",
                                       u"\"",           u"end\\",     u"a\\\\b",    u"c:\\x y\\",
                                       u"\\\"lead",     u"\\\\\"",    u"tab\there", u"--flag=1 2",
                                       u"한국어 텍스트"};
  ChildProcess child;
  ASSERT_TRUE(child.Start(Probe("args", arguments))) << child.Error();
  ASSERT_TRUE(child.Wait(milliseconds(30000)));
  EXPECT_EQ(child.ExitCode(), 0);
  std::string expected;
  for (const Text& a : arguments) expected += TextToUtf8(a) + "\n";
  EXPECT_EQ(child.Out(), expected);
  EXPECT_EQ(child.Err(), "done\n");
  EXPECT_FALSE(child.Running());
}

TEST(ChildProcessTest, ExitCodes) {
  for (int code : {0, 1, 3, 42, 255}) {
    EXPECT_EQ(
        RunChildToEnd(Probe("exit", {Utf8ToText(std::to_string(code))}, ChildOutput::kDiscard),
                      milliseconds(30000)),
        code);
  }
}

TEST(ChildProcessTest, AProgramThatCannotStart) {
  ChildStart start = Probe("args");
  start.program = ScopedTempFolder().File("missing_program");
  ChildProcess child;
  EXPECT_FALSE(child.Start(start));
  EXPECT_NE(child.Error().find("missing_program"), std::string::npos) << child.Error();
  EXPECT_FALSE(child.Running());
  EXPECT_FALSE(child.Wait(milliseconds(0)));
  EXPECT_EQ(child.RunToEnd(milliseconds(10)), -1);
  EXPECT_EQ(RunChildToEnd(start, milliseconds(10)), -1);
}

TEST(ChildProcessTest, RunsInTheWorkingFolderGiven) {
  ScopedTempFolder folder;
  ASSERT_TRUE(WriteFileBytes(folder.File("marker.txt"), "here"));
  ChildStart start = Probe("read", {u"marker.txt"});
  start.workingFolder = folder.Path();
  ChildProcess child;
  ASSERT_TRUE(child.Start(start)) << child.Error();
  EXPECT_EQ(child.RunToEnd(milliseconds(30000)), 0);
  EXPECT_EQ(child.Out(), "here");
}

// A child that outlives its time limit is killed, and is really gone: the
// file it writes to stops growing.
TEST(ChildProcessTest, TheTimeLimitKills) {
  ScopedTempFolder folder;
  const Text ticks = folder.File("ticks");
  ChildProcess child;
  ASSERT_TRUE(child.Start(Probe("tick", {ticks}, ChildOutput::kDiscard))) << child.Error();
  ASSERT_TRUE(Ticked(ticks));
  EXPECT_TRUE(child.Running());
  EXPECT_FALSE(child.Wait(milliseconds(50)));
  EXPECT_EQ(child.ExitCode(), -1);

  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(child.RunToEnd(milliseconds(200)), kKilledExitCode);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  EXPECT_FALSE(child.Running());
  EXPECT_EQ(child.ExitCode(), kKilledExitCode);
  EXPECT_GE(SettledSize(ticks), 1);
}

// Leaving the scope (as a failed assertion does) kills a child still running.
TEST(ChildProcessTest, DestructionKillsTheChild) {
  ScopedTempFolder folder;
  const Text ticks = folder.File("ticks");
  {
    ChildProcess child;
    ASSERT_TRUE(child.Start(Probe("tick", {ticks}, ChildOutput::kDiscard))) << child.Error();
    ASSERT_TRUE(Ticked(ticks));
  }
  EXPECT_GE(SettledSize(ticks), 1);
}

// A file of this build, named as the build machine's programs name it (the
// Linux path under Wine), leads back to the same file.
TEST(ChildProcessTest, BuildMachinePathsLeadBackToTheFile) {
  ScopedTempFolder folder;
  ASSERT_TRUE(WriteFileBytes(folder.File("here.txt"), "here"));
  const std::string outside = BuildMachinePath(folder.File("here.txt"));
  ASSERT_FALSE(outside.empty());
  EXPECT_EQ(outside.front(), '/') << outside;
  std::string bytes;
  EXPECT_TRUE(ReadFileBytes(HostPath(outside), bytes)) << outside;
  EXPECT_EQ(bytes, "here");
}

}  // namespace
}  // namespace kavrel
