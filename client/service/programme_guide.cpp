#include "client/service/programme_guide.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "client/service/http_get.h"
#include "client/service/service_endpoint.h"
#include "client/service/service_messages.h"
#include "common/platform/message_target.h"
#include "common/text/format.h"
#include "common/xml/xml_document.h"

namespace kavrel {

namespace {

// Reads the next child `name` into `field`; a missing child gives empty text.
// The lookup continues after the previous hit, so the order is binding.
void ReadChild(XmlDocument& doc, const char16_t* name, Text& field) {
  field = doc.FindChildElement(name) ? doc.ChildElementText() : Text();
}

bool HasTvId(const std::vector<GuideEntry>& out, const Text& tvId) {
  for (const GuideEntry& entry : out)
    if (entry.tvId == tvId) return true;
  return false;
}

Text TimeKey(const TvRecord& record, const ProgrammeItem& item) {
  return record.dayTag + u":" + item.startTime;
}

// Position of the first item of `record` whose key is not before `now`;
// items.size() when every item lies before it.
std::size_t FirstNotBefore(const TvRecord& record, const Text& now) {
  std::size_t i = 0;
  while (i < record.items.size() && TimeKey(record, record.items[i]) < now) ++i;
  return i;
}

}  // namespace

std::vector<TvRecord> ParseGuideAnswer(const Text& answer, const Text& dayTag) {
  std::vector<TvRecord> records;
  XmlDocument doc(answer);
  if (!doc.FindElement()) return records;
  while (doc.FindChildElement(u"tv")) {
    doc.EnterElement();
    TvRecord record;
    ReadChild(doc, u"tvId", record.tvId);
    ReadChild(doc, u"resId", record.resId);
    ReadChild(doc, u"tvName", record.tvName);
    while (doc.FindChildElement(u"tvItem")) {
      doc.EnterElement();
      ProgrammeItem item;
      ReadChild(doc, u"title", item.title);
      ReadChild(doc, u"startDate", item.startDate);
      ReadChild(doc, u"endDate", item.endDate);
      ReadChild(doc, u"startTime", item.startTime);
      doc.LeaveElement();
      record.items.push_back(std::move(item));
    }
    doc.LeaveElement();
    bool known = false;
    for (const TvRecord& kept : records)
      if (kept.tvId == record.tvId && kept.resId == record.resId) {
        known = true;
        break;
      }
    if (known) continue;
    record.dayTag = dayTag;
    records.push_back(std::move(record));
  }
  return records;
}

struct ProgrammeGuide::State {
  State(const Clock& c, std::shared_ptr<MessageTarget> target)
      : clock(c), notifyWindow(std::move(target)) {}

  const Clock& clock;
  const std::shared_ptr<MessageTarget> notifyWindow;
  CalendarTime created;

  // Guards every field below; never held across a request.
  mutable std::mutex mutex;
  mutable std::condition_variable idle;
  Text uuid;
  Text server;
  std::vector<TvRecord> days[kDays];
  bool loaded[kDays] = {false, false, false};       // a load completed with an answer
  bool loadedEmpty[kDays] = {false, false, false};  // ... and it held no channel
  bool loadRunning = false;                         // StartLoadDay's worker runs
  int workers = 0;                                  // workers of any kind running

  // Held across a day's request and parse: loads of one day run in turn.
  std::mutex loadLocks[kDays];

  bool LoadDay(int d);
  // The common first steps of a query: kGuideEntries with the day's records
  // in `copy`, or the result the query answers at once.
  int TakeDay(const std::shared_ptr<State>& self, int d, unsigned message, bool noLoad,
              std::vector<TvRecord>& copy);
  // A copy of day d when it is loaded with data; empty otherwise.
  std::vector<TvRecord> LoadedDay(int d) const;
  void WorkerDone(bool loadWorker);
  // StartLoadDay: LoadDay(d) on a worker that then posts `message`.
  static void StartLoad(const std::shared_ptr<State>& state, int d, unsigned message);
  Text NowKey() const;
};

bool ProgrammeGuide::State::LoadDay(int d) {
  if (d < 0 || d >= kDays) return false;
  std::lock_guard<std::mutex> load(loadLocks[d]);
  Text id;
  Text base;
  {
    std::lock_guard<std::mutex> lock(mutex);
    id = uuid;
    base = server;
  }
  if (id.empty()) return false;
  CalendarTime today;
  if (!clock.LocalTime(clock.Now(), today)) return false;
  int year = today.year, month = today.month, day = today.day;
  AddDays(year, month, day, d);
  const Text url = FormatText(endpoint::kGuide, base, id, year, month, day, year, month, day);
  Text answer;
  Text error;
  if (!HttpGetText(url, answer, error)) return false;
  std::vector<TvRecord> records = ParseGuideAnswer(answer, FormatText(u"%02d", created.day + d));
  std::lock_guard<std::mutex> lock(mutex);
  days[d] = std::move(records);
  loaded[d] = true;
  loadedEmpty[d] = days[d].empty();
  return true;
}

std::vector<TvRecord> ProgrammeGuide::State::LoadedDay(int d) const {
  std::lock_guard<std::mutex> lock(mutex);
  if (!loaded[d] || loadedEmpty[d]) return {};
  return days[d];
}

void ProgrammeGuide::State::WorkerDone(bool loadWorker) {
  std::lock_guard<std::mutex> lock(mutex);
  if (loadWorker) loadRunning = false;
  --workers;
  idle.notify_all();
}

Text ProgrammeGuide::State::NowKey() const {
  CalendarTime now;
  if (!clock.LocalTime(clock.Now(), now)) return Text();
  return FormatText(u"%02d:%02d:%02d:%02d", now.day, now.hour, now.minute, now.second);
}

int ProgrammeGuide::State::TakeDay(const std::shared_ptr<State>& self, int d, unsigned message,
                                   bool noLoad, std::vector<TvRecord>& copy) {
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (loadedEmpty[d]) return kGuideNothing;
    copy = loaded[d] ? days[d] : std::vector<TvRecord>();
  }
  if (!copy.empty()) return kGuideEntries;
  if (noLoad) return kGuideNoData;
  StartLoad(self, d, message);
  return kGuideLoadStarted;
}

void ProgrammeGuide::State::StartLoad(const std::shared_ptr<State>& state, int d,
                                      unsigned message) {
  if (d < 0 || d >= kDays) return;
  {
    std::lock_guard<std::mutex> lock(state->mutex);
    if (state->loadRunning) return;  // one at a time; this one is dropped
    state->loadRunning = true;
    ++state->workers;
  }
  try {
    std::thread([state, d, message] {
      const bool ok = state->LoadDay(d);
      const std::shared_ptr<MessageTarget>& target = state->notifyWindow;
      if (target && target->Exists()) target->Post(message, ok ? 1 : 0, d);
      state->WorkerDone(true);
    }).detach();
  } catch (const std::system_error&) {
    state->WorkerDone(true);  // no thread: as if the load had failed unseen
  }
}

ProgrammeGuide::ProgrammeGuide(const Text& uuid, const Text& server,
                               std::shared_ptr<MessageTarget> notifyWindow, const Clock& clock)
    : state_(std::make_shared<State>(clock, std::move(notifyWindow))) {
  if (!clock.LocalTime(clock.Now(), state_->created)) state_->created = CalendarTime();
  state_->uuid = uuid;
  state_->server = server;
  state_->LoadDay(0);
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    ++state_->workers;
  }
  try {
    std::thread([state = state_] {
      for (int d = 1; d < kDays; ++d)
        if (state->LoadedDay(d).empty()) state->LoadDay(d);
      state->WorkerDone(false);
    }).detach();
  } catch (const std::system_error&) {
    state_->WorkerDone(false);  // the queries will load the days when asked
  }
}

ProgrammeGuide::~ProgrammeGuide() = default;

void ProgrammeGuide::Rebind(const Text& uuid, const Text& server) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  if (!uuid.empty()) state_->uuid = uuid;
  if (!server.empty()) state_->server = server;
}

bool ProgrammeGuide::LoadDay(int d) { return state_->LoadDay(d); }

void ProgrammeGuide::StartLoadDay(int d, unsigned message) { State::StartLoad(state_, d, message); }

int ProgrammeGuide::NowPlaying(std::vector<GuideEntry>& out, bool noLoad) {
  std::vector<TvRecord> today;
  const int taken = state_->TakeDay(state_, 0, WM_GUIDE_PLAYING_READY, noLoad, today);
  if (taken != kGuideEntries) return taken;
  const Text now = state_->NowKey();
  for (const TvRecord& record : today) {
    const std::size_t next = FirstNotBefore(record, now);
    // Nothing has started yet, or the day's last programme has: no entry.
    if (next == 0 || next == record.items.size()) continue;
    if (HasTvId(out, record.tvId)) continue;
    out.push_back({record.tvId, record.tvName, record.items[next - 1]});
  }
  return out.empty() ? kGuideNothing : kGuideEntries;
}

int ProgrammeGuide::NextProgrammes(std::vector<GuideEntry>& out, bool noLoad) {
  std::vector<TvRecord> days[kDays];
  const int taken = state_->TakeDay(state_, 0, WM_GUIDE_PLAYLIST_READY, noLoad, days[0]);
  if (taken != kGuideEntries) return taken;
  days[1] = state_->LoadedDay(1);
  days[2] = state_->LoadedDay(2);
  const Text now = state_->NowKey();

  std::vector<Text> ids;
  for (int d = 0; d < 2; ++d)
    for (const TvRecord& record : days[d]) {
      bool known = false;
      for (const Text& id : ids) known = known || id == record.tvId;
      if (!known) ids.push_back(record.tvId);
    }

  for (const Text& id : ids)
    for (const std::vector<TvRecord>& day : days)
      for (const TvRecord& record : day) {
        if (record.tvId != id || HasTvId(out, id)) continue;
        const std::size_t next = FirstNotBefore(record, now);
        if (next < record.items.size()) out.push_back({record.tvId, record.tvName, record.items[next]});
      }
  return out.empty() ? kGuideNothing : kGuideEntries;
}

int ProgrammeGuide::DayProgrammes(int d, const Text& tvId, std::vector<GuideEntry>& out,
                                  bool noLoad) {
  if (d < 0 || d >= kDays) return kGuideNothing;
  std::vector<TvRecord> day;
  const int taken =
      state_->TakeDay(state_, d, WM_GUIDE_DAY1_READY + static_cast<unsigned>(d), noLoad, day);
  if (taken != kGuideEntries) return taken;
  for (const TvRecord& record : day)
    if (record.tvId == tvId)
      for (const ProgrammeItem& item : record.items) out.push_back({record.tvId, record.tvName, item});
  return out.empty() ? kGuideNothing : kGuideEntries;
}

CalendarTime ProgrammeGuide::Created() const { return state_->created; }

bool ProgrammeGuide::WaitIdle(std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(state_->mutex);
  return state_->idle.wait_for(lock, timeout, [this] { return state_->workers == 0; });
}

}  // namespace kavrel
