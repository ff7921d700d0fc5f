/*
 * Runs the channel column of the main window. It loads the catalogue's groups and channels into
 * skin controls, plays a chosen channel through the player and session, marks the playing row, and
 * handles the column's clicks and keys. A ChannelColumn holds the control manager, the window that
 * gives it timers, login and the loading picture, and the services it reads from. Between calls it
 * carries the playing channel key (set by MarkPlaying, emptied by ClearPlayingMarks), the
 * list-load countdown, and the typed search prefix with its time. It starts and stops the
 * list-load and session-pulse timers on its window.
 */
#include "client/app/channel_column.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>

#include "client/app/player_host.h"
#include "client/app_rules/tray_icon_record.h"
#include "client/messages/client_messages.h"
#include "client/service/login_session.h"
#include "client/service/service_catalog.h"
#include "client/stats/usage_reporter.h"
#include "common/text/format.h"
#include "common/text/text_table.h"

namespace kavrel {

namespace {

Text Lookup(const char16_t* key) { return TextTable::Instance().Lookup(key); }

// The loading box and the animated picture, centred in the column.
constexpr int kLoadBoxWidth = 100;
constexpr int kLoadBoxHeight = 99;
constexpr int kPictureWidth = 19;
constexpr int kPictureHeight = 20;

// Centres the box by halving the spare space: in a 300 by 400 column at (10, 20), left is 10 +
// (300 - 100) / 2 = 110 and top is 20 + (400 - 99) / 2 = 170, with integer division.
UiRect LoadBoxIn(const UiRect& r) {
  const int left = r.left + (r.Width() - kLoadBoxWidth) / 2;
  const int top = r.top + (r.Height() - kLoadBoxHeight) / 2;
  return UiRect{left, top, left + kLoadBoxWidth, top + kLoadBoxHeight};
}

// Centred horizontally like the load box, but raised 45 pixels above the vertical centre; in the
// same column, y is (400 - 20) / 2 + 20 - 45 = 165.
UiRect PictureIn(const UiRect& r) {
  const int x = r.left + (r.Width() - kPictureWidth) / 2;
  const int y = (r.Height() - kPictureHeight) / 2 + r.top - 45;
  return UiRect{x, y, x + kPictureWidth, y + kPictureHeight};
}

// Marks the group rows the column added to "channeltype".
constexpr std::uintptr_t kGroupRowTag = 0x47525550;

// Lowercases one UTF-16 unit through towlower, which follows the current C locale.
char16_t Folded(char16_t c) { return static_cast<char16_t>(std::towlower(static_cast<wint_t>(c))); }

// Case-insensitive prefix test; a prefix longer than the text never matches.
bool StartsWithFolded(const Text& text, const Text& prefix) {
  if (prefix.size() > text.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (Folded(text[i]) != Folded(prefix[i])) return false;
  return true;
}

}  // namespace

ChannelColumn::ChannelColumn(CControlManagerUI& pm, ChannelColumnWindow& window,
                             ChannelColumnServices services)
    : pm_(pm),
      window_(window),
      services_(std::move(services)),
      pulse_(*services_.catalog, *services_.session, *services_.warnings) {}

// A milliseconds function in the services replaces the steady clock when present; the steady
// clock's count only serves for differences, as in the typing pause.
std::int64_t ChannelColumn::NowMs() const {
  if (services_.milliseconds) return services_.milliseconds();
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// ---------------------------------------------------------------------------
// Lists and loading

void ChannelColumn::ShowChannelList() {
  window_.ShowListLoadingPicture(false);
  if (CControlUI* retry = pm_.FindControl(u"listloadgifbk")) retry->SetVisible(false);
  // An empty catalogue hides the list and shows the loading box with a countdown; the first tick
  // runs at once, so the label starts at kListLoadSeconds.
  if (services_.catalog->catalogResult() == kCatalogueEmpty) {
    // Start the countdown.
    if (CControlUI* layout = pm_.FindControl(u"listlayout")) layout->SetVisible(false);
    if (CControlUI* load = pm_.FindControl(u"listload")) load->SetVisible(true);
    window_.StartTimer(TIMER_LIST_LOAD, kListLoadTickMs);
    listLoadCountdown_ = kListLoadSeconds;
    CountdownTick();
    PlaceListLoadingViews();
    return;
  }
  // Groups are filled before channels because FillChannels reads the selected group row.
  if (CControlUI* layout = pm_.FindControl(u"listlayout")) layout->SetVisible(true);
  FillGroups();
  FillChannels();
  if (CControlUI* load = pm_.FindControl(u"listload")) load->SetVisible(false);
}

// Formats the count and then decrements it: with a start of 3 the label shows 3, then 2 and 1 on
// timer ticks, and OnListLoadTimer retries on the next tick. The decrement comes before the
// empty-text check, so the countdown ends even without a label text.
void ChannelColumn::CountdownTick() {
  const Text text = Format(Lookup(u"WND_LOAD_TIMER"), listLoadCountdown_);
  --listLoadCountdown_;
  if (text.empty()) return;
  if (CControlUI* label = pm_.FindControl(u"listloadtime")) label->SetText(text);
}

void ChannelColumn::OnListLoadTimer() {
  if (listLoadCountdown_ > 0) {
    CountdownTick();
  } else {
    RetryListLoading();
  }
}

// Asks the catalogue to reload, stops the countdown timer and swaps the loading box for the
// animated picture and the retry background.
void ChannelColumn::RetryListLoading() {
  services_.catalog->StartReload();
  if (CControlUI* load = pm_.FindControl(u"listload")) load->SetVisible(false);
  window_.StopTimer(TIMER_LIST_LOAD);
  if (CControlUI* layout = pm_.FindControl(u"listlayout")) {
    const UiRect r = layout->GetPos();
    window_.MoveListLoadingPicture(PictureIn(r));
    if (CControlUI* button = pm_.FindControl(u"listloadgifbkbtn")) {
      const UiRect fixed = button->GetFixedXY();
      // The button is centred from fixed sizes: in a 300 by 400 layout, x = (300 - 70) / 2 = 115
      // and y = (400 - 46) / 2 - 5 = 172; its own width and height are kept.
      const int x = (r.Width() - 70) / 2;
      const int y = (r.Height() - 46) / 2 - 5;
      button->SetFixedRect(UiRect{x, y, x + fixed.Width(), y + fixed.Height()});
    }
  }
  window_.ShowListLoadingPicture(true);
  if (CControlUI* retry = pm_.FindControl(u"listloadgifbk")) retry->SetVisible(true);
}

void ChannelColumn::PlaceListLoadingViews() {
  CControlUI* layout = pm_.FindControl(u"listlayout");
  // Without the list layout nothing is placed.
  if (!layout) return;
  const UiRect r = layout->GetPos();
  if (CControlUI* load = pm_.FindControl(u"listload")) load->SetPos(LoadBoxIn(r));
  window_.MoveListLoadingPicture(PictureIn(r));
}

void ChannelColumn::FillGroups() {
  auto* combo = dynamic_cast<CComboUI*>(pm_.FindControl(u"channeltype"));
  if (!combo) return;
  const std::vector<GroupRecord> groups = services_.catalog->Groups();
  // An empty group list leaves the combo untouched, including rows from an earlier fill.
  if (groups.empty()) return;
  // A reloaded catalogue replaces the groups of the previous one; the
  // skin's own rows (all channels) stay in front.
  for (int i = combo->GetItemCount(); i-- > 0;) {
    // Walking from the last row down keeps removals from shifting the indices still to be visited.
    CControlUI* row = combo->GetItemAt(i);
    if (row->GetTag() == kGroupRowTag) combo->Remove(row);
  }
  for (const GroupRecord& group : groups) {
    auto* item = new CListLabelElementUI();
    item->SetTag(kGroupRowTag);
    // The row's name holds the group id, which FillChannels reads back to choose the group's
    // channels.
    item->SetName(group->id);
    item->SetText(group->name);
    item->SetMaxHeight(kItemHeight);
    item->SetMaxWidth(kChannelItemWidth);
    combo->Add(item);
  }
  // The drop box gets one row more than the groups, capped at kMaxGroupRows: four groups give five
  // rows of kItemHeight unless the cap is smaller.
  const int rows = std::min(static_cast<int>(groups.size()) + 1, kMaxGroupRows);
  combo->SetDropBoxSize(UiSize{kChannelItemWidth - 1, rows * kItemHeight});
  combo->SetTextPadding(UiRect{5, 0, 20, 0});
}

void ChannelColumn::FillChannels() {
  auto* list = dynamic_cast<CListUI*>(pm_.FindControl(u"channellist"));
  if (!list) return;
  Text group = kAllChannelsItem;
  if (auto* combo = dynamic_cast<CComboUI*>(pm_.FindControl(u"channeltype"))) {
    // The selected row's name picks the source: kAllChannelsItem lists every channel, and any
    // other name is taken as a group id. With no combo or no selected row, all channels are
    // listed.
    if (CControlUI* selected = combo->GetItemAt(combo->GetCurSel())) group = selected->GetName();
  }
  const std::vector<ChannelRecord> channels = group == kAllChannelsItem
                                                  ? services_.catalog->AllChannels()
                                                  : services_.catalog->ChannelsOfGroup(group);
  // The list is rebuilt from empty each time, which drops the playing mark; MarkPlaying puts it
  // back at the end.
  list->RemoveAll();
  for (const ChannelRecord& channel : channels) {
    auto* item = new CListLabelElementUI();
    item->SetName(channel->key);
    item->SetText(channel->name);
    item->SetToolTip(channel->name);
    item->SetMaxHeight(kItemHeight);
    item->SetMaxWidth(kChannelItemWidth);
    list->Add(item);
  }
  if (!playingChannelKey_.empty()) MarkPlaying(playingChannelKey_);
}

// ---------------------------------------------------------------------------
// Playing

int ChannelColumn::PlayChannel(const Text& channelKey) {
  // Returns 1 when playback started and 0 otherwise. A not-signed-in outcome opens the login
  // window and, if the viewer is signed in afterwards, decides once more. A refusal shows the
  // decision's message as a warning, and any other outcome returns silently.
  PlayDecision decision =
      DecidePlay(*services_.catalog, *services_.session, channelKey, *services_.warnings);
  if (decision.outcome == PlayOutcome::kNotSignedIn) {
    window_.OpenLoginWindow();
    if (!services_.session->IsSignedIn()) return 0;
    decision = DecidePlay(*services_.catalog, *services_.session, channelKey, *services_.warnings);
  }
  switch (decision.outcome) {
    case PlayOutcome::kPlay: break;
    case PlayOutcome::kRefused: ShowMessage(decision.message, MessageIcon::Warning); return 0;
    default: return 0;
  }
  if (decision.balloon) ShowBalloon(*decision.balloon);
  services_.player->Play(decision.streamAddress, decision.channel->name);
  // The player's stop forgot the session's channel; the pulse names this one.
  services_.session->SetTvCode(decision.channel->code);
  services_.session->SetClassifyCode(decision.channel->classifyCode);
  // Usage reporting is optional: without a reporter the play goes unrecorded.
  if (services_.usage) {
    services_.usage->RecordChannelView(decision.channel->key, decision.channel->name,
                                       decision.groupId, decision.groupName, 0);
  }
  return 1;
}

void ChannelColumn::ShowBalloon(const ExpiryBalloon& balloon) {
  services_.tray->ShowBalloon(balloon.title, balloon.body, static_cast<int>(WM_OPEN_RENEW_PAGE),
                              static_cast<std::uintptr_t>(balloon.clickParam));
}

// Message boxes are owned by the column's window.
void ChannelColumn::ShowMessage(const Text& text, MessageIcon icon) {
  MessageBoxRequest request;
  request.text = text;
  request.icon = icon;
  request.owner = window_.Window();
  services_.effects.messageBoxes->Show(request);
}

// Marks only the first row that matches, by substring when contains is set and by equality
// otherwise. An empty image sets an empty picture, which clears the row's background. A non-empty
// one shows the image's top-left area, width by kItemHeight.
void ChannelColumn::SetMark(CListUI* list, const Text& channelName, bool contains,
                            const Text& image, int width) {
  if (!list) return;
  for (int i = 0; i < list->GetItemCount(); ++i) {
    CControlUI* item = list->GetItem(i);
    const Text text = item->GetText();
    const bool match = contains ? text.find(channelName) != Text::npos : text == channelName;
    if (!match) continue;
    UiImage picture;
    if (!image.empty()) {
      picture.file = image;
      picture.source = UiRect{0, 0, width, kItemHeight};
    }
    item->SetBkImage(picture);
    list->Invalidate();
    return;
  }
}

void ChannelColumn::MarkPlaying(const Text& channelKey) {
  // A copy: the key may be playingChannelKey_ itself, which clearing empties.
  const Text key = channelKey;
  ClearPlayingMarks();
  playingChannelKey_ = key;
  const Text name = services_.catalog->ChannelName(key);
  // A key the catalogue cannot name is still remembered as playing but marks no row.
  if (name.empty()) return;
  // The now-playing list is matched by substring and the channel list by exact name, each with its
  // own image and width.
  SetMark(dynamic_cast<CListUI*>(pm_.FindControl(u"playinglist")), name, true, kGuidePlayingImage,
          kGuideItemWidth);
  SetMark(dynamic_cast<CListUI*>(pm_.FindControl(u"channellist")), name, false,
          kChannelPlayingImage, kChannelItemWidth);
}

void ChannelColumn::ClearPlayingMarks() {
  // The name is looked up before the key is cleared, since it comes from the key; the rows are
  // cleared with an empty image.
  const Text name = services_.catalog->ChannelName(playingChannelKey_);
  if (!name.empty()) {
    SetMark(dynamic_cast<CListUI*>(pm_.FindControl(u"playinglist")), name, true, Text(), 0);
    SetMark(dynamic_cast<CListUI*>(pm_.FindControl(u"channellist")), name, false, Text(), 0);
  }
  playingChannelKey_.clear();
}

void ChannelColumn::PlayFromList(CListUI* list) {
  if (!list) return;
  CControlUI* item = list->GetItem(list->GetCurSel());
  if (!item) return;
  // The selected row's name is the channel key; it is kept as the requested key even when the play
  // then fails.
  requestedChannelKey_ = item->GetName();
  if (requestedChannelKey_.empty()) return;
  const Text key = requestedChannelKey_;
  if (PlayChannel(key) == 1) MarkPlaying(key);
}

// ---------------------------------------------------------------------------
// Session

void ChannelColumn::OnSessionPulse() {
  // The pulse decides from the playing key. Stopping playback also clears the marks, and a
  // sign-out logs out before the error is shown.
  const PulseDecision decision = pulse_.Run(playingChannelKey_);
  if (decision.stopPlayback) {
    services_.player->Stop();
    ClearPlayingMarks();
  }
  if (decision.balloon) ShowBalloon(*decision.balloon);
  if (decision.signOut) {
    Logout();
    ShowMessage(decision.message, MessageIcon::Error);
  }
}

// The login and register buttons show only when signed out, and the other two only when signed in.
void ChannelColumn::ShowAccount(bool signedIn) {
  for (const char16_t* name : {u"loginbtn", u"regbtn"})
    if (CControlUI* c = pm_.FindControl(name)) c->SetVisible(!signedIn);
  for (const char16_t* name : {u"logoutbtn", u"modifypsd"})
    if (CControlUI* c = pm_.FindControl(name)) c->SetVisible(signedIn);
}

void ChannelColumn::OnLoginDone() {
  LoginSession& session = *services_.session;
  // Does nothing unless the session is signed in.
  if (!session.IsSignedIn()) return;
  ShowAccount(true);
  Text userId, error;
  // The welcome label is set only when the user id can be read.
  if (session.GetUserId(userId, error)) {
    if (CControlUI* label = pm_.FindControl(u"usrname"))
      label->SetText(Lookup(u"LOGIN_DLG_WELCOME") + userId);
  }
  // The failure count is reset before the pulse timer starts, with a period derived from the
  // session's frequency.
  pulse_.ResetFailures();
  window_.StartTimer(TIMER_SESSION_PULSE,
                     static_cast<unsigned>(PulsePeriodMs(session.Frequency())));
}

void ChannelColumn::Logout() {
  LoginSession& session = *services_.session;
  // Clears the marks and closes the user channel panel before signing out. The pulse timer and the
  // player are then stopped whatever the service answered, and the player's ready value ends at 0.
  ClearPlayingMarks();
  window_.CloseUserChannelPanel();
  Text message;
  const bool confirmed = session.Logout(message);
  window_.StopTimer(TIMER_SESSION_PULSE);
  services_.player->Stop();
  ShowAccount(false);
  CControlUI* userName = pm_.FindControl(u"usrname");
  if (!confirmed) {
    // The service did not confirm: the viewer is signed out here all the
    // same, and told why.
    if (userName) userName->SetText(Lookup(u"LOGIN_DLG_NOUSER"));
    session.ForgetSignIn();
    ShowMessage(message, MessageIcon::Error);
  } else if (session.IsSignedIn()) {
    ShowMessage(message, MessageIcon::Error);
  } else if (userName) {
    userName->SetText(Lookup(u"LOGIN_DLG_NOUSER"));
  }
  services_.player->SetReady(0);
}

// ---------------------------------------------------------------------------
// Input

bool ChannelColumn::Notify(TNotifyUI& msg) {
  // Returns true when the column handled the notification; double-clicks are routed by the name of
  // the list that owns the row.
  if (!msg.pSender) return false;
  const Text& name = msg.pSender->GetName();
  if (msg.sType == u"itemdoubleclick") {
    auto* row = dynamic_cast<CListElementUI*>(msg.pSender);
    CControlUI* owner = row ? row->GetOwner() : nullptr;
    if (!owner) return false;
    if (owner->GetName() == u"channellist") {
      PlayFromList(static_cast<CListUI*>(owner));
      return true;
    }
    if (owner->GetName() == u"playinglist") {
      // The guide's now-playing list shows every channel: the group
      // selector goes back to its first row.
      if (auto* combo = dynamic_cast<CComboUI*>(pm_.FindControl(u"channeltype")))
        combo->SelectItem(0, false);
      PlayFromList(dynamic_cast<CListUI*>(owner));
      return true;
    }
    return false;
  }
  if (msg.sType == u"itemselect" && name == u"channeltype") {
    FillChannels();
    return true;
  }
  if (msg.sType == u"click") {
    if (name == u"listloadbtn") {
      RetryListLoading();
      return true;
    }
    // Paging needs the channel list; without it the click is left unhandled.
    auto* list = dynamic_cast<CListUI*>(pm_.FindControl(u"channellist"));
    if (name == u"pgupbtn" && list) {
      list->PageUp();
      return true;
    }
    if (name == u"pgdnbtn" && list) {
      list->PageDown();
      return true;
    }
  }
  return false;
}

// Enter plays a channel only when a row is selected; otherwise the key is not consumed.
bool ChannelColumn::OnListReturn() {
  auto* list = dynamic_cast<CListUI*>(pm_.FindControl(u"channellist"));
  if (!list || list->GetCurSel() < 0) return false;
  PlayFromList(list);
  return true;
}

bool ChannelColumn::OnKeyMessage(unsigned message, std::uintptr_t wParam) {
  CControlUI* focus = pm_.GetFocus();
  // Keys are taken only while the channel list has focus.
  if (!focus || focus->GetName() != u"channellist") return false;
  if (message == WM_KEYDOWN && wParam == VK_RETURN) return OnListReturn();
  // Enter also arrives as a character once translated.
  if (message == WM_CHAR && wParam != u'\r') return OnListChar(static_cast<char16_t>(wParam));
  return false;
}

bool ChannelColumn::OnListChar(char16_t ch) {
  auto* list = dynamic_cast<CListUI*>(pm_.FindControl(u"channellist"));
  // Control characters below space take no part in the search.
  if (!list || ch < u' ') return false;
  const std::int64_t now = NowMs();
  // A pause longer than kTypeSearchPause starts a new search: typing "b" then "r" within the pause
  // searches for "br", while "r" after the pause searches for "r" alone.
  if (now - lastTypedMs_ > kTypeSearchPause.count()) typed_.clear();
  lastTypedMs_ = now;
  typed_ += ch;
  // The first channel from the selection on (wrapping) whose name starts
  // with what was typed; typing one letter again moves to the next such.
  const int count = list->GetItemCount();
  // Repeating one letter, as in "bb", keeps searching for "b" and starts one row past the
  // selection, so each press moves to the next such channel. A longer prefix such as "br" starts
  // at the selection itself, so the current row can still match.
  const bool repeated =
      typed_.size() > 1 && std::all_of(typed_.begin(), typed_.end(),
                                       [&](char16_t c) { return Folded(c) == Folded(typed_[0]); });
  const Text prefix = repeated ? Text(1, typed_[0]) : typed_;
  const int start = list->GetCurSel() < 0 ? 0 : list->GetCurSel() + (prefix.size() == 1 ? 1 : 0);
  for (int i = 0; i < count; ++i) {
    // The index wraps with modulo: with 10 rows and start 8, rows 8, 9, 0 and so on up to 7 are
    // tried; an empty list tries none.
    const int index = (start + i) % count;
    if (StartsWithFolded(list->GetItem(index)->GetText(), prefix)) {
      list->SelectItem(index);
      return true;
    }
  }
  // A typed character is consumed even when no channel matches.
  return true;
}

}  // namespace kavrel
