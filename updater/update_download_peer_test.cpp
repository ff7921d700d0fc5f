// Downloads from real HTTP servers on loopback: Python's http.server and
// nginx, both from the system's packages.
#include <gtest/gtest.h>

#include "common/platform/files.h"
#include "common/platform/testing/scoped_temp_folder.h"
#include "updater/path_folders.h"
#include "updater/testing/loopback_port.h"
#include "updater/update_download.h"
#include "updater/update_notices.h"

namespace kavrel {
namespace {

// Byte i is (i * 131 + i / 977) & 0xFF, so the content does not simply repeat every 256 bytes: i =
// 1 gives 131, and i = 977 gives (127987 + 1) & 0xFF = 244.
std::string Pattern(size_t size) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 131 + i / 977) & 0xFF);
  return s;
}

// A server program started with `argv` (UTF-8), printing into the test's output.
ChildStart Server(const std::vector<std::string>& argv) {
  ChildStart start;
  // argv[0] is the program and must be present; every later element becomes one argument,
  // converted from UTF-8.
  start.program = Utf8ToText(argv[0]);
  for (std::size_t i = 1; i < argv.size(); ++i) start.arguments.push_back(Utf8ToText(argv[i]));
  return start;
}

class PeerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = scratch_.Utf8Path();
    // Without this, root_ + "/www" would contain a doubled separator.
    root_.pop_back();  // its final separator
    // The folder name contains a blank, so the request path must be percent-encoded and decoded
    // again by the server.
    CreatePathFolders(Utf8ToText(root_ + "/www/dir with blank/"));
    CreateFolder(Utf8ToText(root_ + "/out"));
    body_ = Pattern(300000);
    body_[0] = '\0';
    ASSERT_TRUE(WriteFileBytes(Utf8ToText(root_ + "/www/dir with blank/big file.bin"), body_));
    // The echo directive has no variable to show and falls back to its default, so nginx sends
    // "middle" in its place. The body length is then unknown in advance, which makes nginx use
    // chunked coding.
    ASSERT_TRUE(WriteFileBytes(Utf8ToText(root_ + "/www/page.shtml"),
                               "<p>start</p><!--# echo var=\"nothing\" default=\"middle\" -->" +
                                   std::string(5000, 'x') + "<p>end</p>"));
  }

  // Downloads `path` from the peer on `port`.
  bool Fetch(std::uint16_t port, const std::string& path, std::string& saved, std::int64_t& length,
             size_t& progress) {
    RecordingMessageTarget target;
    CUpdateDownload d(Utf8ToText("http://127.0.0.1:" + std::to_string(port) + path));
    // FileName() is decoded from the address, so "big%20file.bin" is saved as "big file.bin" under
    // out/.
    d.SetLocalPath(Utf8ToText(root_ + "/out/") + d.FileName());
    d.SetNotifyWindow(&target);
    d.ConnectAndSend();
    const bool ok = d.ReceiveToFile();
    // The file is read back even when the download failed, so `saved` shows what was written
    // either way.
    ReadFileBytes(d.LocalPath(), saved);
    length = d.ContentLength();
    // Only the progress notices are counted; a failure notice is not included.
    progress = target.MessagesOf(WM_UPD_PROGRESS).size();
    return ok;
  }

  ScopedTempFolder scratch_{"kavrel_peer"};
  std::string root_;
  std::string body_;
};

TEST_F(PeerTest, PythonHttpServer) {
  const std::uint16_t port = FreeLoopbackPort();
  ChildProcess python;
  ASSERT_TRUE(python.Start(Server({"/usr/bin/python3", "-m", "http.server", std::to_string(port),
                                   "--bind", "127.0.0.1", "--directory", root_ + "/www"})))
      << python.Error();
  ASSERT_TRUE(AcceptsConnections(python, port));
  std::string saved;
  std::int64_t length;
  size_t progress;
  // Blanks are escaped as %20, as the server expects on the wire.
  ASSERT_TRUE(Fetch(port, "/dir%20with%20blank/big%20file.bin", saved, length, progress));
  EXPECT_EQ(length, static_cast<std::int64_t>(body_.size()));
  EXPECT_TRUE(saved == body_);
  // There are at least two progress notices: one after the header and one at the end.
  EXPECT_GE(progress, 2u);
  // A 404 answer makes ReceiveToFile return false; the out-parameters are overwritten by this
  // call.
  EXPECT_FALSE(Fetch(port, "/missing.bin", saved, length, progress));  // 404
}

TEST_F(PeerTest, NginxPlainAndChunked) {
  const std::uint16_t port = FreeLoopbackPort();
  const std::string conf = root_ + "/nginx.conf";
  ASSERT_TRUE(WriteFileBytes(
      Utf8ToText(conf), "daemon off; master_process off; worker_processes 1; pid " + root_ +
                            "/nginx.pid;\n"
                            "error_log " +
                            root_ +
                            "/error.log;\nevents {}\n"
                            "http { access_log off; client_body_temp_path " +
                            root_ + "; proxy_temp_path " + root_ + "; fastcgi_temp_path " + root_ +
                            "; uwsgi_temp_path " + root_ + "; scgi_temp_path " + root_ +
                            ";\n  server { listen 127.0.0.1:" + std::to_string(port) + "; root " +
                            root_ +
                            "/www;\n    location ~ \\.shtml$ { ssi on; ssi_types *; } } }\n"));
  ChildProcess nginx;
  // -p sets nginx's prefix to the scratch folder, and the configuration keeps its pid, logs and
  // temp paths there too.
  ASSERT_TRUE(nginx.Start(Server({"/usr/sbin/nginx", "-c", conf, "-p", root_}))) << nginx.Error();
  ASSERT_TRUE(AcceptsConnections(nginx, port));
  std::string saved;
  std::int64_t length;
  size_t progress;
  ASSERT_TRUE(Fetch(port, "/dir%20with%20blank/big%20file.bin", saved, length, progress));
  EXPECT_EQ(length, static_cast<std::int64_t>(body_.size()));
  EXPECT_TRUE(saved == body_);
  // Server-side includes make nginx answer in chunked transfer coding.
  ASSERT_TRUE(Fetch(port, "/page.shtml", saved, length, progress));
  // A chunked answer carries no Content-Length, so the reported length is 0.
  EXPECT_EQ(length, 0);
  EXPECT_EQ(saved, "<p>start</p>middle" + std::string(5000, 'x') + "<p>end</p>");
}

}  // namespace
}  // namespace kavrel
