/*
 * Checks the file helpers inside a ScopedTempFolder scratch folder: whole-file writes and reads,
 * existence tests, deletion, folder creation, a streaming FileWriter, non-overwriting moves, free
 * space and separator conversion. It also checks the file-name and relative-path rules. Each test
 * makes its own scratch folder, so the tests share no state.
 */
#include "common/platform/files.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "common/platform/testing/scoped_temp_folder.h"

namespace kavrel {
namespace {

TEST(FilesTest, WritesReadsAndDeletesWithNonAsciiNames) {
  ScopedTempFolder scratch("kavrel_files");
  const Text path = scratch.File("kavrel_files_채널.bin");
  // The six bytes hold a NUL, 0xFF and CR LF, so the round trip shows that nothing stops at a zero
  // byte or translates line ends. The length argument is needed because the literal contains a
  // NUL.
  const std::string bytes("a\0b\xFF\r\n", 6);
  ASSERT_TRUE(WriteFileBytes(path, bytes));
  EXPECT_TRUE(FileExists(path));
  EXPECT_FALSE(FolderExists(path));
  // The buffer starts as "stale", so the equality check below shows that a read replaces its
  // contents rather than appending to them.
  std::string back = "stale";
  ASSERT_TRUE(ReadFileBytes(path, back));
  EXPECT_EQ(back, bytes);
  ASSERT_TRUE(WriteFileBytes(path, std::string()));
  ASSERT_TRUE(ReadFileBytes(path, back));
  EXPECT_EQ(back, "");
  EXPECT_TRUE(DeleteFileAt(path));
  EXPECT_FALSE(FileExists(path));
  EXPECT_TRUE(DeleteFileAt(path));  // already gone
}

TEST(FilesTest, MissingFilesAndFoldersFailCleanly) {
  ScopedTempFolder scratch("kavrel_files");
  std::string bytes = "stale";
  EXPECT_FALSE(ReadFileBytes(scratch.File("no_such_file.xml"), bytes));
  // A failed read still empties the buffer, so old contents are never mistaken for file data.
  EXPECT_EQ(bytes, "");
  EXPECT_FALSE(WriteFileBytes(scratch.File("no_such_folder/x.txt"), "x"));
  const Text folder = scratch.Path();
  EXPECT_TRUE(FolderExists(folder));
  EXPECT_FALSE(FileExists(folder));
  // A folder cannot be read as a file.
  EXPECT_FALSE(ReadFileBytes(folder, bytes));
}

// Moves never overwrite; folders are made one at a time; a writer streams.
TEST(FilesTest, MovesCreatesFoldersAndStreamsWrites) {
  ScopedTempFolder scratch("kavrel_files");
  const Text folder = scratch.File("moves");
  ASSERT_TRUE(CreateFolder(folder));
  EXPECT_TRUE(CreateFolder(folder));  // exists already
  // Only the last path component is made: a path two levels below an existing folder fails.
  EXPECT_FALSE(CreateFolder(folder + u"/missing/child"));
  const Text a = folder + u"/a.bin", b = folder + u"/b.bin";

  FileWriter w;
  ASSERT_TRUE(w.Open(a));
  EXPECT_TRUE(w.Write("12", 2));
  EXPECT_TRUE(w.Write("345", 3));
  EXPECT_TRUE(w.Close());
  // Once closed, the writer refuses writes.
  EXPECT_FALSE(w.Write("x", 1));
  EXPECT_FALSE(w.Open(folder + u"/missing/c.bin"));

  ASSERT_TRUE(MoveFileTo(a, b));
  EXPECT_FALSE(FileExists(a));
  ASSERT_TRUE(WriteFileBytes(a, "new"));
  EXPECT_FALSE(MoveFileTo(a, b));  // b exists: never overwritten
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(b, bytes));
  // b still holds the streamed "12345", so the refused move left it intact.
  EXPECT_EQ(bytes, "12345");
  EXPECT_FALSE(MoveFileTo(folder + u"/none.bin", folder + u"/none2.bin"));
  EXPECT_FALSE(MoveFileTo(Text(), b));

  std::uint64_t space = 0;
  EXPECT_TRUE(AvailableDiskSpace(folder, space));
  EXPECT_GT(space, 0u);
  // An empty path still reports success; only the return value is checked here.
  EXPECT_TRUE(AvailableDiskSpace(Text(), space));
  EXPECT_EQ(WithNativeSeparators(u"a/b\\c"),
            Text(u"a") + PathSeparator() + u"b" + PathSeparator() + u"c");
}

// Names from the network, an archive or an update list: whatever could leave
// its folder, open a device or not exist on Windows is refused.
TEST(FileNameRulesTest, SafeNames) {
  // Device names (CON, AUX, PRN, CONIN$, COM0 to COM9, LPT digits) are refused in any letter case
  // and with any extension, while longer names such as CONSOLE, COM10 or nul_ pass. A trailing dot
  // or space, a control character including DEL, a separator or a colon is refused.
  const struct {
    const char16_t* name;
    bool safe;
  } cases[] = {
      {u"Kavrel.exe", true},  {u".hidden", true}, {u"a b", true},      {u"x\u00E9~1", true},
      {u"CONSOLE", true},     {u"COM10", true},   {u"LPT", true},      {u"nul_", true},
      {u"", false},           {u".", false},      {u"..", false},      {u"...", false},
      {u". .", false},        {u"x.", false},     {u"x ", false},      {u"a\\b", false},
      {u"a/b", false},        {u"c:x", false},    {u"x\u0001", false}, {u"x\u007F", false},
      {u"a*b", false},        {u"a?b", false},    {u"<a>", false},     {u"a\"b", false},
      {u"a|b", false},        {u"CON", false},    {u"con", false},     {u"Con.txt", false},
      {u"nul.tar.gz", false}, {u"AUX", false},    {u"PRN", false},     {u"CONIN$", false},
      {u"conout$", false},    {u"COM0", false},   {u"com1", false},    {u"lpt9.log", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsSafeFileName(c.name), c.safe) << TextToUtf8(c.name);
}

TEST(FileNameRulesTest, SafeRelativePaths) {
  const struct {
    const char16_t* path;
    // An empty path passes, and doubled or trailing separators are tolerated. Any ".." component,
    // a leading separator, a drive, a wildcard or an unsafe component fails.
    bool safe;
  } cases[] = {
      {u"", true},           {u"skin\\Default", true}, {u"a//b", true},       {u"a/b/", true},
      {u"..", false},        {u"a\\..\\b", false},     {u"\\abs", false},     {u"/abs", false},
      {u"a/../../b", false}, {u"c:\\x", false},        {u"skin\\CON", false}, {u"a/*/b", false},
      {u"bin\\x86?", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsSafeRelativePath(c.path), c.safe) << TextToUtf8(c.path);
}

}  // namespace
}  // namespace kavrel
