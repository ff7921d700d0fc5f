/*
 * Turns the service's channel answer into records, keeps the latest records in one locked list,
 * fetches them on a worker thread, and shapes them into the panel's rows. FetchUserChannels reads
 * the catalogue's uuid and server, gets the answer over HTTP, parses it with ParseUserChannels,
 * replaces the list and then posts the refresh message. UserChannelFetch runs that fetch once on
 * its BackgroundWorker. The panel copies the list's records into a UserChannelPanelModel, whose
 * Fill must run before CellText has rows to answer for and TotalText has its format.
 */
#include "client/service/user_channels.h"

#include <algorithm>
#include <utility>

#include "client/service/http_get.h"
#include "client/service/service_catalog.h"
#include "client/service/service_endpoint.h"
#include "client/service/service_messages.h"
#include "common/platform/message_target.h"
#include "common/text/decimal_text.h"
#include "common/text/format.h"
#include "common/text/text_table.h"
#include "common/xml/xml_document.h"

namespace kavrel {

namespace {

// Adds the whole seconds of remainingMs to now and formats the local end time to the minute. The
// division truncates toward zero, so -1500 ms is -1 s: 10:00:30 becomes 10:00:29, shown as 10:00.
// An end that the clock cannot convert gives the empty text.
Text ExpiryText(std::int64_t remainingMs, const Clock& clock) {
  CalendarTime end;
  if (!clock.LocalTime(clock.Now() + remainingMs / 1000, end)) return Text();
  return FormatText(u"%04d-%02d-%02d %02d:%02d", end.year, end.month, end.day, end.hour,
                    end.minute);
}

}  // namespace

std::vector<UserChannelRecord> ParseUserChannels(const Text& answer, const Clock& clock) {
  std::vector<UserChannelRecord> records;
  XmlDocument doc(answer);
  // An answer with no root element, such as plain text, gives no records.
  if (!doc.FindElement()) return records;
  // Read once, outside the loop, since every free record shares this text.
  const Text endless = TextTable::Instance().Lookup(u"PAYFOR_ENDLESS");
  int index = 0;
  // Each tv child of the root becomes one record, and index counts them from 0 in answer order
  // whatever their content.
  while (doc.FindChildElement(u"tv")) {
    doc.EnterElement();
    UserChannelRecord record;
    record.index = index++;
    // Each lookup continues after the one before: the order is binding.
    if (doc.FindChildElement(u"name")) record.name = doc.ChildElementTextView();
    if (doc.FindChildElement(u"isCharge"))
      record.isCharge = ReadDecimalInt32(doc.ChildElementTextView());
    // Read as a 32-bit decimal, so 99999999999 ms is held as 2147483647 before it widens into the
    // 64-bit field.
    if (doc.FindChildElement(u"time")) record.time = ReadDecimalInt32(doc.ChildElementTextView());
    doc.LeaveElement();
    // Expiry depends on both isCharge and time, so it is computed only after the element is left
    // and all its children were tried.
    record.expiryText = record.isCharge ? ExpiryText(record.time, clock) : endless;
    records.push_back(std::move(record));
  }
  return records;
}

UserChannelList& UserChannelList::Instance() {
  // Allocated on the first call and never deleted, so it is never destroyed; a function-local
  // static is constructed once even with concurrent first callers.
  static UserChannelList* list = new UserChannelList();
  return *list;
}

void UserChannelList::Replace(std::vector<UserChannelRecord> records) {
  std::lock_guard<std::mutex> lock(mutex_);
  records_ = std::move(records);
}

// Returns a copy taken under the lock, so callers can read it while a worker replaces the list.
std::vector<UserChannelRecord> UserChannelList::Records() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return records_;
}

bool FetchUserChannels(ServiceCatalog& catalog, UserChannelList& list, MessageTarget* mainWindow,
                       const Clock& clock) {
  const Text uuid = catalog.uuid();
  const Text server = catalog.currentServer();
  // Without either value no request is made and the list is left untouched.
  if (uuid.empty() || server.empty()) return false;
  Text answer;
  Text error;
  // On a failed request the error text is dropped and the list keeps its old records. An answer
  // that parses to nothing still replaces the list with an empty one.
  if (!HttpGetText(FormatText(endpoint::kUserChannels, server, uuid), answer, error)) return false;
  list.Replace(ParseUserChannels(answer, clock));
  // Posted only after Replace, so a window that reads the list on this message sees the new
  // records. A null or gone window gets nothing, but the result is still true.
  if (mainWindow && mainWindow->Exists()) mainWindow->Post(WM_CHANNEL_PANEL_REFRESH, 0, 0);
  return true;
}

std::unique_ptr<UserChannelFetch> UserChannelFetch::Start(std::shared_ptr<MessageTarget> mainWindow,
                                                          ServiceCatalog& catalog,
                                                          UserChannelList& list,
                                                          const Clock& clock) {
  std::unique_ptr<UserChannelFetch> fetch(new UserChannelFetch());
  // Without a worker the panel shows the list as it stands.
  fetch->worker_.Start(
      [mainWindow = std::move(mainWindow), &catalog, &list, &clock](const StopToken&) {
        FetchUserChannels(catalog, list, mainWindow.get(), clock);
      });
  return fetch;
}

std::unique_ptr<UserChannelFetch> UserChannelFetch::Start(
    std::shared_ptr<MessageTarget> mainWindow) {
  // Uses the process-wide catalogue and list, with the header's default clock.
  return Start(std::move(mainWindow), ServiceCatalog::Instance(), UserChannelList::Instance());
}

// The worker holds only what outlives it: a fetch still running is left to
// end on its own.
UserChannelFetch::~UserChannelFetch() { worker_.JoinUntil(std::chrono::steady_clock::now()); }

// Blocks with no time limit, unlike the destructor.
void UserChannelFetch::Wait() { worker_.Join(); }

bool UserChannelFetch::WaitUntilIdle(std::chrono::milliseconds timeout) const {
  return worker_.WaitUntilIdle(timeout);
}

void UserChannelPanelModel::Fill(std::vector<UserChannelRecord> records, const Text& keyword,
                                 int typeItem) {
  // The model owns the records. The row pointers below point into records_, which stays unchanged
  // for the rest of Fill.
  records_ = std::move(records);
  std::vector<const UserChannelRecord*> freeRows;
  std::vector<const UserChannelRecord*> paidRows;
  for (const UserChannelRecord& record : records_) {
    // Looks for the keyword as an exact, case-sensitive part of the name; an empty keyword keeps
    // every record.
    if (!keyword.empty() && record.name.find(keyword) == Text::npos) continue;
    (record.isCharge ? paidRows : freeRows).push_back(&record);
  }
  // Stable, so that equal times keep list order and two inversions restore it.
  std::stable_sort(
      paidRows.begin(), paidRows.end(),
      [ascending = sortAscending_](const UserChannelRecord* a, const UserChannelRecord* b) {
        // Descending by default. With times 500, 900, 100 and 500 at indexes 0, 2, 4 and 5, the
        // paid order is 2, 0, 5, 4, and ascending gives 4, 0, 5, 2.
        return ascending ? a->time < b->time : a->time > b->time;
      });
  rows_.clear();
  // Rows store record indexes, not positions. Free rows come first, and any typeItem other than
  // the two filters keeps both groups.
  if (typeItem != kPanelTypePaid)
    for (const UserChannelRecord* record : freeRows) rows_.push_back(record->index);
  if (typeItem != kPanelTypeFree)
    for (const UserChannelRecord* record : paidRows) rows_.push_back(record->index);

  const TextTable& texts = TextTable::Instance();
  paidText_ = texts.Lookup(u"PAYFOR_TYPE_VIP");
  freeText_ = texts.Lookup(u"PAYFOR_TYPE_FREE");
  totalFormat_ = texts.Lookup(u"PAYFOR_TOTALNUM");
}

Text UserChannelPanelModel::CellText(int row, int tag, int column) const {
  // Only the row number is checked against rows_; the tag is looked up separately and need not
  // equal rows_[row].
  if (row < 0 || static_cast<std::size_t>(row) >= rows_.size()) return Text();
  const UserChannelRecord* record = nullptr;
  // A linear search by index rather than a position lookup, since indexes stay the same through
  // filtering. A tag that no record has gives the empty text.
  for (const UserChannelRecord& candidate : records_)
    if (candidate.index == tag) {
      record = &candidate;
      break;
    }
  if (!record) return Text();
  switch (column) {
    // Numbered from 1 in display order.
    case 0: return FormatText(u"%d", row + 1);
    case 1: return record->name;
    case 2: return record->isCharge ? paidText_ : freeText_;
    case 3: return record->expiryText;
    default: return Text();
  }
}

// Counts the rows shown after filtering, not all records.
Text UserChannelPanelModel::TotalText() const { return FormatText(totalFormat_, rows_.size()); }

}  // namespace kavrel
