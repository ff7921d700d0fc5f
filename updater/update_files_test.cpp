/*
 * Tests the update plan from start to finish. A description is read into a CUpdateFiles, either
 * through a DescriptionReader or straight from entries with LoadEntries, and each file is filtered
 * by version, install folder and path safety. DownloadAll then fetches each file from a local
 * TestHttpServer and reports its progress as messages to a RecordingMessageTarget. ReplaceFiles
 * moves the downloads into place with backups and records the server version, and
 * DeletePendingFiles settles interrupted replacements and pending deletes at start-up. Each test
 * keeps the order Load or LoadEntries, then SetFreeSpaceQuery, then DownloadAll, then
 * ReplaceFiles.
 */
#include "updater/update_files.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>
#endif

#include "common/platform/files.h"
#include "common/platform/profile_file.h"
#include "common/platform/testing/http_test_server.h"
#include "common/platform/testing/scoped_temp_folder.h"
#include "updater/path_folders.h"
#include "updater/update_download.h"
#include "updater/update_notices.h"

namespace kavrel {
namespace {

using Message = RecordingMessageTarget::Message;

// A fresh installation in a temp folder: program folder "inst" (with
// update.ini and update\), Windows folder "win", system folder "sys".
class UpdatePlanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The scratch path ends with a separator, and dropping that last character lets every helper
    // append relative paths that begin with '/'.
    root_ = scratch_.Path().substr(0, scratch_.Path().size() - 1);
    // The trailing slash makes "update" itself one of the folders created, because Write relies on
    // the same call creating only the parent folders of a file path.
    CreatePathFolders(root_ + u"/inst/update/");
    CreateFolder(root_ + u"/win");
    CreateFolder(root_ + u"/sys");
    // Settings() is taken from this configuration, so the profile that the tests read and write
    // lives with this installation.
    config_.Load(Native(u"/inst"));
    config_.windowsFolder = Native(u"/win");
    config_.systemFolder = Native(u"/sys");
    config_.installedVersion = u"1.5.0.5";
    config_.serverVersion = u"1.5.0.7";
  }
  // The relative part is appended with '/' and then converted to the platform's separator, so the
  // same call sites work on every build.
  Text Native(const Text& relative) const { return WithNativeSeparators(root_ + relative); }
  Text Write(const Text& relative, const std::string& bytes) const {
    const Text path = Native(relative);
    CreatePathFolders(path);
    // EXPECT rather than ASSERT, because a fatal assertion cannot return from a helper that
    // returns a value.
    EXPECT_TRUE(WriteFileBytes(path, bytes));
    return path;
  }
  std::string Read(const Text& relative) const {
    std::string bytes;
    // Tests compare against this marker to check that a file is absent, for example a backup that
    // should be gone.
    if (!ReadFileBytes(Native(relative), bytes)) return "<missing>";
    return bytes;
  }
  // The profile holding the "version" and "deletefilepath" sections that ReplaceFiles and
  // DeletePendingFiles use.
  Text Settings() const { return config_.SettingsPath(); }

  // Declared first, so the temp folder is constructed before root_ and config_ and destroyed after
  // them.
  ScopedTempFolder scratch_{"kavrel_plan"};
  Text root_;  // the scratch folder, without its final separator
  CUpdateConfig config_;
};

// --- the update description --------------------------------------------------

struct Reader {
  const char* name;
  // The reader that the loop passes to CUpdateFiles::Load. Name only labels the trace.
  DescriptionReader read;
};

std::vector<Reader> Readers() {
  // The XmlDocument reader is present on every build. The platform reader is added only on
  // Windows, so elsewhere each table runs once.
  std::vector<Reader> readers{{"XmlDocument", ReadDescriptionWithXmlDocument}};
#ifdef _WIN32
  readers.push_back({"platform", ReadDescriptionWithPlatform});
#endif
  return readers;
}

// One table of descriptions, read by every reader of this build: each must
// give the same plan.
TEST_F(UpdatePlanTest, DescriptionsGiveTheSamePlansWithEveryReader) {
  struct Case {
    const char* name;
    const char* xml;
    // per accepted entry: file name | destination below root | URL | length
    // [| digest]
    std::vector<std::string> plan;
    // False means Load itself must return false. Both such cases expect an empty plan, including
    // the cut-off text whose first entry was complete.
    bool loads = true;
  } cases[] = {
      {"fields, local path and length",
       "<Update><File><FileName>Kavrel.exe</FileName><ProductVersion>1.5.0.6</ProductVersion>"
       "<Length> "
       "+1234x</Length><LocalPath>bin\\x86</LocalPath><URL>http://u/a\\Kavrel.exe</URL></File></"
       "Update>",
       {"Kavrel.exe|/inst/bin/x86/Kavrel.exe|http://u/a/Kavrel.exe|1234"}},
      {"at or below the installed version",
       "<r><File><FileName>a</FileName><ProductVersion>1.5.0.5</ProductVersion><URL>http://u/a</"
       "URL></File>"
       "<File><FileName>b</FileName><ProductVersion>1.5.0.10</ProductVersion><URL>http://u/b</"
       "URL></File></r>",
       {}},
      {"duplicate URL in other letter case",
       "<r><File><FileName>a</FileName><ProductVersion>1.6</ProductVersion><URL>http://u/A.dll</"
       "URL></File>"
       "<File><FileName>b</FileName><ProductVersion>1.6</ProductVersion><URL>HTTP://U/a.DLL</URL></"
       "File></r>",
       {"a|/inst/a|http://u/A.dll|0"}},
      {"letter case of InstallDir and children, but not of File",
       "<r><File><FILENAME>a.txt</FILENAME><productversion>1.6</"
       "productversion><InstallDir>currentdir</InstallDir>"
       "<url>http://u/a.txt</url><length>7</length></File>"
       "<file><FileName>b</FileName><ProductVersion>1.6</ProductVersion><URL>http://u/b</URL></"
       "file></r>",
       {"a.txt|/inst/a.txt|http://u/a.txt|7"}},
      {"install folders and unknown tokens",
       "<r><File><FileName>w</FileName><ProductVersion>1.6</ProductVersion><InstallDir>WINDOWSDIR</"
       "InstallDir>"
       "<URL>http://u/w</URL></File><File><FileName>s</FileName><ProductVersion>1.6</"
       "ProductVersion>"
       "<InstallDir>SystemDir</InstallDir><LocalPath>d</LocalPath><URL>http://u/s</URL></File>"
       "<File><FileName>x</FileName><ProductVersion>1.6</ProductVersion><InstallDir>TEMPDIR</"
       "InstallDir>"
       "<URL>http://u/x</URL></File></r>",
       {"w|/win/w|http://u/w|0", "s|/sys/d/s|http://u/s|0"}},
      {"names that climb out are refused",
       "<r><File><FileName>..\\evil.exe</FileName><ProductVersion>1.6</ProductVersion><URL>http://"
       "u/1</URL></File>"
       "<File><FileName>ok</FileName><LocalPath>..\\..\\x</LocalPath><ProductVersion>1.6</"
       "ProductVersion><URL>http://u/2</URL></File>"
       "<File><FileName>..</FileName><ProductVersion>1.6</ProductVersion><URL>http://u/3</URL></"
       "File>"
       "<File><FileName>c:evil</FileName><ProductVersion>1.6</ProductVersion><URL>http://u/4</"
       "URL></File>"
       "<File><ProductVersion>1.6</ProductVersion><URL>http://u/5</URL></File>"
       "<File><FileName>fine</FileName><ProductVersion>1.6</ProductVersion><URL>http://u/6</URL></"
       "File></r>",
       {"fine|/inst/fine|http://u/6|0"}},
      {"device names, wildcards and characters Windows forbids are refused too",
       "<r><File><FileName>CON</FileName><ProductVersion>1.6</ProductVersion><URL>http://u/1</"
       "URL></File>"
       "<File><FileName>nul.dll</FileName><ProductVersion>1.6</ProductVersion><URL>http://u/2</"
       "URL></File>"
       "<File><FileName>*</FileName><ProductVersion>1.6</ProductVersion><URL>http://u/3</URL></"
       "File>"
       "<File><FileName>a?.exe</FileName><ProductVersion>1.6</ProductVersion><URL>http://u/4</"
       "URL></File>"
       "<File><FileName>ok</FileName><LocalPath>bin\\com1</LocalPath><ProductVersion>1.6</"
       "ProductVersion><URL>http://u/5</URL></File>"
       "<File><FileName>fine</FileName><ProductVersion>1.6</ProductVersion><URL>http://u/6</URL></"
       "File></r>",
       {"fine|/inst/fine|http://u/6|0"}},
      {"File anywhere, later child wins, unknown children ignored",
       "<r><group><File><FileName>a</FileName><FileName>b</FileName><Other>z</Other>"
       "<ProductVersion>1.6</ProductVersion><URL>http://u/b</URL></File></group>"
       "<File><FileName>c</FileName><ProductVersion>2</ProductVersion><URL>http://u/c</URL></"
       "File></r>",
       {"b|/inst/b|http://u/b|0", "c|/inst/c|http://u/c|0"}},
      {"a child element's text is part of the whole text",
       "<r><File><FileName>a<i>x</i>.dll</FileName><ProductVersion>1<![CDATA[.6]]></ProductVersion>"
       "<URL>http://u/<b>a</b>x</URL></File></r>",
       {"ax.dll|/inst/ax.dll|http://u/ax|0"}},
      {"digest, and a second entry for the same destination",
       "<r><File><FileName>a</FileName><ProductVersion>2</ProductVersion><URL>http://u/1</URL>"
       "<SHA256> 9F86D081884C7D659A2FEAA0C55AD015A3BF4F1B2B0B822CD15D6C15B0F00A08 </SHA256></File>"
       "<File><FileName>A</FileName><ProductVersion>2</ProductVersion><URL>http://u/2</URL></"
       "File></r>",
       {"a|/inst/a|http://u/1|0|9F86D081884C7D659A2FEAA0C55AD015A3BF4F1B2B0B822CD15D6C15B0F00A08"}},
      {"cut off",
       "<r><File><FileName>a</FileName><ProductVersion>2</ProductVersion><URL>http://u/a</URL></"
       "File>"
       "<File><FileName>b</FileName><ProductVer",
       {},
       false},
      {"two top-level elements", "<r/><r/>", {}, false},
  };
  // On install folders, WINDOWSDIR maps to /win and SystemDir plus LocalPath d maps to /sys/d.
  // TEMPDIR is unknown, so its entry is refused. Names or local paths that use "..", a drive
  // prefix, a device name such as CON or com1, a wildcard, or no FileName at all are refused, and
  // only "fine" remains. In the digest case the blanks around the value are trimmed, its letter
  // case is kept, and the entry "A" is refused as a second entry for the destination of "a".
  for (const Reader& reader : Readers()) {
    // A <File> nested inside another element is still found, and when a child is repeated the
    // later one wins. The text of a child element and of CDATA joins the parent's text, so the
    // FileName with <i>x</i> becomes ax.dll and the ProductVersion becomes 1.6.
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(reader.name) + ": " + c.name);
      // Each case overwrites the same desc.xml, so every Load sees only that case's text.
      const Text path = Write(u"/inst/update/desc.xml", c.xml);
      // A fresh plan per case, so no entries are carried over from the previous case.
      CUpdateFiles plan(config_);
      // A failed assertion here ends the whole test, not just this case.
      ASSERT_EQ(plan.Load(path, reader.read), c.loads);
      std::vector<std::string> got;
      for (const auto& f : plan.Files()) {
        // The root's UTF-8 length is cut off the front. This holds only because every accepted
        // destination lies under root_, in inst, win or sys.
        std::string dest = TextToUtf8(f->destinationPath).substr(TextToUtf8(root_).size());
        // Backslashes are turned into '/', so the same expected strings match on Windows.
        for (char& ch : dest)
          if (ch == '\\') ch = '/';
        // The digest is appended only when present, so plain entries keep four fields.
        got.push_back(TextToUtf8(f->fileName) + "|" + dest + "|" + TextToUtf8(f->url) + "|" +
                      std::to_string(f->length) +
                      (f->sha256.empty() ? "" : "|" + TextToUtf8(f->sha256)));
      }
      EXPECT_EQ(got, c.plan);
    }
  }
}

TEST_F(UpdatePlanTest, UnreadableDescriptionEmptiesThePlan) {
  for (const Reader& reader : Readers()) {
    SCOPED_TRACE(reader.name);
    CUpdateFiles plan(config_);
    // Two entries with lengths 5 and 6 load from a valid description.
    ASSERT_TRUE(plan.Load(Write(u"/inst/update/d.xml",
                                "<r><File><FileName>a</FileName><ProductVersion>2</ProductVersion>"
                                "<Length>5</Length><URL>http://u/a</URL></File>"
                                "<File><FileName>b</FileName><ProductVersion>2</ProductVersion>"
                                "<Length>6</Length><URL>http://u/b</URL></File></r>"),
                          reader.read));
    // TotalLength sums the Length fields of the accepted entries: 5 + 6 = 11.
    EXPECT_EQ(plan.TotalLength(), 11);
    // Loading a file that does not exist fails, and it also discards the two entries loaded
    // before.
    EXPECT_FALSE(plan.Load(Native(u"/inst/update/none.xml"), reader.read));
    EXPECT_TRUE(plan.Files().empty());
  }
}

// --- version file, server list ---------------------------------------------------

TEST_F(UpdatePlanTest, ReadsTheVersionFromItsFirstFiftyBytes) {
  // ReadServerVersion stores the version text it finds in config_.serverVersion and returns
  // whether that text is above the installed one.
  struct Case {
    std::string file;
    const char16_t* installed;
    const char16_t* server;
    bool due;
  } cases[] = {
      {"<version>1.5.0.7</version>", u"1.5.0.5", u"1.5.0.7", true},
      {"<v>1.5.0.10</v>", u"1.5.0.9", u"1.5.0.10", false},  // text order
      {"<v>1.5.0.5</v>", u"1.5.0.5", u"1.5.0.5", false},
      {"<v>" + std::string(50, '9') + "</v>", u"1.0", u"", false},  // no '<' within 50 bytes
      {"<?xml version=\"1.0\"?><v>2</v>", u"1.0", u"<v>2",
       true},  // the declaration's '>' ends the search
      {"", u"1.0", u"", false},
  };
  // The third case is equal, so it is not due. In the fifth, the first '>' belongs to the
  // declaration, so the text taken is "<v>2". That is due, since '<' sorts after '1' and so "<v>2"
  // compares above "1.0". An empty file yields an empty version and nothing due.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    config_.installedVersion = c.installed;
    // Each case rewrites version.xml before reading it.
    EXPECT_EQ(ReadServerVersion(Write(u"/inst/update/version.xml", c.file), config_), c.due);
    EXPECT_EQ(config_.serverVersion, c.server);
  }
}

#ifndef _WIN32
// A version file of 256 MiB (a server gone wrong): only its first bytes are
// read, so the memory of the process stays flat.
TEST_F(UpdatePlanTest, AHugeVersionFileIsReadOnlyAsFarAsItCounts) {
  // The file holds only "<v>2.0</v>" before truncate extends it.
  const Text path = Write(u"/inst/update/version.xml", "<v>2.0</v>");
  // 256 << 20 is 268435456 bytes. The extension reads back as zero bytes, so the first fifty bytes
  // still hold the whole tag.
  ASSERT_EQ(truncate(TextToUtf8(path).c_str(), 256 << 20), 0);  // sparse: no disk used
  rusage before{}, after{};
  // ru_maxrss is the peak resident size, so the difference between the two readings measures how
  // far reading the file raised that peak.
  getrusage(RUSAGE_SELF, &before);
  config_.installedVersion = u"1.0";
  EXPECT_TRUE(ReadServerVersion(path, config_));
  getrusage(RUSAGE_SELF, &after);
  EXPECT_EQ(config_.serverVersion, u"2.0");
  // The limit is 16384 KiB, that is 16 MiB, which is far below the 256 MiB that reading the whole
  // file would take.
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 16 * 1024);  // KiB
}
#endif

TEST_F(UpdatePlanTest, ServerListCarriesValuesOverAndSeesOnlyTopLevelServices) {
  const Text path =
      Write(u"/inst/update/servers.xml",
            "<List><Service><UpdateXmlUrl>http://first</UpdateXmlUrl></Service>"
            "<Service><Name>Main</Name><UpdateXmlUrl>http://main</UpdateXmlUrl></Service>"
            "<Service><Name>Backup</Name></Service>"
            "<Other><Service><Name>deep</Name></Service></Other>"
            "<Service><UpdateXmlUrl>http://x</UpdateXmlUrl><Name>late</Name></Service></List>");
  const std::vector<CUpdateServer> servers = ParseServerList(path);
  std::vector<std::string> got;
  for (const auto& s : servers)
    got.push_back(TextToUtf8(s.Name) + "|" + TextToUtf8(s.UpdateXmlUrl));
  // An UpdateXmlUrl must follow the Name to be seen after it.
  EXPECT_EQ(got, (std::vector<std::string>{"|http://first", "Main|http://main",
                                           "Backup|http://main", "late|http://main"}));
  // A missing list file gives an empty list rather than an error.
  EXPECT_TRUE(ParseServerList(Native(u"/inst/update/none.xml")).empty());
}

// --- the plan download -------------------------------------------------------------

std::string DescriptionFor(const TestHttpServer& server, const std::vector<std::string>& names,
                           int length) {
  std::string xml = "<r>";
  for (const std::string& n : names)
    xml += "<File><FileName>" + n + "</FileName><ProductVersion>2</ProductVersion><Length>" +
           std::to_string(length) + "</Length><LocalPath>sub</LocalPath><URL>" +
           server.Url("/f/" + n) + "</URL></File>";
  return xml + "</r>";
}

// A failing second entry stops the loop: (1, 3) is reported and the third
// file is never asked for.
TEST_F(UpdatePlanTest, FailingEntryStopsTheDownloads) {
  TestHttpServer server([](const TestHttpRequest& request) {
    // Only b.bin fails, with 404, so the loop must stop at the second of three entries.
    if (request.head.find("/f/b.bin") != std::string::npos)
      return TestHttpResponse::Raw({{"HTTP/1.1 404 Not Found\r\n\r\n"}});
    // A five-byte body matches the Length of 5 given in the description.
    return TestHttpResponse::RawOk("12345", "Content-Length: 5\r\n");
  });
  ASSERT_NE(server.Port(), 0);
  CUpdateFiles plan(config_);
  ASSERT_TRUE(plan.Load(
      Write(u"/inst/update/d.xml", DescriptionFor(server, {"a.bin", "b.bin", "c.bin"}, 5)),
      ReadDescriptionWithXmlDocument));
  ASSERT_EQ(plan.Files().size(), 3u);
  // The comma operator sets the out parameter to 1 GiB and then returns true, so space is never
  // the limit.
  plan.SetFreeSpaceQuery([](std::uint64_t& free) { return free = 1u << 30, true; });
  RecordingMessageTarget window;
  plan.DownloadAll(window);

  const auto requests = server.Requests();
  // Two requests, a.bin and b.bin. c.bin was never asked for.
  ASSERT_EQ(requests.size(), 2u);
  // PLAN_READY carries the entry count and the total length: 3 files of 5 bytes is 15.
  EXPECT_EQ(window.MessagesOf(WM_UPD_PLAN_READY),
            (std::vector<Message>{{WM_UPD_PLAN_READY, 3, 15, false}}));
  EXPECT_EQ(
      window.MessagesOf(WM_UPD_FILE_START),
      (std::vector<Message>{{WM_UPD_FILE_START, 0, 3, false}, {WM_UPD_FILE_START, 1, 3, false}}));
  EXPECT_EQ(window.MessagesOf(WM_UPD_FAILED).size(), 1u);
  // The final message reports 1 file done out of 3.
  EXPECT_EQ(window.Messages().back(), (Message{WM_UPD_DOWNLOADS_DONE, 1, 3, false}));
  EXPECT_EQ(Read(u"/inst/update/sub/a.bin"), "12345");
  EXPECT_EQ(plan.Files()[0]->downloadPath, Native(u"/inst/update/sub/a.bin"));
  // The current name still reports the entry that failed.
  EXPECT_EQ(CurrentFileName(), u"b.bin");
}

TEST_F(UpdatePlanTest, FreeSpaceExactlyEnoughIsEnough) {
  TestHttpServer server([](const TestHttpRequest&) {
    // Two files of 4 bytes give a total of 8, which is set against 8 and then 7 bytes of free
    // space.
    return TestHttpResponse::RawOk("1234", "Content-Length: 4\r\n");
  });
  ASSERT_NE(server.Port(), 0);
  for (std::uint64_t space : {8u, 7u}) {
    SCOPED_TRACE(space);
    CUpdateFiles plan(config_);
    ASSERT_TRUE(plan.Load(Write(u"/inst/update/d.xml", DescriptionFor(server, {"x", "y"}, 4)),
                          ReadDescriptionWithXmlDocument));
    plan.SetFreeSpaceQuery([space](std::uint64_t& free) { return free = space, true; });
    RecordingMessageTarget window;
    plan.DownloadAll(window);
    if (space == 8) {
      EXPECT_EQ(window.Messages().front(), (Message{WM_UPD_PLAN_READY, 2, 8, false}));
      EXPECT_EQ(window.Messages().back(), (Message{WM_UPD_DOWNLOADS_DONE, 2, 2, false}));
    } else {
      // With 7 bytes free, only NEED_SPACE is sent, before any plan or request message.
      EXPECT_EQ(window.Messages(), (std::vector<Message>{{WM_UPD_NEED_SPACE, 0, 0, false}}));
    }
  }
  // Both requests come from the run with 8 bytes free. The run with 7 asked for nothing.
  EXPECT_EQ(server.Requests().size(), 2u);
}

// A file name decoded from the address that would climb out of the update
// folder is refused before anything is requested.
TEST_F(UpdatePlanTest, DownloadNameThatClimbsIsRefused) {
  // "%5C" decodes to a backslash, so the name taken from the address is "..\..\evil.exe".
  TestHttpServer server([](const TestHttpRequest&) { return TestHttpResponse::RawOk("evil"); });
  ASSERT_NE(server.Port(), 0);
  CUpdateFiles plan(config_);
  // LoadEntries takes the key and value pairs directly. FileName "a" passes the plan's checks, so
  // the refusal must come at download time.
  plan.LoadEntries({{{u"FileName", u"a"},
                     {u"ProductVersion", u"2"},
                     {u"URL", Utf8ToText(server.Url("/x/..%5C..%5Cevil.exe"))}}});
  ASSERT_EQ(plan.Files().size(), 1u);
  plan.SetFreeSpaceQuery([](std::uint64_t& free) { return free = 100, true; });
  RecordingMessageTarget window;
  plan.DownloadAll(window);
  EXPECT_TRUE(server.Requests().empty());
  // 0 of 1 files done, with one FAILED message and no request made.
  EXPECT_EQ(window.Messages().back(), (Message{WM_UPD_DOWNLOADS_DONE, 0, 1, false}));
  EXPECT_EQ(window.MessagesOf(WM_UPD_FAILED).size(), 1u);
}

// Two addresses that differ only in their query name the same file: each
// entry still gets its own download, and each destination its own bytes.
TEST_F(UpdatePlanTest, AddressesDifferingOnlyInTheQueryGetFilesOfTheirOwn) {
  // Both bodies are 11 bytes, matching the Content-Length, and they are told apart only by the
  // query value.
  TestHttpServer server([](const TestHttpRequest& request) {
    const std::string body =
        request.head.find("n=100") != std::string::npos ? "one hundred" : "two hundred";
    return TestHttpResponse::RawOk(body, "Content-Length: 11\r\n");
  });
  ASSERT_NE(server.Port(), 0);
  Write(u"/inst/a.dat", "old a");
  Write(u"/inst/b.dat", "old b");
  CUpdateFiles plan(config_);
  plan.LoadEntries({{{u"FileName", u"a.dat"},
                     {u"ProductVersion", u"2"},
                     {u"URL", Utf8ToText(server.Url("/get?n=100"))}},
                    {{u"FileName", u"b.dat"},
                     {u"ProductVersion", u"2"},
                     {u"URL", Utf8ToText(server.Url("/get?n=200"))}}});
  ASSERT_EQ(plan.Files().size(), 2u);
  plan.SetFreeSpaceQuery([](std::uint64_t& free) { return free = 1000, true; });
  RecordingMessageTarget window;
  plan.DownloadAll(window);
  ASSERT_EQ(window.Messages().back(), (Message{WM_UPD_DOWNLOADS_DONE, 2, 2, false}));
  // Both URLs share the path /get, yet each entry gets its own download path.
  EXPECT_NE(plan.Files()[0]->downloadPath, plan.Files()[1]->downloadPath);
  // Replacement moves each download to its own destination, so a.dat and b.dat end with different
  // bytes.
  ASSERT_TRUE(plan.ReplaceFiles());
  EXPECT_EQ(Read(u"/inst/a.dat"), "one hundred");
  EXPECT_EQ(Read(u"/inst/b.dat"), "two hundred");
}

// An entry's digest is checked against what arrived: a file that differs is
// a failed download, the loop stops there and nothing is replaced. A digest
// in either letter case matches; a malformed one never does.
TEST_F(UpdatePlanTest, DownloadsAreCheckedAgainstTheirDigests) {
  // SHA-256 of "test".
  const Text good = u"9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";
  Text upper = good;
  // Subtracting 32 turns 'a'..'f' into 'A'..'F', for example 'a' (97) into 'A' (65). Digits are
  // left unchanged.
  for (char16_t& c : upper)
    if (c >= u'a' && c <= u'f') c = static_cast<char16_t>(c - 32);
  Text wrong = good;
  // Index 10 holds '4' in the good digest, so writing '0' there gives a digest that differs in one
  // place.
  wrong[10] = u'0';
  struct Case {
    const char* name;
    Text digest;
    bool ok;
  } cases[] = {{"no digest", u"", true},
               {"matching", good, true},
               {"matching, upper case", upper, true},
               {"different", wrong, false},
               {"too short", good.substr(1), false},
               {"not hexadecimal", good.substr(1) + u"g", false}};
  TestHttpServer server([](const TestHttpRequest&) {
    return TestHttpResponse::RawOk("test", "Content-Length: 4\r\n");
  });
  ASSERT_NE(server.Port(), 0);
  // The digest sits on the first entry. An empty digest means no check, while a mismatch stops the
  // loop before b.dat is fetched.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write(u"/inst/a.dat", "old a");
    Write(u"/inst/b.dat", "old b");
    CUpdateFiles plan(config_);
    plan.LoadEntries({{{u"FileName", u"a.dat"},
                       {u"ProductVersion", u"2"},
                       {u"URL", Utf8ToText(server.Url("/a"))},
                       {u"Sha256", c.digest}},
                      {{u"FileName", u"b.dat"},
                       {u"ProductVersion", u"2"},
                       {u"URL", Utf8ToText(server.Url("/b"))}}});
    plan.SetFreeSpaceQuery([](std::uint64_t& free) { return free = 1000, true; });
    RecordingMessageTarget window;
    plan.DownloadAll(window);
    // The expected count is 2 when the check passes and 0 when the first entry already fails.
    const std::uintptr_t expected = c.ok ? 2 : 0;
    EXPECT_EQ(window.Messages().back(), (Message{WM_UPD_DOWNLOADS_DONE, expected, 2, false}));
    if (c.ok) {
      EXPECT_TRUE(plan.ReplaceFiles());
      EXPECT_EQ(Read(u"/inst/a.dat"), "test");
    } else {
      EXPECT_EQ(window.MessagesOf(WM_UPD_FAILED).size(), 1u);
      // After a failure ReplaceFiles is not called, and both old files keep their old bytes.
      EXPECT_EQ(Read(u"/inst/a.dat"), "old a");
      EXPECT_EQ(Read(u"/inst/b.dat"), "old b");
    }
  }
}

// --- replacement and the start-up clean-up ---------------------------------------

// Builds a plan of entries already downloaded to update/<name>.
void PlanOf(CUpdateFiles& plan, const std::vector<std::string>& names) {
  // Each entry gets version 2, so each is due, and gets the destination /inst/<name>. The callers
  // set downloadPath afterwards.
  std::vector<DescribedFile> files;
  for (const std::string& n : names)
    files.push_back({{u"FileName", Utf8ToText(n)},
                     {u"ProductVersion", u"2"},
                     {u"URL", Utf8ToText("http://u/" + n)}});
  plan.LoadEntries(files);
}

// a.dll and b.dll have old copies, while c.dll is new to the installation. b.dll also has a
// leftover backup from an earlier attempt.
TEST_F(UpdatePlanTest, ReplacesWithBackupsAndRecordsTheVersion) {
  Write(u"/inst/a.dll", "old a");
  Write(u"/inst/b.dll", "old b");
  Write(u"/inst/b.dll_bak", "stale");
  CUpdateFiles plan(config_);
  PlanOf(plan, {"a.dll", "b.dll", "c.dll"});
  for (const auto& f : plan.Files())
    f->downloadPath = Write(u"/inst/update/" + f->fileName, "new " + TextToUtf8(f->fileName));

  // c.dll is created where no old file existed.
  EXPECT_TRUE(plan.ReplaceFiles());
  EXPECT_EQ(Read(u"/inst/a.dll"), "new a.dll");
  EXPECT_EQ(Read(u"/inst/b.dll"), "new b.dll");
  EXPECT_EQ(Read(u"/inst/c.dll"), "new c.dll");
  EXPECT_EQ(Read(u"/inst/a.dll_bak"), "<missing>");  // first-attempt backup deleted
  EXPECT_EQ(Read(u"/inst/b.dll_bak"), "old b");      // second-attempt backup stays
  // The recorded version is config_.serverVersion, 1.5.0.7.
  EXPECT_EQ(GetProfileText(Settings(), u"version", u"softwareversion", u"?"), u"1.5.0.7");
  // No pending delete is recorded: file0 is absent, so the default "none" comes back.
  EXPECT_EQ(GetProfileText(Settings(), u"deletefilepath", u"file0", u"none"), u"none");
}

// A download that cannot be moved into place: no file of the plan is
// replaced and the version is not recorded, so the next run retries.
TEST_F(UpdatePlanTest, FailedMoveInReplacesNothingAndRecordsNothing) {
  Write(u"/inst/a.dll", "old a");
  Write(u"/inst/b.dll", "old b");
  // The version is recorded beforehand, so the test can show that it stays unchanged.
  SetProfileText(Settings(), u"version", u"softwareversion", u"1.5.0.5");
  CUpdateFiles plan(config_);
  PlanOf(plan, {"a.dll", "b.dll"});
  plan.Files()[0]->downloadPath = Write(u"/inst/update/a.dll", "new a");
  // This download does not exist, so moving the second entry into place fails.
  plan.Files()[1]->downloadPath = Native(u"/inst/update/gone.dll");

  // a.dll could have been moved in, but it keeps its old bytes. The plan is replaced as a whole or
  // not at all, and b.dll gets no backup.
  EXPECT_FALSE(plan.ReplaceFiles());
  EXPECT_EQ(Read(u"/inst/a.dll"), "old a");
  EXPECT_EQ(Read(u"/inst/b.dll"), "old b");
  EXPECT_EQ(Read(u"/inst/b.dll_bak"), "<missing>");
  EXPECT_EQ(GetProfileText(Settings(), u"version", u"softwareversion", u"?"), u"1.5.0.5");
}

// An empty plan (nothing newer) still records the server version.
TEST_F(UpdatePlanTest, EmptyPlanRecordsTheServerVersion) {
  CUpdateFiles plan(config_);
  // With no entries there is nothing to move, yet it succeeds and still writes 1.5.0.7.
  EXPECT_TRUE(plan.ReplaceFiles());
  EXPECT_EQ(GetProfileText(Settings(), u"version", u"softwareversion", u"?"), u"1.5.0.7");
}

// The updater's start-up clean-up first settles a replacement that a crash
// interrupted: here one stopped after the old file went to its backup and
// the new one came in, before the commit; the old file comes back.
TEST_F(UpdatePlanTest, StartUpCleanUpRollsBackAnInterruptedReplacement) {
  const Text dest = Write(u"/inst/kavrel.exe", "new");
  Write(u"/inst/kavrel.exe_bak", "old");
  const Text download = Native(u"/inst/update/kavrel.exe");
  // The journal has a header line, a version line, one tab-separated file line holding a state
  // field, the destination and the download path, and an end line.
  Write(u"/inst/update/replace.journal",
        "kavrel replacement journal 1\nversion\t1.5.0.7\nfile\to-\t" + TextToUtf8(dest) + "\t" +
            TextToUtf8(download) + "\nend\t1\n");
  // The start-up clean-up restores the backup over the new file and deletes the journal.
  DeletePendingFiles(Settings());
  EXPECT_EQ(Read(u"/inst/kavrel.exe"), "old");
  EXPECT_EQ(Read(u"/inst/kavrel.exe_bak"), "<missing>");
  EXPECT_EQ(Read(u"/inst/update/kavrel.exe"), "new");  // the download is kept for the next run
  EXPECT_EQ(Read(u"/inst/update/replace.journal"), "<missing>");
}

TEST_F(UpdatePlanTest, PendingDeletesAreReadUpToTheFirstGap) {
  const Text a = Write(u"/inst/a_bak", "a"), b = Write(u"/inst/b_bak", "b");
  // A non-empty folder stands for a file that cannot be deleted.
  const Text stuck = Native(u"/inst/stuck_bak");
  // A file inside stuck_bak keeps the folder from being deleted.
  Write(u"/inst/stuck_bak/inner", "x");

  // file0, file1 and file2 are consecutive keys, so all three are read.
  SetProfileText(Settings(), u"deletefilepath", u"file0", a);
  SetProfileText(Settings(), u"deletefilepath", u"file1", stuck);
  SetProfileText(Settings(), u"deletefilepath", u"file2", b);
  DeletePendingFiles(Settings());
  EXPECT_FALSE(FileExists(a));
  EXPECT_FALSE(FileExists(b));
  // Recorded again from file0, so the next start tries once more.
  EXPECT_EQ(GetProfileText(Settings(), u"deletefilepath", u"file0", u""), stuck);
  EXPECT_EQ(GetProfileText(Settings(), u"deletefilepath", u"file1", u"none"), u"none");
  EXPECT_EQ(GetProfileText(Settings(), u"deletefilepath", u"file2", u"none"), u"none");

  // A gap at file0: nothing is read, file1 stays.
  const Text c = Write(u"/inst/c_bak", "c");
  // Without file0 the reading stops at once, so file1 is neither used nor cleared.
  RemoveProfileKey(Settings(), u"deletefilepath", u"file0");
  SetProfileText(Settings(), u"deletefilepath", u"file1", c);
  DeletePendingFiles(Settings());
  EXPECT_TRUE(FileExists(c));
  EXPECT_EQ(GetProfileText(Settings(), u"deletefilepath", u"file1", u""), c);
}

}  // namespace
}  // namespace kavrel
