// The update plan: the files of an update description that are newer than
// the installed version, their download, and their replacement with backups.
//
// A CUpdateFiles is used by one thread at a time (the update thread loads and
// downloads, the replacement thread replaces; they run one after another).
// It owns its entries. It reads the folders, versions and update.ini path of
// the CUpdateConfig it was built with, which must outlive it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "common/platform/message_target.h"
#include "common/platform/text.h"
#include "updater/update_config.h"

namespace kavrel {

// One plan entry.
class CUpdateFile {
 public:
  virtual ~CUpdateFile() = default;

  std::int64_t length = 0;
  Text fileName;
  Text productVersion;
  Text installDir = u"CURRENTDIR";
  Text localPath;
  Text destinationPath;  // where the file must end up
  Text url;              // backslashes turned into forward slashes
  Text downloadPath;     // where the download was saved; empty until then
  Text sha256;           // the content's SHA-256 digest in hex; empty: not checked
};

// One `File` element of a description: its children's names and whole text
// contents, in document order.
using DescribedFile = std::vector<std::pair<Text, Text>>;

// Reads every `File` element (name matched exactly, anywhere in the document,
// in document order). False when the document cannot be read.
using DescriptionReader = std::function<bool(const Text& path, std::vector<DescribedFile>& files)>;

// The platform's reader: the system XML DOM document on Windows,
// XmlDocument elsewhere.
bool ReadDescriptionWithPlatform(const Text& path, std::vector<DescribedFile>& files);
// The same with XmlDocument, in every build.
bool ReadDescriptionWithXmlDocument(const Text& path, std::vector<DescribedFile>& files);

class CUpdateFiles {
 public:
  explicit CUpdateFiles(const CUpdateConfig& config);
  virtual ~CUpdateFiles();
  CUpdateFiles(const CUpdateFiles&) = delete;
  CUpdateFiles& operator=(const CUpdateFiles&) = delete;

  // Replaces the plan with the wanted entries of the description at `path`.
  // True when the document could be read, even if no entry was accepted.
  bool Load(const Text& path, const DescriptionReader& reader = ReadDescriptionWithPlatform);
  // The same from a description already read.
  void LoadEntries(const std::vector<DescribedFile>& files);

  const std::vector<std::unique_ptr<CUpdateFile>>& Files() const { return files_; }
  // The sum of the entries' lengths.
  std::int64_t TotalLength() const;

  // Downloads every entry into the update folder after checking the free
  // space, reporting to `window` with the WM_UPD_ notices. Stops at the
  // first entry that fails; a download whose content differs from the
  // entry's digest fails. Every entry gets a local file of its own.
  void DownloadAll(MessageTarget& window);
  // Replaces how the free space is asked for (tests); the default asks the
  // platform about the volume of the current folder.
  void SetFreeSpaceQuery(std::function<bool(std::uint64_t&)> query) {
    freeSpace_ = std::move(query);
  }
  // A flag that, once set (from any thread), ends DownloadAll between two
  // reads of the current download and fetches no further entry; the
  // partial file stays. None by default; the flag must outlive the plan.
  void SetStopFlag(const std::atomic<bool>* stop) { stop_ = stop; }

  // Moves every downloaded entry into place, all or nothing (see
  // file_replacement.h): on any failure every destination keeps its old
  // file and nothing is recorded. On success the server version is recorded
  // as installed and the backups are deleted (those still in use are listed
  // under [deletefilepath]). True when every entry is in place.
  bool ReplaceFiles();

 private:
  const CUpdateConfig& config_;
  Text programFolder_, windowsFolder_, systemFolder_;
  std::vector<std::unique_ptr<CUpdateFile>> files_;
  std::function<bool(std::uint64_t&)> freeSpace_;
  const std::atomic<bool>* stop_ = nullptr;
};

}  // namespace kavrel
