#include "client/ads/ad_manager.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <utility>

#include "client/ads/ad_package.h"
#include "client/ads/ad_schedule.h"
#include "client/ads/sent_messages.h"
#include "client/foundation/settings_file.h"
#include "client/foundation/settings_keys.h"
#include "client/foundation/settings_values.h"
#include "client/service/service_endpoint.h"
#include "common/platform/ascii.h"
#include "common/platform/files.h"
#include "common/platform/http_session.h"
#include "common/platform/program_folder.h"
#include "common/text/decimal_text.h"
#include "common/text/format.h"
#include "common/xml/xml_document.h"

namespace kavrel {
namespace {

constexpr char16_t kIndexPage[] = u"index.html";

// The sessions the manager opens for itself.
constexpr char16_t kFetchAgent[] = u"AdMng";
constexpr char16_t kFixedAgent[] = u"Kavrel";
constexpr std::uint32_t kCatalogueTimeoutMs = 500;
constexpr std::uint32_t kCatalogueRetries = 2;
constexpr std::uint32_t kFixedTimeoutMs = 500;
constexpr std::uint32_t kFixedRetries = 2;
constexpr std::uint32_t kSendTimeoutMs = 1000;
constexpr std::uint32_t kSendRetries = 1;

// The longest catalogue answer read; a longer one counts as no answer.
constexpr std::size_t kMaxCatalogueBytes = 4 * 1024 * 1024;

// The catalogue is read in blocks of this size, each kept up to its first
// zero byte.
constexpr std::size_t kBodyBlock = 1023;

constexpr int kHttpOk = 200;

std::string UpToZeroBytesPerBlock(const std::string& body) {
  std::string kept;
  for (std::size_t at = 0; at < body.size(); at += kBodyBlock) {
    const std::size_t size = std::min(kBodyBlock, body.size() - at);
    const std::size_t zero = body.find('\0', at);
    kept.append(body, at, zero != std::string::npos && zero < at + size ? zero - at : size);
  }
  return kept;
}

// The time of a fixed advertisement's value "time<EOF>page"; an address
// alone has none.
Text InstalledTime(SettingsFile& settings, const char16_t* key) {
  const std::vector<Text> parts =
      SplitSettingsValue(settings.ReadValue(key, ValueCoding::Enciphered), UnendedPart::kDropped);
  return parts.empty() ? Text() : parts[0];
}

}  // namespace

class CAdManager::Work {
 public:
  Work(Text serviceAddress, std::shared_ptr<MessageTarget> mainWindow, AdManagerOptions options);

  void AdFetchThread();
  void AdScheduleThread();

  // Tells the threads to stop and abandons the requests under way.
  void Stop();
  bool ScheduleStarted() const;
  std::vector<AdEntry> SavedSendList() const { return savedSendList_; }
  std::vector<AdEntry> CurrentSendList() const;

 private:
  void LoadSavedSendList();
  void UpdateFixedAd(const Text& installedTime, const AdEntry& entry);
  void UpdateSendAds();
  void DownloadSendPackage(AdEntry& entry, const Text& folder);
  void SaveSendList();
  void PruneSendFolders();

  // A session of the manager's own, abandoned by Stop while a request runs.
  std::shared_ptr<HttpSession> OpenSession(const HttpSessionOptions& options);
  void CloseSession(const std::shared_ptr<HttpSession>& session);
  // A GET of a whole body of at most `maxBody` bytes on a session of the
  // manager's own, registered while it runs.
  HttpResult Fetch(const char16_t* agent, std::uint32_t timeoutMs, std::uint32_t retries,
                   std::size_t maxBody, const Text& url, HttpTransfer transfer);

  bool Stopping() const;
  Text AdvertiseFolder() const;  // program folder + "Advertise"
  Text SendFolder() const;       // program folder + "Advertise" + sep + "send"
  Text RelativeToProgramFolder(const Text& path) const;

  // Fields in the order of the design; the rest serves the threads.
  std::vector<AdEntry> savedSendList_;
  std::vector<AdEntry> currentSendList_;
  std::shared_ptr<MessageTarget> mainWindow_;
  Text serviceAddress_;

  SettingsFile& settings_;
  Text programFolder_;
  const Clock& clock_;
  std::chrono::milliseconds scheduleInterval_;
  PackageLimits packageLimits_;

  mutable std::mutex mutex_;  // guards the flags below, the sessions and currentSendList_
  std::condition_variable wake_;
  bool stopping_ = false;
  bool scheduleStarted_ = false;
  std::vector<std::shared_ptr<HttpSession>> sessions_;  // requests under way
};

CAdManager::CAdManager(Text serviceAddress, std::shared_ptr<MessageTarget> mainWindow,
                       AdManagerOptions options)
    : work_(std::make_shared<Work>(std::move(serviceAddress), std::move(mainWindow),
                                   std::move(options))) {
  // Each thread holds the shared state, so that it can outlive the manager.
  // Without a fetch thread the schedule never starts; without a schedule
  // thread no timed advertisement shows.
  scheduleThread_.Start([work = work_](const StopToken&) { work->AdScheduleThread(); });
  fetchThread_.Start([work = work_](const StopToken&) { work->AdFetchThread(); });
}

CAdManager::~CAdManager() {
  work_->Stop();
  // The fetch thread may be waiting in its send to the main window, and the
  // main window frees the manager on that window's thread: such a send is
  // let through while waiting, or each thread would wait for the other. A
  // thread not done by the deadline is stuck in a call that ignored the
  // abandonment; it ends on its own and touches only the shared state.
  const auto deadline = std::chrono::steady_clock::now() + kAdStopWait;
  fetchThread_.JoinUntil(deadline, HandlePendingSentMessages);
  scheduleThread_.JoinUntil(deadline, HandlePendingSentMessages);
}

bool CAdManager::WaitUntilIdle(std::chrono::milliseconds timeout) const {
  return fetchThread_.WaitUntilIdle(timeout);
}

bool CAdManager::ScheduleStarted() const { return work_->ScheduleStarted(); }

std::vector<AdEntry> CAdManager::SavedSendList() const { return work_->SavedSendList(); }

std::vector<AdEntry> CAdManager::CurrentSendList() const { return work_->CurrentSendList(); }

CAdManager::Work::Work(Text serviceAddress, std::shared_ptr<MessageTarget> mainWindow,
                       AdManagerOptions options)
    : mainWindow_(std::move(mainWindow)),
      serviceAddress_(std::move(serviceAddress)),
      settings_(options.settings ? *options.settings : SettingsFile::Instance()),
      programFolder_(options.programFolder.empty() ? ProgramFolder() : options.programFolder),
      clock_(options.clock ? *options.clock : SystemClock()),
      scheduleInterval_(options.scheduleInterval),
      packageLimits_(std::move(options.packageLimits)) {
  if (!programFolder_.empty() && programFolder_.back() != u'\\' && programFolder_.back() != u'/')
    programFolder_ += PathSeparator();
  // The saved list is complete before the fetch thread can look at it.
  LoadSavedSendList();
}

void CAdManager::Work::Stop() {
  std::vector<std::shared_ptr<HttpSession>> sessions;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    sessions = sessions_;
  }
  wake_.notify_all();
  for (const auto& session : sessions) session->Abort();
}

bool CAdManager::Work::ScheduleStarted() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return scheduleStarted_;
}

std::vector<AdEntry> CAdManager::Work::CurrentSendList() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return currentSendList_;
}

std::shared_ptr<HttpSession> CAdManager::Work::OpenSession(const HttpSessionOptions& options) {
  std::shared_ptr<HttpSession> session = Http().Open(options);
  std::lock_guard<std::mutex> lock(mutex_);
  // Opened after the stop: abandoned before it is used.
  if (stopping_)
    session->Abort();
  else
    sessions_.push_back(session);
  return session;
}

void CAdManager::Work::CloseSession(const std::shared_ptr<HttpSession>& session) {
  std::lock_guard<std::mutex> lock(mutex_);
  sessions_.erase(std::remove(sessions_.begin(), sessions_.end(), session), sessions_.end());
}

HttpResult CAdManager::Work::Fetch(const char16_t* agent, std::uint32_t timeoutMs,
                                   std::uint32_t retries, std::size_t maxBody, const Text& url,
                                   HttpTransfer transfer) {
  HttpSessionOptions options;
  options.agent = agent;
  options.connectTimeoutMs = timeoutMs;
  options.connectRetries = retries;
  options.maxBodyBytes = maxBody;
  const std::shared_ptr<HttpSession> session = OpenSession(options);
  HttpResult result = session->Get(url, kHttpWholeBody, transfer);
  CloseSession(session);
  return result;
}

bool CAdManager::Work::Stopping() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return stopping_;
}

Text CAdManager::Work::AdvertiseFolder() const { return programFolder_ + u"Advertise"; }

Text CAdManager::Work::SendFolder() const { return AdvertiseFolder() + PathSeparator() + u"send"; }

Text CAdManager::Work::RelativeToProgramFolder(const Text& path) const {
  if (path.compare(0, programFolder_.size(), programFolder_) == 0)
    return path.substr(programFolder_.size());
  return path;
}

void CAdManager::Work::LoadSavedSendList() {
  // "id<EOF>page<EOF>" per entry, and "time<EOF>" per entry in the same
  // order; a page or time whose separator is missing still counts.
  const std::vector<Text> send = SplitSettingsValue(
      settings_.ReadValue(kAdSendKey, ValueCoding::Enciphered), UnendedPart::kKept);
  const std::vector<Text> times = SplitSettingsValue(
      settings_.ReadValue(kAdTimeKey, ValueCoding::Enciphered), UnendedPart::kKept);
  for (std::size_t i = 0; i + 1 < send.size(); i += 2) {
    AdEntry entry;
    entry.id = send[i];
    entry.pagePath = send[i + 1];
    if (i / 2 < times.size()) entry.modifyTime = times[i / 2];
    if (!entry.id.empty() && !entry.pagePath.empty()) savedSendList_.push_back(std::move(entry));
  }
}

void CAdManager::Work::AdFetchThread() {
  if (serviceAddress_.empty() || Stopping()) return;
  const HttpResult answer =
      Fetch(kFetchAgent, kCatalogueTimeoutMs, kCatalogueRetries, kMaxCatalogueBytes,
            FormatText(endpoint::kAdvertisements, serviceAddress_), HttpTransfer::kText);
  if (Stopping()) return;
  // The status is not looked at: an error page simply holds no catalogue.
  // But an answer without any status line is no answer at all; it must not
  // pass for an empty catalogue, which would delete every send package. (The
  // HTTP seam reports it as a failure; the manager does not rely on that.)
  if (!answer.ok || answer.statusCode == 0) return;
  XmlDocument doc(Utf8ToText(UpToZeroBytesPerBlock(answer.body)));

  const Text installedRight = InstalledTime(settings_, kSideAdKey);
  const Text installedApp = InstalledTime(settings_, kRecommendationAdKey);
  const Text installedPop = InstalledTime(settings_, kPopupAdKey);

  if (doc.FindElement(u"result")) {
    while (doc.FindChildElement(u"ad")) {
      if (Stopping()) return;
      AdEntry entry;
      doc.EnterElement();
      // Each search goes on after the child found before it, so a child out
      // of this order is not found.
      const struct {
        const char16_t* name;
        Text* field;
      } kFields[] = {{u"key", &entry.key},           {u"id", &entry.id},
                     {u"type", &entry.type},         {u"modifyTime", &entry.modifyTime},
                     {u"filePath", &entry.pagePath}, {u"endTime", &entry.endTime},
                     {u"showTime", &entry.showTime}};
      for (const auto& f : kFields)
        if (doc.FindChildElement(f.name)) *f.field = doc.ChildElementText();
      if (doc.FindChildElement(u"feelTimeList")) {
        doc.EnterElement();
        while (doc.FindChildElement(u"feelTime"))
          entry.feelTimes.push_back({0, doc.ChildElementText()});
        doc.LeaveElement();
      }
      doc.LeaveElement();

      if (entry.key == kSideAdKey) {
        UpdateFixedAd(installedRight, entry);
        if (Stopping()) return;
        mainWindow_->Send(WM_AD_READY, 0, 0);
      } else if (entry.key == kRecommendationAdKey) {
        UpdateFixedAd(installedApp, entry);
      } else if (entry.key == kPopupAdKey) {
        UpdateFixedAd(installedPop, entry);
      } else if (entry.key == kAdSendKey) {
        std::lock_guard<std::mutex> lock(mutex_);
        currentSendList_.push_back(std::move(entry));
      }
    }
  }
  if (Stopping()) return;
  UpdateSendAds();
  if (Stopping()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    scheduleStarted_ = true;
  }
  wake_.notify_all();
}

void CAdManager::Work::UpdateFixedAd(const Text& installedTime, const AdEntry& entry) {
  if (ReadDecimalInt64(entry.modifyTime) <= ReadDecimalInt64(installedTime) || Stopping()) return;
  if (entry.type == u"1") {
    settings_.WriteValue(entry.key, entry.pagePath, ValueCoding::Enciphered);
    return;
  }
  if (entry.type != u"2") return;
  const char16_t* name = entry.key == kSideAdKey             ? u"Fix"
                         : entry.key == kRecommendationAdKey ? u"App"
                                                             : u"Pop";
  const Text folder = AdvertiseFolder() + PathSeparator() + name;
  const HttpResult answer = Fetch(kFixedAgent, kFixedTimeoutMs, kFixedRetries,
                                  kMaxPackageArchiveBytes, entry.pagePath, HttpTransfer::kBinary);
  if (!answer.ok || answer.statusCode != kHttpOk || Stopping()) return;
  // Only an archive that was really unpacked counts as installed; anything
  // else keeps the old folder, archive and value, so the package is fetched
  // again next run.
  if (!InstallPackage(answer.body, folder + u".zip", folder, packageLimits_)) return;
  settings_.WriteValue(entry.key,
                       entry.modifyTime + kSettingsSeparator + RelativeToProgramFolder(folder) +
                           PathSeparator() + kIndexPage,
                       ValueCoding::Enciphered);
}

void CAdManager::Work::UpdateSendAds() {
  CreateFolder(SendFolder());
  const std::size_t count = currentSendList_.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (Stopping()) return;
    AdEntry& entry = currentSendList_[i];
    const auto saved = std::find_if(savedSendList_.begin(), savedSendList_.end(),
                                    [&](const AdEntry& s) { return s.id == entry.id; });
    // A saved entry without a time was never installed (its download
    // failed); one whose page is gone (its folder was pruned while a
    // catalogue without it was in force) must come again.
    if (saved != savedSendList_.end() && !saved->modifyTime.empty() &&
        ReadDecimalInt64(saved->modifyTime) >= ReadDecimalInt64(entry.modifyTime) &&
        FileExists(programFolder_ + saved->pagePath)) {
      std::lock_guard<std::mutex> lock(mutex_);
      entry.pagePath = programFolder_ + saved->pagePath;
      continue;
    }
    // The id names a folder below "Advertise\send": one plain name, so that a
    // catalogue cannot point the download anywhere else.
    if (!IsSafeFileName(entry.id)) continue;
    const Text folder = SendFolder() + PathSeparator() + entry.id;
    CreateFolder(folder);
    DownloadSendPackage(entry, folder);
  }
  SaveSendList();
  PruneSendFolders();
}

void CAdManager::Work::DownloadSendPackage(AdEntry& entry, const Text& folder) {
  const Text zipFile = folder + PathSeparator() + entry.id + u".zip";
  const HttpResult answer = Fetch(kFetchAgent, kSendTimeoutMs, kSendRetries,
                                  kMaxPackageArchiveBytes, entry.pagePath, HttpTransfer::kBinary);
  if (!answer.ok || answer.statusCode != kHttpOk || Stopping()) return;
  if (!InstallPackage(answer.body, zipFile, folder, packageLimits_)) return;
  std::lock_guard<std::mutex> lock(mutex_);
  entry.pagePath = SendFolder() + PathSeparator() + entry.id + PathSeparator() + kIndexPage;
}

void CAdManager::Work::SaveSendList() {
  if (currentSendList_.empty()) return;
  std::vector<Text> sendParts, timeParts;
  for (const AdEntry& entry : currentSendList_) {
    sendParts.push_back(entry.id);
    sendParts.push_back(RelativeToProgramFolder(entry.pagePath));
    // An entry whose package is not on disk is saved without its time, so
    // that the next run downloads it again instead of taking the address
    // for a local page.
    const bool installed = entry.pagePath.compare(0, programFolder_.size(), programFolder_) == 0;
    timeParts.push_back(installed ? entry.modifyTime : Text());
  }
  const Text send = JoinSettingsValue(sendParts);
  const Text times = JoinSettingsValue(timeParts);
  // A list too long for the settings file is not stored at all. The times
  // alone would then pair with the ids of an older list and pass an old
  // package for a newer one: clear both, and the next run fetches every
  // package again.
  if (!settings_.WriteValue(kAdSendKey, send, ValueCoding::Enciphered) ||
      !settings_.WriteValue(kAdTimeKey, times, ValueCoding::Enciphered)) {
    settings_.WriteValue(kAdSendKey, Text(), ValueCoding::Plain);
    settings_.WriteValue(kAdTimeKey, Text(), ValueCoding::Plain);
  }
}

void CAdManager::Work::PruneSendFolders() {
  const Text sendFolder = SendFolder();
  for (const Text& name : ListSubfolders(sendFolder)) {
    const bool current = std::any_of(currentSendList_.begin(), currentSendList_.end(),
                                     [&](const AdEntry& e) { return e.id == name; });
    if (!current) DeleteFolderTree(sendFolder + PathSeparator() + name);
  }
}

void CAdManager::Work::AdScheduleThread() {
  std::unique_lock<std::mutex> lock(mutex_);
  // Created suspended: runs only once the fetch went through.
  wake_.wait(lock, [this] { return stopping_ || scheduleStarted_; });
  while (!stopping_) {
    if (wake_.wait_for(lock, scheduleInterval_, [this] { return stopping_; })) break;
    RunSchedulePass(currentSendList_, clock_, *mainWindow_);
  }
}

Text SideViewAddress(TextView storedValue, TextView programFolder) {
  const std::size_t separator = storedValue.find(kSettingsSeparator);
  const TextView page = separator == TextView::npos
                            ? storedValue
                            : storedValue.substr(separator + kSettingsSeparatorLength);
  Text address = LowerAscii(page);
  if (storedValue.empty()) return address;
  if (address.find(u"http://") == Text::npos) address.insert(0, Text(programFolder));
  return address;
}

}  // namespace kavrel
