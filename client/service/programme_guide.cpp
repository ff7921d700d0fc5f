#include "client/service/programme_guide.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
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
  field = doc.FindChildElement(name) ? doc.ChildElementTextView() : TextView();
}

// The tvIds of `out` (what the caller passed in and what was added since).
std::unordered_set<Text> TvIdsOf(const std::vector<GuideEntry>& out) {
  std::unordered_set<Text> ids;
  for (const GuideEntry& entry : out) ids.insert(entry.tvId);
  return ids;
}

// True when the item's time key, the record's day tag, ":" and the item's
// startTime, sorts before `now`; compared in place, without building the key.
bool KeyBefore(const TvRecord& record, const ProgrammeItem& item, const Text& now) {
  const Text& tag = record.dayTag;
  const Text& time = item.startTime;
  const std::size_t length = tag.size() + 1 + time.size();
  for (std::size_t i = 0; i < length && i < now.size(); ++i) {
    const char16_t c = i < tag.size() ? tag[i] : i == tag.size() ? u':' : time[i - tag.size() - 1];
    if (c != now[i]) return c < now[i];
  }
  return length < now.size();
}

// Position of the first item of `record` whose key is not before `now`;
// items.size() when every item lies before it.
std::size_t FirstNotBefore(const TvRecord& record, const Text& now) {
  std::size_t i = 0;
  while (i < record.items.size() && KeyBefore(record, record.items[i], now)) ++i;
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
  using Day = ProgrammeGuide::Day;

  State(const Clock& c, std::shared_ptr<MessageTarget> target)
      : clock(c), notifyWindow(std::move(target)) {}

  const Clock& clock;
  const std::shared_ptr<MessageTarget> notifyWindow;
  CalendarTime created;

  // Guards every field below; never held across a request.
  mutable std::mutex mutex;
  Text uuid;
  Text server;
  // Replaced whole by each load, never changed in place: a query keeps the
  // day it took without copying it.
  Day days[kDays];
  bool loaded[kDays] = {false, false, false};       // a load completed with an answer
  bool loadedEmpty[kDays] = {false, false, false};  // ... and it held no channel

  // Held across a day's request and parse: loads of one day run in turn.
  std::mutex loadLocks[kDays];

  bool LoadDay(int d);
  // kGuideEntries with the day's records in `day`, kGuideLoadStarted when
  // the day has no data and a load should start, or what the query answers.
  int TakeDay(int d, bool noLoad, Day& day);
  // Day d when it is loaded with data; null otherwise.
  Day LoadedDay(int d) const;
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
  loadedEmpty[d] = records.empty();
  days[d] = std::make_shared<const std::vector<TvRecord>>(std::move(records));
  loaded[d] = true;
  return true;
}

ProgrammeGuide::Day ProgrammeGuide::State::LoadedDay(int d) const {
  std::lock_guard<std::mutex> lock(mutex);
  if (!loaded[d] || loadedEmpty[d]) return nullptr;
  return days[d];
}

Text ProgrammeGuide::State::NowKey() const {
  CalendarTime now;
  if (!clock.LocalTime(clock.Now(), now)) return Text();
  return FormatText(u"%02d:%02d:%02d:%02d", now.day, now.hour, now.minute, now.second);
}

int ProgrammeGuide::State::TakeDay(int d, bool noLoad, Day& day) {
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (loadedEmpty[d]) return kGuideNothing;
    day = loaded[d] ? days[d] : nullptr;
  }
  if (day && !day->empty()) return kGuideEntries;
  return noLoad ? kGuideNoData : kGuideLoadStarted;
}

int ProgrammeGuide::TakeDay(int d, unsigned message, bool noLoad, Day& day) {
  const int taken = state_->TakeDay(d, noLoad, day);
  if (taken == kGuideLoadStarted) StartLoadDay(d, message);
  return taken;
}

ProgrammeGuide::ProgrammeGuide(const Text& uuid, const Text& server,
                               std::shared_ptr<MessageTarget> notifyWindow, const Clock& clock)
    : state_(std::make_shared<State>(clock, std::move(notifyWindow))) {
  if (!clock.LocalTime(clock.Now(), state_->created)) state_->created = CalendarTime();
  state_->uuid = uuid;
  state_->server = server;
  state_->LoadDay(0);
  // Without a worker the queries load the days when asked.
  firstDays_.Start([state = state_](const StopToken&) {
    for (int d = 1; d < kDays; ++d)
      if (!state->LoadedDay(d)) state->LoadDay(d);
  });
}

// The workers hold the state: those still running are left to end on their own.
ProgrammeGuide::~ProgrammeGuide() {
  const auto now = std::chrono::steady_clock::now();
  firstDays_.JoinUntil(now);
  dayLoad_.JoinUntil(now);
}

void ProgrammeGuide::Rebind(const Text& uuid, const Text& server) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  if (!uuid.empty()) state_->uuid = uuid;
  if (!server.empty()) state_->server = server;
}

bool ProgrammeGuide::LoadDay(int d) { return state_->LoadDay(d); }

void ProgrammeGuide::StartLoadDay(int d, unsigned message) {
  if (d < 0 || d >= kDays) return;
  // Under Wine, a thread started while another one ends could wait for ever
  // to run: the creation's worker, when done, is joined first (the load
  // worker joins its own previous thread).
  if (firstDays_.Idle()) firstDays_.Join();
  // One at a time: a load asked for while one runs is dropped. Without a
  // worker the load fails unseen.
  dayLoad_.StartIfIdle([state = state_, d, message](const StopToken&) {
    const bool ok = state->LoadDay(d);
    const std::shared_ptr<MessageTarget>& target = state->notifyWindow;
    if (target && target->Exists()) target->Post(message, ok ? 1 : 0, d);
  });
}

int ProgrammeGuide::NowPlaying(std::vector<GuideEntry>& out, bool noLoad) {
  Day today;
  const int taken = TakeDay(0, WM_GUIDE_PLAYING_READY, noLoad, today);
  if (taken != kGuideEntries) return taken;
  const Text now = state_->NowKey();
  std::unordered_set<Text> listed = TvIdsOf(out);
  for (const TvRecord& record : *today) {
    const std::size_t next = FirstNotBefore(record, now);
    // Nothing has started yet, or the day's last programme has: no entry.
    if (next == 0 || next == record.items.size()) continue;
    if (!listed.insert(record.tvId).second) continue;
    out.push_back({record.tvId, record.tvName, record.items[next - 1]});
  }
  return out.empty() ? kGuideNothing : kGuideEntries;
}

int ProgrammeGuide::NextProgrammes(std::vector<GuideEntry>& out, bool noLoad) {
  Day days[kDays];
  const int taken = TakeDay(0, WM_GUIDE_PLAYLIST_READY, noLoad, days[0]);
  if (taken != kGuideEntries) return taken;
  days[1] = state_->LoadedDay(1);
  days[2] = state_->LoadedDay(2);
  const Text now = state_->NowKey();

  // The channels of today and tomorrow in order of first appearance, each
  // with its records of the three days, day by day.
  std::vector<const Text*> ids;
  std::unordered_map<Text, std::vector<const TvRecord*>> recordsOf;
  for (int d = 0; d < kDays; ++d) {
    if (!days[d]) continue;
    for (const TvRecord& record : *days[d]) {
      auto found = recordsOf.find(record.tvId);
      if (found == recordsOf.end()) {
        if (d == 2) continue;  // a channel of the third day only is not asked about
        found = recordsOf.emplace(record.tvId, std::vector<const TvRecord*>()).first;
        ids.push_back(&found->first);
      }
      found->second.push_back(&record);
    }
  }

  std::unordered_set<Text> listed = TvIdsOf(out);
  for (const Text* id : ids) {
    if (listed.count(*id)) continue;
    for (const TvRecord* record : recordsOf[*id]) {
      const std::size_t next = FirstNotBefore(*record, now);
      if (next < record->items.size()) {
        out.push_back({record->tvId, record->tvName, record->items[next]});
        listed.insert(*id);
        break;
      }
    }
  }
  return out.empty() ? kGuideNothing : kGuideEntries;
}

int ProgrammeGuide::DayProgrammes(int d, const Text& tvId, std::vector<GuideEntry>& out,
                                  bool noLoad) {
  if (d < 0 || d >= kDays) return kGuideNothing;
  Day day;
  const int taken = TakeDay(d, WM_GUIDE_DAY1_READY + static_cast<unsigned>(d), noLoad, day);
  if (taken != kGuideEntries) return taken;
  for (const TvRecord& record : *day)
    if (record.tvId == tvId)
      for (const ProgrammeItem& item : record.items)
        out.push_back({record.tvId, record.tvName, item});
  return out.empty() ? kGuideNothing : kGuideEntries;
}

CalendarTime ProgrammeGuide::Created() const { return state_->created; }

bool ProgrammeGuide::WaitUntilIdle(std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  if (!firstDays_.WaitUntilIdle(timeout)) return false;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return dayLoad_.WaitUntilIdle(std::max(left, std::chrono::milliseconds(0)));
}

}  // namespace kavrel
