// Fuzzes the download client's reading of an answer: header, status line,
// length, chunked framing and the digest check, with the answer arriving in
// pieces of a size the input chooses.
//
// Input: byte 0 chooses the piece size (1 to 256), byte 1 whether a digest
// is expected; the rest is what the server sends.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/platform/files.h"
#include "updater/update_download.h"

namespace {

struct ScratchFile {
  kavrel::Text path =
      kavrel::AsciiToText("/tmp/kavrel_update_response_fuzz_" + std::to_string(getpid()) + ".bin");
  ~ScratchFile() { kavrel::DeleteFileAt(path); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static ScratchFile scratch;
  if (size < 2) return 0;
  const std::size_t piece = static_cast<std::size_t>(data[0]) + 1;
  const bool withDigest = data[1] & 1;
  const char* answer = reinterpret_cast<const char*>(data + 2);
  const std::size_t answerSize = size - 2;

  kavrel::CUpdateDownload download(u"http://127.0.0.1:1/f/file.bin");
  download.SetLocalPath(scratch.path);
  // SHA-256 of the empty text: only an empty body can match it.
  if (withDigest)
    download.SetExpectedSha256(u"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  std::size_t at = 0;
  const bool ok = download.ReceiveFrom([&](char* buffer, std::size_t want) -> long {
    const std::size_t n = std::min({want, piece, answerSize - at});
    std::memcpy(buffer, answer + at, n);
    at += n;
    return static_cast<long>(n);
  });
  if (ok) {
    std::string saved;
    if (!kavrel::ReadFileBytes(scratch.path, saved)) std::abort();
    if (withDigest && !saved.empty()) std::abort();  // the digest let a different body through
    if (download.ContentLength() < 0) std::abort();
  }
  return 0;
}
