#include "updater/update_files.h"

#include "common/platform/ascii.h"
#include "common/platform/files.h"
#include "common/text/decimal_text.h"
#include "common/text/format.h"
#include "common/text/version_order.h"
#include "updater/file_replacement.h"
#include "updater/path_folders.h"
#include "updater/update_download.h"
#include "updater/update_notices.h"

namespace kavrel {
namespace {

Text JoinPath(const Text& folder, const Text& localPath, const Text& name) {
  const Text sep(1, PathSeparator());
  if (localPath.empty()) return folder + sep + name;
  return folder + sep + WithNativeSeparators(localPath) + sep + name;
}

// `path`, or when an earlier download of this plan uses it already (names
// compared as Windows does, letter case ignored), `path` + "~2", "~3" ...
Text DistinctPath(const Text& path, const std::vector<Text>& used) {
  auto taken = [&used](const Text& candidate) {
    for (const Text& u : used)
      if (EqualsIgnoringAsciiCase(u, candidate)) return true;
    return false;
  };
  Text candidate = path;
  for (int n = 2; taken(candidate); ++n) candidate = path + Format(u"~%d", n);
  return candidate;
}

}  // namespace

CUpdateFiles::CUpdateFiles(const CUpdateConfig& config)
    : config_(config),
      programFolder_(config.programFolder),
      windowsFolder_(config.windowsFolder),
      systemFolder_(config.systemFolder) {}

CUpdateFiles::~CUpdateFiles() = default;

bool CUpdateFiles::Load(const Text& path, const DescriptionReader& reader) {
  files_.clear();
  std::vector<DescribedFile> described;
  if (!reader || !reader(path, described)) return false;
  LoadEntries(described);
  return true;
}

void CUpdateFiles::LoadEntries(const std::vector<DescribedFile>& described) {
  files_.clear();
  for (const DescribedFile& children : described) {
    auto file = std::make_unique<CUpdateFile>();
    for (const auto& [name, value] : children) {
      if (EqualsIgnoringAsciiCase(name, u"FileName"))
        file->fileName = value;
      else if (EqualsIgnoringAsciiCase(name, u"ProductVersion"))
        file->productVersion = value;
      else if (EqualsIgnoringAsciiCase(name, u"Length"))
        file->length = ReadDecimalInt64(value);
      else if (EqualsIgnoringAsciiCase(name, u"InstallDir"))
        file->installDir = value;
      else if (EqualsIgnoringAsciiCase(name, u"LocalPath"))
        file->localPath = value;
      else if (EqualsIgnoringAsciiCase(name, u"URL"))
        file->url = value;
      else if (EqualsIgnoringAsciiCase(name, u"Sha256"))
        file->sha256 = value;
    }
    const Text* folder = nullptr;
    if (EqualsIgnoringAsciiCase(file->installDir, u"WINDOWSDIR"))
      folder = &windowsFolder_;
    else if (EqualsIgnoringAsciiCase(file->installDir, u"SYSTEMDIR"))
      folder = &systemFolder_;
    else if (EqualsIgnoringAsciiCase(file->installDir, u"CURRENTDIR"))
      folder = &programFolder_;
    if (folder && !folder->empty())
      file->destinationPath = JoinPath(*folder, file->localPath, file->fileName);

    // Names that could leave their folder are refused, and so is an entry
    // that has nowhere to go: it could never be put in place.
    if (!IsSafeFileName(file->fileName) || !IsSafeRelativePath(file->localPath) ||
        file->destinationPath.empty())
      continue;
    if (!IsVersionLower(config_.installedVersion, file->productVersion)) continue;
    // A second entry for the same address, or for the same destination
    // (two files cannot both end up there), is dropped; the first stays.
    bool duplicate = false;
    for (const auto& kept : files_) {
      if (EqualsIgnoringAsciiCase(kept->url, file->url) ||
          EqualsIgnoringAsciiCase(kept->destinationPath, file->destinationPath)) {
        duplicate = true;
        break;
      }
    }
    if (duplicate) continue;
    for (char16_t& c : file->url)
      if (c == u'\\') c = u'/';
    files_.push_back(std::move(file));
  }
}

std::int64_t CUpdateFiles::TotalLength() const {
  std::int64_t total = 0;
  for (const auto& file : files_) total += file->length;
  return total;
}

void CUpdateFiles::DownloadAll(MessageTarget& window) {
  const std::int64_t total = TotalLength();
  std::uint64_t free = 0;
  const bool known = freeSpace_ ? freeSpace_(free) : AvailableDiskSpace(Text(), free);
  if (!known || (total > 0 && free < static_cast<std::uint64_t>(total))) {
    window.Post(WM_UPD_NEED_SPACE, 0, 0);
    return;
  }
  const std::uintptr_t count = files_.size();
  window.Post(WM_UPD_PLAN_READY, count,
              static_cast<std::intptr_t>(static_cast<std::uint32_t>(total)));

  std::uintptr_t downloaded = 0;
  std::vector<Text> usedPaths;
  for (const auto& file : files_) {
    if (stop_ && stop_->load()) break;
    SetCurrentFileName(file->fileName);
    window.Post(WM_UPD_FILE_START, downloaded, static_cast<std::intptr_t>(count));
    CUpdateDownload download(file->url);
    // The name comes from the address; one that would leave the update
    // folder is refused like a failed request (and so is a run without an
    // update folder, which would put the file at the root).
    if (!IsSafeFileName(download.FileName()) || config_.updateFolder.empty()) {
      if (window.Exists()) window.Post(WM_UPD_FAILED, 0, 0);
      break;
    }
    // Addresses that differ only in their query share a file name; each
    // entry still gets a file of its own.
    download.SetLocalPath(
        DistinctPath(JoinPath(config_.updateFolder.substr(0, config_.updateFolder.size() - 1),
                              file->localPath, download.FileName()),
                     usedPaths));
    usedPaths.push_back(download.LocalPath());
    download.SetExpectedSha256(file->sha256);
    download.SetNotifyWindow(&window);
    download.SetStopFlag(stop_);
    download.ConnectAndSend();
    file->downloadPath = download.LocalPath();
    if (!download.ReceiveToFile()) break;
    ++downloaded;
  }
  window.Post(WM_UPD_DOWNLOADS_DONE, downloaded, static_cast<std::intptr_t>(count));
}

bool CUpdateFiles::ReplaceFiles() {
  std::vector<Replacement> replacements;
  for (const auto& file : files_)
    replacements.push_back({file->downloadPath, file->destinationPath});
  ReplacementSetup setup;
  setup.programFolder = config_.programFolder;
  setup.version = config_.serverVersion;
  return ReplaceInstalledFiles(replacements, setup);
}

}  // namespace kavrel
