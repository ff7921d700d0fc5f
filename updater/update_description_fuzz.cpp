// Fuzzes reading an update description into a plan: the native reader, the
// plan's rules for every child, and the download names derived from it.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/platform/files.h"
#include "updater/path_folders.h"
#include "updater/update_download.h"
#include "updater/update_files.h"

namespace {

struct ScratchFile {
  kavrel::Text path = kavrel::AsciiToText("/tmp/kavrel_update_description_fuzz_" +
                                          std::to_string(getpid()) + ".xml");
  ~ScratchFile() { kavrel::DeleteFileAt(path); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static ScratchFile scratch;
  if (!kavrel::WriteFileBytes(scratch.path, std::string(reinterpret_cast<const char*>(data), size)))
    std::abort();
  kavrel::CUpdateConfig config;
  config.programFolder = u"/inst";
  config.windowsFolder = u"/win";
  config.systemFolder = u"/sys";
  config.updateFolder = u"/inst/update/";
  config.installedVersion = u"1.0";
  kavrel::CUpdateFiles plan(config);
  if (!plan.Load(scratch.path, kavrel::ReadDescriptionWithXmlDocument)) {
    if (!plan.Files().empty()) std::abort();  // a failed load leaves an empty plan
    return 0;
  }
  for (const auto& file : plan.Files()) {
    // Every accepted entry has somewhere to go and a name that stays there.
    if (file->destinationPath.empty() || !kavrel::IsSafeFileName(file->fileName)) std::abort();
    if (file->url.find(u'\\') != kavrel::Text::npos) std::abort();
    kavrel::CUpdateDownload download(file->url);
    (void)download.FileName();
  }
  (void)plan.TotalLength();
  return 0;
}
