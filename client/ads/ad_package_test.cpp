#include "client/ads/ad_package.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "client/ads/testing/test_zip.h"
#include "common/platform/files.h"
#include "common/platform/testing/scoped_temp_folder.h"

namespace kavrel {
namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& path) {
  std::string bytes;
  ReadFileBytes(Utf8ToText(path.u8string()), bytes);
  return bytes;
}

struct StatResult {
  bool ok = false;
  long long modified = 0;
  bool writable = false;
};

StatResult StatOf(const fs::path& path) {
  struct stat st;
  StatResult r;
  if (stat(path.string().c_str(), &st) != 0) return r;
  r.ok = true;
  r.modified = static_cast<long long>(st.st_mtime);
  r.writable = (st.st_mode & S_IWUSR) != 0;
  return r;
}

class ExtractPackageTest : public ::testing::Test {
 protected:
  // First: it outlives everything that may hold its files.
  ScopedTempFolder folder_{"kavrel_ads"};

  void SetUp() override {
    root_ = fs::path(folder_.Path()).parent_path();
    zip_ = (root_ / "package.zip").string();
  }

  Text Target() const { return Utf8ToText((root_ / "out").u8string()); }

  // Every file below the root but the archive, relative to the root, with '/'.
  std::set<std::string> FilesBelowRoot() const {
    std::set<std::string> files;
    std::error_code ec;
    fs::recursive_directory_iterator it(root_, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
      if (!it->is_regular_file() || it->path() == fs::path(zip_)) continue;
      files.insert(fs::relative(it->path(), root_).generic_u8string());
    }
    if (ec)
      files.insert("<cannot list after " + (it != end ? it->path().u8string() : "") + ": " +
                   ec.message() + ">");
    return files;
  }

  fs::path root_;
  std::string zip_;
};

// Names that try to leave the target folder land inside it, at the path the
// name keeps after its drive, leading separators and parent steps go.
TEST_F(ExtractPackageTest, EveryEntryLandsInsideTheTargetFolder) {
  const struct {
    std::string name;
    std::string expected;  // below root; "out/" is the target
  } kCases[] = {
      {"index.html", "out/index.html"},
      {"../up.txt", "out/up.txt"},
      {"..\\..\\back.txt", "out/back.txt"},
      {"sub/../../../mixed\\..//x.txt", "out/x.txt"},
      {"a\\b/../c/d.txt", "out/c/d.txt"},
      {"C:\\Windows\\drive.txt", "out/Windows/drive.txt"},
      {"d:relative.txt", "out/relative.txt"},
      {"/etc/absolute.txt", "out/etc/absolute.txt"},
      {"\\\\server\\share\\unc.txt", "out/server/share/unc.txt"},
      {"./dot/./x2.txt", "out/dot/x2.txt"},
      {"sp/.. /climb.txt", "out/climb.txt"},
      {"odd:na*me?.txt", "out/odd_na_me_.txt"},
      {"nul.txt", "out/_nul.txt"},
      {"\xEC\xB1\x84\xEB\x84\x90/kr.txt", "out/\xEC\xB1\x84\xEB\x84\x90/kr.txt"},
      {"bad\xFF\xFE.txt", "out/bad\xEF\xBF\xBD\xEF\xBF\xBD.txt"},
  };
  std::vector<ZipEntry> entries;
  for (const auto& c : kCases) {
    ZipEntry e;
    e.name = c.name;
    e.data = "content of " + c.name;
    entries.push_back(e);
  }
  ASSERT_NO_FATAL_FAILURE(WriteZip(zip_, entries));

  const ExtractResult result = ExtractPackage(Utf8ToText(zip_), Target());
  EXPECT_TRUE(result.opened);
  EXPECT_EQ(result.skipped, 0);
  EXPECT_EQ(result.extracted, static_cast<int>(std::size(kCases)));

  std::set<std::string> expected;
  for (const auto& c : kCases) {
    expected.insert(c.expected);
    EXPECT_EQ(Slurp(root_ / fs::u8path(c.expected)), "content of " + c.name) << c.name;
  }
  // Where the climbing names would have gone.
  for (const char* outside : {"up.txt", "back.txt", "x.txt", "climb.txt"})
    EXPECT_FALSE(fs::exists(root_ / outside)) << outside;
  // The whole tree, where this runtime's directory iterator can walk it
  // (mingw's fails on some of the names above under Wine).
  const std::set<std::string> files = FilesBelowRoot();
  if (files.size() == 1 && files.begin()->rfind("<cannot list", 0) == 0) {
    std::cout << "not listed: " << *files.begin() << "\n";
  } else {
    EXPECT_EQ(files, expected);
  }
}

// A name longer than the limit is cut to it. The cut path may still be too
// long for the platform (Windows counts the target folder in): the entry is
// then skipped, never written anywhere else.
TEST_F(ExtractPackageTest, LongNamesAreCut) {
  ZipEntry e;
  for (int i = 0; i < 30; ++i) e.name += "abcdefgh/";
  e.name += "end.txt";  // cut to 28 folders and a file "abcdefgh"
  e.data = "deep";
  ASSERT_NO_FATAL_FAILURE(WriteZip(zip_, {e}));
  const ExtractResult result = ExtractPackage(Utf8ToText(zip_), Target());
  EXPECT_EQ(result.extracted + result.skipped, 1);
  if (PathSeparator() == u'/') {
    EXPECT_EQ(result.extracted, 1);  // no path limit here
  }
  const Text cut = Target() + PathSeparator() +
                   WithNativeSeparators(Utf8ToText(e.name.substr(0, kMaxPackageEntryName)));
  if (result.extracted == 1) {
    std::string bytes;
    EXPECT_TRUE(ReadFileBytes(cut, bytes));
    EXPECT_EQ(bytes, "deep");
  }
  EXPECT_FALSE(FileExists(Target() + PathSeparator() + WithNativeSeparators(Utf8ToText(e.name))));
}

TEST(SafeEntryPathTest, NamesThatLeaveNothingToWrite) {
  for (const char16_t* name :
       {u"", u"/", u"\\\\", u"C:", u"C:\\", u"..", u"a/..", u"./.", u"...", u" . "})
    EXPECT_EQ(SafeEntryPath(name), Text()) << TextToUtf8(name);
}

// Directory entries make folders (also empty ones); files keep the read-only
// attribute and their times: the extended time stamp of the local header
// (or, without one, of the central directory) wins over the archive's date.
TEST_F(ExtractPackageTest, FoldersAttributesAndTimes) {
  const std::int32_t stamped = 1600000000;  // 2020-09-13 12:26:40 UTC
  std::vector<ZipEntry> entries(6);
  entries[0].name = "empty/";
  entries[1].name = "tree\\";
  entries[1].externalAttributes = 0x10;
  entries[2].name = "css/site.css";
  entries[2].data = "body{}";
  entries[3].name = "readonly.txt";
  entries[3].data = "fixed";
  entries[3].externalAttributes = 0x01 | 0x20;
  entries[4].name = "local-stamp.txt";
  entries[4].data = "l";
  entries[4].localExtra = TimeStampField({stamped, stamped + 10, stamped + 20});
  entries[4].centralExtra = TimeStampField({stamped - 1000});
  entries[5].name = "central-stamp.txt";
  entries[5].data = "c";
  entries[5].centralExtra = TimeStampField({stamped + 60});
  ASSERT_NO_FATAL_FAILURE(WriteZip(zip_, entries));

  const ExtractResult result = ExtractPackage(Utf8ToText(zip_), Target());
  EXPECT_EQ(result.extracted, 6);
  EXPECT_EQ(result.skipped, 0);
  const fs::path out = root_ / "out";
  EXPECT_TRUE(fs::is_directory(out / "empty"));
  EXPECT_TRUE(fs::is_directory(out / "tree"));
  EXPECT_EQ(Slurp(out / "css" / "site.css"), "body{}");

  StatResult ro = StatOf(out / "readonly.txt");
  ASSERT_TRUE(ro.ok);
  EXPECT_FALSE(ro.writable);
  EXPECT_TRUE(StatOf(out / "css" / "site.css").writable);

  std::tm local{};
  local.tm_year = 2020 - 1900;
  local.tm_mon = 4;
  local.tm_mday = 6;
  local.tm_hour = 7;
  local.tm_min = 8;
  local.tm_sec = 10;
  local.tm_isdst = -1;
  EXPECT_EQ(StatOf(out / "css" / "site.css").modified, static_cast<long long>(std::mktime(&local)));
  EXPECT_EQ(StatOf(out / "local-stamp.txt").modified, stamped);
  EXPECT_EQ(StatOf(out / "central-stamp.txt").modified, stamped + 60);
}

// A newer package replaces the files of the older one, read-only ones too.
TEST_F(ExtractPackageTest, ReplacesFilesOfAnEarlierExtraction) {
  ZipEntry e;
  e.name = "index.html";
  e.data = "old";
  e.externalAttributes = 0x01;
  ASSERT_NO_FATAL_FAILURE(WriteZip(zip_, {e}));
  ASSERT_EQ(ExtractPackage(Utf8ToText(zip_), Target()).extracted, 1);
  e.data = "new";
  ASSERT_NO_FATAL_FAILURE(WriteZip(zip_, {e}));
  EXPECT_EQ(ExtractPackage(Utf8ToText(zip_), Target()).extracted, 1);
  EXPECT_EQ(Slurp(root_ / "out" / "index.html"), "new");
}

// Unix permissions travel with entries made on Unix (natively only: Windows
// has nothing but the read-only bit).
TEST_F(ExtractPackageTest, UnixPermissionsOfUnixEntries) {
  if (PathSeparator() != u'/') GTEST_SKIP() << "no Unix permissions on this platform";
  ZipEntry e;
  e.name = "private.txt";
  e.data = "p";
  e.madeBy = 3 << 8;
  e.externalAttributes = 0100600u << 16;
  ASSERT_NO_FATAL_FAILURE(WriteZip(zip_, {e}));
  ASSERT_EQ(ExtractPackage(Utf8ToText(zip_), Target()).extracted, 1);
  EXPECT_EQ(fs::status(root_ / "out" / "private.txt").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

// Corrupt entries are skipped, leave no file behind, and do not stop the rest.
TEST_F(ExtractPackageTest, CorruptEntriesAreSkipped) {
  std::vector<ZipEntry> entries(4);
  entries[0].name = "first.txt";
  entries[0].data = "1";
  entries[1].name = "garbage.txt";
  entries[1].data = std::string("\xFF\xFF\xFF\xFF not deflate data", 22);
  entries[1].corrupt = true;
  entries[2].name = "badcrc.txt";
  entries[2].data = "stored";
  entries[2].wrongCrc = true;
  entries[3].name = "last.txt";
  entries[3].data = std::string(200000, 'z');
  ASSERT_NO_FATAL_FAILURE(WriteZip(zip_, entries));

  const ExtractResult result = ExtractPackage(Utf8ToText(zip_), Target());
  EXPECT_TRUE(result.opened);
  EXPECT_EQ(result.extracted, 2);
  EXPECT_EQ(result.skipped, 2);
  EXPECT_EQ(FilesBelowRoot(), (std::set<std::string>{"out/first.txt", "out/last.txt"}));
  EXPECT_EQ(Slurp(root_ / "out" / "last.txt"), entries[3].data);
}

// What is not an archive is not opened and writes nothing.
TEST_F(ExtractPackageTest, NotAnArchive) {
  ASSERT_TRUE(WriteFileBytes(Utf8ToText(zip_), "<html>error page</html>"));
  EXPECT_FALSE(ExtractPackage(Utf8ToText(zip_), Target()).opened);
  EXPECT_FALSE(ExtractPackage(Utf8ToText(zip_ + ".missing"), Target()).opened);
  EXPECT_FALSE(fs::exists(root_ / "out"));

  // A truncated archive: its central directory is gone.
  ZipEntry e;
  e.name = "index.html";
  e.data = "x";
  ASSERT_NO_FATAL_FAILURE(WriteZip(zip_, {e}));
  std::string bytes = Slurp(zip_);
  ASSERT_TRUE(WriteFileBytes(Utf8ToText(zip_), bytes.substr(0, bytes.size() / 2)));
  EXPECT_FALSE(ExtractPackage(Utf8ToText(zip_), Target()).opened);
}

std::vector<ZipEntry> EntriesOfSizes(const std::vector<std::size_t>& sizes) {
  std::vector<ZipEntry> entries;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    ZipEntry e;
    e.name = "file" + std::to_string(i) + ".bin";
    e.data.assign(sizes[i], '\0');
    entries.push_back(std::move(e));
  }
  return entries;
}

PackageLimits Limits(std::uint64_t total, std::uint64_t entry, std::uint64_t entries,
                     std::uint64_t freeBytes = UINT64_MAX) {
  PackageLimits limits;
  limits.maxUnpackedBytes = total;
  limits.maxEntryBytes = entry;
  limits.maxEntries = entries;
  limits.availableSpace = [freeBytes](const Text&, std::uint64_t& bytes) {
    bytes = freeBytes;
    return true;
  };
  return limits;
}

// An archive beyond any of its limits, or beyond the free space, is refused
// before a byte is written; one within them all unpacks.
TEST_F(ExtractPackageTest, ArchivesBeyondTheLimitsAreRefused) {
  const struct {
    const char* name;
    std::vector<std::size_t> sizes;
    PackageLimits limits;
    PackageRefusal refusal;
  } kCases[] = {
      {"one entry too large", {100, 5000}, Limits(100000, 4096, 100), PackageRefusal::kTooLarge},
      {"all together too large",
       {3000, 3000, 3000},
       Limits(8000, 4096, 100),
       PackageRefusal::kTooLarge},
      {"too many entries", {1, 1, 1, 1, 1}, Limits(100000, 4096, 4), PackageRefusal::kTooLarge},
      {"no room on the disk", {3000}, Limits(100000, 4096, 100, 2999), PackageRefusal::kNoSpace},
      {"exactly at every limit", {4096, 3904}, Limits(8000, 4096, 2, 8000), PackageRefusal::kNone},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root_ / "out");
    ASSERT_NO_FATAL_FAILURE(WriteZip(zip_, EntriesOfSizes(c.sizes)));
    const ExtractResult result = ExtractPackage(Utf8ToText(zip_), Target(), c.limits);
    EXPECT_TRUE(result.opened);
    EXPECT_EQ(result.refused, c.refusal);
    if (c.refusal == PackageRefusal::kNone) {
      EXPECT_EQ(result.extracted, static_cast<int>(c.sizes.size()));
    } else {
      EXPECT_EQ(result.extracted, 0);
      EXPECT_FALSE(fs::exists(root_ / "out"));
    }
  }
}

// With the limits the client uses: a small archive of zeros that would
// unpack to one byte more than a package may hold in all, or in one entry.
TEST_F(ExtractPackageTest, ZipBombIsRefused) {
  const std::size_t entry = static_cast<std::size_t>(kMaxPackageEntryBytes);
  static_assert(2 * kMaxPackageEntryBytes == kMaxPackageUnpackedBytes, "the cases below");
  for (const std::vector<std::size_t>& sizes :
       {std::vector<std::size_t>{entry, entry, 1}, std::vector<std::size_t>{entry + 1}}) {
    fs::remove_all(root_ / "out");
    ASSERT_NO_FATAL_FAILURE(WriteZip(zip_, EntriesOfSizes(sizes)));
    EXPECT_LT(fs::file_size(zip_), 1024u * 1024u) << "a bomb is small";
    const ExtractResult result = ExtractPackage(Utf8ToText(zip_), Target());
    EXPECT_EQ(result.refused, PackageRefusal::kTooLarge) << sizes.size() << " entries";
    EXPECT_FALSE(fs::exists(root_ / "out"));
  }
}

std::string PageArchive(const std::string& page) {
  ZipEntry index;
  index.name = "index.html";
  index.data = page;
  return ZipBytes({index});
}

class InstallPackageTest : public ExtractPackageTest {
 protected:
  // An installed package: the folder with its page and a file only the old
  // package has, and its archive beside it.
  void InstallOld() {
    fs::create_directories(root_ / "Fix");
    ASSERT_TRUE(WriteFileBytes(Path("Fix/index.html"), "old page"));
    ASSERT_TRUE(WriteFileBytes(Path("Fix/old-only.txt"), "old"));
    ASSERT_TRUE(WriteFileBytes(Path("Fix.zip"), "old archive"));
  }
  Text Path(const char* relative) const {
    return Utf8ToText((root_ / fs::u8path(relative)).u8string());
  }
  std::set<std::string> Everything() const {
    std::set<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(root_))
      names.insert(fs::relative(e.path(), root_).generic_u8string());
    return names;
  }
};

// A package that does not unpack whole (no archive, an archive cut short, a
// bomb, no room, an empty archive) leaves the installed folder and archive
// exactly as they were and nothing of itself; a good one replaces both.
TEST_F(InstallPackageTest, ReplacesTheInstalledPackageOnlyWhenWhole) {
  ASSERT_NO_FATAL_FAILURE(InstallOld());
  const std::set<std::string> before = Everything();
  const std::string good = PageArchive("new page");
  ZipEntry big;
  big.name = "index.html";
  big.data.assign(5000, 'x');
  const struct {
    const char* name;
    std::string archive;
    PackageLimits limits;
  } kBad[] = {
      {"an error page", "<html>maintenance</html>", PackageLimits()},
      {"cut short", good.substr(0, good.size() / 2), PackageLimits()},
      {"a bomb", ZipBytes({big}), Limits(4096, 4096, 10)},
      {"no room", good, Limits(1000, 1000, 10, 1)},
      {"an empty archive", ZipBytes({}), PackageLimits()},
  };
  for (const auto& bad : kBad) {
    SCOPED_TRACE(bad.name);
    EXPECT_FALSE(InstallPackage(bad.archive, Path("Fix.zip"), Path("Fix"), bad.limits));
    EXPECT_EQ(Everything(), before);
    EXPECT_EQ(Slurp(root_ / "Fix" / "index.html"), "old page");
    EXPECT_EQ(Slurp(root_ / "Fix.zip"), "old archive");
  }

  EXPECT_TRUE(InstallPackage(good, Path("Fix.zip"), Path("Fix")));
  EXPECT_EQ(Everything(), (std::set<std::string>{"Fix", "Fix/index.html", "Fix.zip"}));
  EXPECT_EQ(Slurp(root_ / "Fix" / "index.html"), "new page");
  EXPECT_EQ(Slurp(root_ / "Fix.zip"), good);
}

// A timed advertisement keeps its archive inside its own folder; the
// archive travels with the new folder.
TEST_F(InstallPackageTest, ArchiveInsideItsFolder) {
  fs::create_directories(root_ / "send" / "a");
  const std::string first = PageArchive("first"), second = PageArchive("second");
  ASSERT_TRUE(InstallPackage(first, Path("send/a/a.zip"), Path("send/a")));
  EXPECT_TRUE(InstallPackage(second, Path("send/a/a.zip"), Path("send/a")));
  EXPECT_FALSE(InstallPackage("garbage", Path("send/a/a.zip"), Path("send/a")));
  EXPECT_EQ(Everything(),
            (std::set<std::string>{"send", "send/a", "send/a/a.zip", "send/a/index.html"}));
  EXPECT_EQ(Slurp(root_ / "send" / "a" / "index.html"), "second");
  EXPECT_EQ(Slurp(root_ / "send" / "a" / "a.zip"), second);
}

// What an attempt cut short by the end of the process left behind is
// cleared by the next one: a folder moved aside comes back.
TEST_F(InstallPackageTest, LeftoversOfAnInterruptedAttempt) {
  fs::create_directories(root_ / "Fix.old");
  fs::create_directories(root_ / "Fix.new");
  ASSERT_TRUE(WriteFileBytes(Path("Fix.old/index.html"), "old page"));
  ASSERT_TRUE(WriteFileBytes(Path("Fix.new/half.html"), "half"));
  ASSERT_TRUE(WriteFileBytes(Path("Fix.zip.part"), "half an archive"));
  EXPECT_FALSE(InstallPackage("garbage", Path("Fix.zip"), Path("Fix")));
  EXPECT_EQ(Everything(), (std::set<std::string>{"Fix", "Fix/index.html"}));
}

}  // namespace
}  // namespace kavrel
