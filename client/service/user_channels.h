// The account's channels and their terms (pcUserTv.action), and what the
// user channel panel shows of them: the keyword and type filters, the sort
// of the paid channels by remaining time, the texts of the list's columns
// and of the row count.
//
// The panel window (Windows) starts a UserChannelFetch when it is created,
// waits for it before its first fill, and asks a UserChannelPanelModel for
// its rows and texts on every fill and list callback. The fetch's worker
// replaces the program's one UserChannelList and posts
// WM_CHANNEL_PANEL_REFRESH to the main window.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "common/platform/background_worker.h"
#include "common/platform/clock.h"
#include "common/platform/text.h"

namespace kavrel {

class MessageTarget;
class ServiceCatalog;

struct UserChannelRecord {
  int index = 0;  // position of its tv element in the answer, from 0
  Text name;
  int isCharge = 0;       // non-zero: a paid channel
  std::int64_t time = 0;  // remaining subscription time, milliseconds
  Text expiryText;        // paid: local "YYYY-MM-DD hh:mm" of the end; free: "PAYFOR_ENDLESS"
};

// The records of an answer, expiry texts computed against `clock`. A tv
// without isCharge is free; one without time has 0 left.
std::vector<UserChannelRecord> ParseUserChannels(const Text& answer, const Clock& clock);

// The program's list of the account's channels, replaced by each fetch.
// Safe on any thread.
class UserChannelList {
 public:
  static UserChannelList& Instance();  // made on first use, never destroyed
  void Replace(std::vector<UserChannelRecord> records);
  std::vector<UserChannelRecord> Records() const;

 private:
  mutable std::mutex mutex_;
  std::vector<UserChannelRecord> records_;
};

// One fetch, on the calling thread: nothing without a uuid and a current
// server in the catalogue; the list stays as it was without an answer;
// otherwise the list is replaced and, while it exists, the main window gets
// WM_CHANNEL_PANEL_REFRESH (0, 0). True when the list was replaced.
bool FetchUserChannels(ServiceCatalog& catalog, UserChannelList& list, MessageTarget* mainWindow,
                       const Clock& clock = SystemClock());

// FetchUserChannels on a worker thread. The worker uses only the objects
// given, which must outlive it (in the program they are process-wide):
// destroying the handle does not wait, and a worker still running then ends
// on its own. Used on one thread (the panel's).
class UserChannelFetch {
 public:
  static std::unique_ptr<UserChannelFetch> Start(std::shared_ptr<MessageTarget> mainWindow,
                                                 ServiceCatalog& catalog, UserChannelList& list,
                                                 const Clock& clock = SystemClock());
  // The process-wide catalogue and list.
  static std::unique_ptr<UserChannelFetch> Start(std::shared_ptr<MessageTarget> mainWindow);

  ~UserChannelFetch();
  UserChannelFetch(const UserChannelFetch&) = delete;
  UserChannelFetch& operator=(const UserChannelFetch&) = delete;

  // Blocks until the worker has ended (at once after the first time).
  void Wait();
  // Waits until the worker has ended or the time-out; true when it has.
  bool WaitUntilIdle(std::chrono::milliseconds timeout) const;

 private:
  UserChannelFetch() = default;
  BackgroundWorker worker_;
};

// The panel's type filter: the items of its "typelist" combo box.
constexpr int kPanelTypeAll = 0;  // free channels, then paid ones
constexpr int kPanelTypeFree = 1;
constexpr int kPanelTypePaid = 2;

// What the panel's list shows. Used on the UI thread only.
class UserChannelPanelModel {
 public:
  // Chooses the rows: the records whose name contains `keyword` (exact,
  // case-sensitive; all when it is empty), free ones in list order, paid ones
  // by remaining time (longest first unless sorted ascending), kept by
  // `typeItem`. Another typeItem shows all.
  void Fill(std::vector<UserChannelRecord> records, const Text& keyword, int typeItem);
  void InvertSort() { sortAscending_ = !sortAscending_; }
  bool SortAscending() const { return sortAscending_; }

  // The tags (record indexes) of the rows, in display order.
  const std::vector<int>& RowTags() const { return rows_; }
  // The text of column 0 (row number from 1), 1 (name), 2 (the text of
  // "PAYFOR_TYPE_VIP" or "PAYFOR_TYPE_FREE") or 3 (expiry) of row `row`
  // showing the record with index `tag`; empty for a row, tag or column
  // outside the data.
  Text CellText(int row, int tag, int column) const;
  // "PAYFOR_TOTALNUM" formatted with the number of rows.
  Text TotalText() const;

 private:
  bool sortAscending_ = false;
  std::vector<UserChannelRecord> records_;
  std::vector<int> rows_;
  // The language texts, read once per fill: the list asks for every cell.
  Text paidText_;
  Text freeText_;
  Text totalFormat_;
};

}  // namespace kavrel
