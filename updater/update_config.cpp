/*
 * Loads the updater's settings from update.ini in the program folder into a CUpdateConfig, reads
 * the published version from a downloaded version file, parses the server list, and carries out
 * start-up deletion of files left from a previous run. Load must run first: SettingsPath is built
 * from programFolder, and ReadServerVersion compares against the installedVersion that Load read.
 * ReadServerVersion is the only step that writes serverVersion. DeletePendingFiles first recovers
 * an interrupted replacement and then rewrites the delete section of update.ini.
 */
#include "updater/update_config.h"

#include "common/platform/code_page.h"
#include "common/platform/files.h"
#include "common/platform/profile_file.h"
#include "common/text/format.h"
#include "common/text/version_order.h"
#include "common/xml/xml_document.h"
#include "updater/durable_files.h"
#include "updater/file_replacement.h"

namespace kavrel {
namespace {

Text ReadValue(const Text& path, const Text& section, const Text& key) {
  Text value = GetProfileText(path, section, key, Text());
  // Longer values are cut: a 300-character URL keeps only its first 259 characters.
  if (value.size() > kConfigValueMax) value.resize(kConfigValueMax);
  return value;
}

// At least one character always stays, so "\\" or "/" alone is kept, while "C:\\prog\\\\" becomes
// "C:\\prog".
Text StripFinalSeparator(Text folder) {
  while (folder.size() > 1 && (folder.back() == u'\\' || folder.back() == u'/')) folder.pop_back();
  return folder;
}

}  // namespace

void CUpdateConfig::Load(const Text& folder) {
  programFolder = StripFinalSeparator(folder);
  const Text settings = SettingsPath();
  updateInfoUrl = ReadValue(settings, kVersionSection, kUpdateInfoKey);
  serverListUrl = ReadValue(settings, kVersionSection, kServerListKey);
  installedVersion = ReadValue(settings, kVersionSection, kSoftwareVersionKey);
  // Cleared so that a second Load does not keep a version read before it.
  serverVersion.clear();
  windowsFolder = WindowsFolder();
  systemFolder = SystemFolder();
  const Text sep(1, PathSeparator());
  updateFolder = programFolder + sep + u"update" + sep;
}

Text CUpdateConfig::SettingsPath() const {
  return programFolder + Text(1, PathSeparator()) + u"update.ini";
}

CUpdateConfig& UpdateConfig() {
  static CUpdateConfig* config = new CUpdateConfig;
  return *config;
}

bool ReadServerVersion(const Text& path, CUpdateConfig& config) {
  // Only the first bytes count, so only they are read, however large the
  // answer the server sent.
  std::string bytes;
  ReadFileHead(path, kVersionFileBytes, bytes);
  // First '>' and last '<' bound the version: "<v>2.1</v>" gives open 2, close 6, text "2.1".
  const size_t open = bytes.find('>');
  const size_t close = bytes.rfind('<');
  config.serverVersion.clear();
  // When no '<' follows the first '>', the version stays empty.
  if (open != std::string::npos && close != std::string::npos && close > open)
    config.serverVersion =
        BytesToText(std::string_view(bytes).substr(open + 1, close - open - 1), kCodePageAnsi);
  // An empty server version is never higher than any installed one.
  return IsVersionLower(config.installedVersion, config.serverVersion);
}

std::vector<CUpdateServer> ParseServerList(const Text& path) {
  std::vector<CUpdateServer> servers;
  XmlDocument doc;
  if (!doc.LoadFile(path)) return servers;
  // Held across the loop on purpose: see the header.
  Text name, url;
  while (doc.FindChildElement(u"Service")) {
    doc.EnterElement();
    if (doc.FindChildElement(u"Name")) name = doc.ChildElementText();
    if (doc.FindChildElement(u"UpdateXmlUrl")) url = doc.ChildElementText();
    doc.LeaveElement();
    // Added even when neither child was found, so such an entry copies the previous one.
    servers.push_back({name, url});
  }
  return servers;
}

void DeletePendingFiles(const Text& settingsPath) {
  // Everything before the last separator is the folder that holds update.ini.
  const size_t cut = settingsPath.find_last_of(u"\\/");
  if (cut != Text::npos) RecoverReplacement(settingsPath.substr(0, cut));
  std::vector<Text> pending;
  for (int n = 0; n < kPendingDeleteKeys; ++n) {
    const Text key = Format(u"file%d", n);
    const Text path = ReadValue(settingsPath, kDeleteSection, key);
    // Reading stops at the first empty key, so keys after a gap, such as file3 when file2 is
    // missing, stay in the file.
    if (path.empty()) break;
    pending.push_back(path);
    RemoveProfileKey(settingsPath, kDeleteSection, key);
  }
  // Failures are renumbered from zero: if file0 to file2 were pending and only file1 fails, it is
  // written back as file0.
  int again = 0;
  for (const Text& path : pending) {
    if (!DeleteFileAt(path))
      SetProfileText(settingsPath, kDeleteSection, Format(u"file%d", again++), path);
  }
}

}  // namespace kavrel
