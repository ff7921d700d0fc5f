// ProgrammeGuide: the programme schedule of every channel for today,
// tomorrow and the day after, from pcTvNotice.action, and the main window's
// guide questions: what plays now, what comes next, one channel's day.
//
// One list of channel records per day. Creation loads today on the calling
// thread and starts a worker for the two following days; afterwards a day is
// loaded again only when a query finds it without data, on a worker that
// reports with the query's message (WM_GUIDE_...: wParam 1 loaded, 0 failed,
// lParam the day). At most one such worker runs; a load asked for while one
// runs is dropped.
//
// Times are compared as text keys "DD:hh:mm:ss", the day of the month being
// the day of creation plus the day index (no month wrap: 31, 32, 33), and a
// programme's key its day's tag, ":" and its startTime. The base day stays
// that of creation for the whole run, so keys stop lining up with the clock
// after midnight.
//
// Threads: creation and the queries run on the UI thread; loads run there
// and on the workers. The state is guarded by one lock that is never held
// across a request, so a query never waits for the network; loads of one day
// run one after the other. The workers (BackgroundWorkers of the guide) share
// the state with the object and keep it alive: destroying the guide does not
// wait for them, and a worker that finishes afterwards posts only if the
// notify target still exists.
// The clock and the HTTP platform must outlive the workers (the system's do).
#pragma once

#include <chrono>
#include <memory>
#include <vector>

#include "common/platform/background_worker.h"
#include "common/platform/clock.h"
#include "common/platform/text.h"

namespace kavrel {

class MessageTarget;

struct ProgrammeItem {
  Text title;
  Text startDate;
  Text endDate;
  Text startTime;  // "hh:mm:ss", 24-hour clock; compared as text
};

// One channel's schedule for one day.
struct TvRecord {
  Text tvId;
  Text resId;
  Text tvName;
  std::vector<ProgrammeItem> items;  // in answer order
  Text dayTag;                       // base day + day index, "%02d"
};

// One row of a query result.
struct GuideEntry {
  Text tvId;
  Text tvName;
  ProgrammeItem item;
};

// Results of the queries.
constexpr int kGuideEntries = 0;      // entries appended
constexpr int kGuideLoadStarted = 1;  // the day had no data; a load was asked for
constexpr int kGuideNoData = 2;       // the day had no data; noLoad, nothing started
constexpr int kGuideNothing = -1;     // no entries, or the day's load came back empty

// The records of a pcTvNotice.action answer, each tagged `dayTag`; of two
// records with the same tvId and resId only the first is kept.
std::vector<TvRecord> ParseGuideAnswer(const Text& answer, const Text& dayTag);

class ProgrammeGuide {
 public:
  static constexpr int kDays = 3;

  // Notes the local time (its day of the month is the base day), loads day 0
  // on the calling thread and starts the worker for days 1 and 2.
  ProgrammeGuide(const Text& uuid, const Text& server, std::shared_ptr<MessageTarget> notifyWindow,
                 const Clock& clock = SystemClock());
  ~ProgrammeGuide();
  ProgrammeGuide(const ProgrammeGuide&) = delete;
  ProgrammeGuide& operator=(const ProgrammeGuide&) = delete;

  // Replaces uuid and server, each only when the new value is not empty.
  void Rebind(const Text& uuid, const Text& server);

  // Fetches day d (0..2): false without a uuid, for another d, or without an
  // answer (the day's data then stays as it was).
  bool LoadDay(int d);
  // LoadDay(d) on a worker that then posts `message`; dropped while another
  // such worker runs.
  void StartLoadDay(int d, unsigned message);

  // The queries append to `out` (the caller's) and answer kGuide...; with
  // noLoad a day without data starts no load.
  // Per channel of today, the programme that started last.
  int NowPlaying(std::vector<GuideEntry>& out, bool noLoad);
  // Per channel of today and tomorrow, the first programme not yet started,
  // looked for today, then tomorrow, then the day after.
  int NextProgrammes(std::vector<GuideEntry>& out, bool noLoad);
  // Every programme of channel tvId on day d.
  int DayProgrammes(int d, const Text& tvId, std::vector<GuideEntry>& out, bool noLoad);

  // The base day of the time keys, as created.
  CalendarTime Created() const;
  // Waits until no worker of this guide runs; false on time-out.
  bool WaitUntilIdle(std::chrono::milliseconds timeout) const;

 private:
  struct State;
  using Day = std::shared_ptr<const std::vector<TvRecord>>;

  // The common first steps of a query: kGuideEntries with the day's records
  // in `day`, or the result the query answers at once (having started the
  // day's load for kGuideLoadStarted).
  int TakeDay(int d, unsigned message, bool noLoad, Day& day);

  std::shared_ptr<State> state_;
  BackgroundWorker firstDays_;  // the creation's load of days 1 and 2
  BackgroundWorker dayLoad_;    // StartLoadDay's
};

}  // namespace kavrel
