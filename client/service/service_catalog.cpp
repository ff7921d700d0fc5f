/*
 * Keeps the service's channel catalogue: a device handshake against the current server yields a
 * uuid and an auth result, then the catalogue answer is parsed into shared groups and channels.
 * Every field sits under mutex_, while handshakeMutex_ serialises handshakes and loadMutex_ whole
 * loads; the HTTP requests run outside mutex_. A failed request advances serverIndex_, so the next
 * attempt asks the following server and wraps to the first. Init resets the state and loads once;
 * StartReload loads on the reload worker, then posts the notification given to Init.
 */
#include "client/service/service_catalog.h"

#include <chrono>
#include <random>
#include <utility>

#include "client/foundation/settings_file.h"
#include "client/foundation/settings_keys.h"
#include "client/service/http_get.h"
#include "client/service/server_list.h"
#include "client/service/service_endpoint.h"
#include "common/platform/message_target.h"
#include "common/text/decimal_text.h"
#include "common/text/format.h"
#include "common/xml/xml_document.h"

namespace kavrel {

namespace {

constexpr unsigned kAckModulus = 255;
// Seeds a fresh generator from the steady clock's milliseconds on each call and reduces its first
// output modulo 255, giving 0 to 254.
unsigned TickSeededRandom() {
  const auto ticks = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::steady_clock::now().time_since_epoch())
                         .count();
  std::minstd_rand generator(static_cast<std::uint32_t>(ticks));
  return static_cast<unsigned>(generator() % kAckModulus);
}

}  // namespace

// Read as printf-style widths, b as at least eight hex digits, then 0001, then b + 1 as at least
// sixteen: b = 10 gives 0000000a, 0001 and fifteen zeros before b.
Text HandshakeAck(unsigned b) { return FormatText(u"%0.8x0001%0.16x", b, b + 1); }

ServiceCatalog& ServiceCatalog::Instance() {
  // Allocated once and never deleted, so the instance stays usable during static destruction.
  static ServiceCatalog* instance = new ServiceCatalog(SettingsFile::Instance());
  return *instance;
}

ServiceCatalog::ServiceCatalog(SettingsFile& settings)
    : settings_(settings), ackSource_(&TickSeededRandom) {}

ServiceCatalog::~ServiceCatalog() = default;

void ServiceCatalog::Init(MessageTarget* notifyWindow, unsigned notifyMessage,
                          std::vector<Text> servers) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Clearing the uuid and both results makes the next load run a fresh handshake, starting from
    // the first server.
    serverIndex_ = 0;
    uuid_.clear();
    currentServer_.clear();
    catalogResult_ = 0;
    authResult_ = 0;
    servers_ = std::move(servers);
    notifyWindow_ = notifyWindow;
    notifyMessage_ = notifyMessage;
  }
  // Runs on the calling thread, so Init returns only after the handshake and catalogue attempt.
  LoadCatalog();
}

Text ServiceCatalog::SelectServerLocked() {
  // An empty list clears currentServer_ and returns empty, which callers treat as no server to
  // ask.
  if (servers_.empty()) {
    currentServer_.clear();
    return currentServer_;
  }
  // Wraps an index that rotation pushed past the end: with three servers they are asked 0, 1, 2,
  // then 0 again.
  if (serverIndex_ >= servers_.size()) serverIndex_ = 0;
  currentServer_ = servers_[serverIndex_];
  return currentServer_;
}

void ServiceCatalog::RotateLocked() {
  ++serverIndex_;
  // The index may now be past the end; the next selection wraps it, and the cleared server shows
  // none is in use until then.
  currentServer_.clear();
}

bool ServiceCatalog::AuthorizeDevice() {
  // Held across the request, so concurrent callers wait, then take the early return below once one
  // handshake has authorised the device.
  std::lock_guard<std::mutex> handshake(handshakeMutex_);
  Text server;
  Text url;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // An authorised device with a uuid needs no new handshake; a refusal without a uuid stays
    // final until Init resets authResult_.
    if (!uuid_.empty() && authResult_ == kDeviceAuthorised) return true;
    if (uuid_.empty() && authResult_ == kDeviceRefused) return false;
    server = SelectServerLocked();
    if (server.empty()) return false;  // no server to ask
    // Reduced modulo 255 again, since a source set through SetAckSource may return any value.
    const unsigned b = ackSource_() % kAckModulus;
    url = FormatText(endpoint::kAuth, server, HandshakeAck(b));
  }

  Text answer;
  Text error;
  if (!HttpGetText(url, answer, error)) {
    std::lock_guard<std::mutex> lock(mutex_);
    RotateLocked();
    return false;
  }

  XmlDocument doc(answer);
  std::lock_guard<std::mutex> lock(mutex_);
  // result and uuid are overwritten only when present, so an answer lacking them keeps the
  // previous values.
  if (doc.FindElement()) {
    if (doc.FindChildElement(u"result")) authResult_ = ReadDecimalInt32(doc.ChildElementTextView());
    if (doc.FindChildElement(u"uuid")) uuid_ = doc.ChildElementTextView();
  }
  return authResult_ == kDeviceAuthorised;
}

namespace {

struct ParsedCatalog {
  bool hasGroups = false;  // without a groups element nothing changes
  std::vector<GroupRecord> groups;
  std::vector<ChannelRecord> channels;
};

// Groups lacking a name or id are skipped with their channels; a channel is kept only when all six
// children are found in order, and its key joins id and resId, so id 12 with resId 3 gives 123.
ParsedCatalog ParseCatalog(const Text& answer) {
  ParsedCatalog parsed;
  XmlDocument doc(answer);
  if (!doc.FindElement(u"groups")) return parsed;
  parsed.hasGroups = true;
  while (doc.FindChildElement(u"group")) {
    ChannelGroup group;
    group.name = doc.ChildAttributeValue(u"name");
    if (group.name.empty()) continue;
    group.id = doc.ChildAttributeValue(u"id");
    if (group.id.empty()) continue;
    group.isGroup = ReadDecimalInt32(doc.ChildAttributeValue(u"isGroup"));
    group.classifyCode = doc.ChildAttributeValue(u"classifyCode");
    parsed.groups.push_back(std::make_shared<const ChannelGroup>(group));

    // Entered only after the group passed its checks, matching the LeaveElement after the channel
    // loop.
    doc.EnterElement();  // the group's children are now the child level
    while (doc.FindChildElement(u"channel")) {
      doc.EnterElement();  // and now the channel's
      Channel channel;
      channel.groupId = group.id;
      channel.classifyCode = group.classifyCode;
      Text isCharge;
      // Each lookup continues after the one before: the order is binding.
      auto read = [&doc](const char16_t* name, Text& field) {
        if (!doc.FindChildElement(name)) return false;
        field = doc.ChildElementTextView();
        return true;
      };
      const bool complete = read(u"id", channel.id) && read(u"resId", channel.resId) &&
                            read(u"code", channel.code) && read(u"name", channel.name) &&
                            read(u"status", channel.status) && read(u"isCharge", isCharge);
      // Left before the completeness check, so an incomplete channel still returns the reader to
      // the group's level.
      doc.LeaveElement();
      if (!complete) continue;
      channel.isCharge = ReadDecimalInt32(isCharge);
      channel.key = channel.id + channel.resId;
      parsed.channels.push_back(std::make_shared<const Channel>(std::move(channel)));
    }
    doc.LeaveElement();
  }
  return parsed;
}

}  // namespace

bool ServiceCatalog::LoadCatalog() {
  // Serialises whole loads, so a reload and a direct call never interleave their swaps.
  std::lock_guard<std::mutex> load(loadMutex_);
  if (!AuthorizeDevice()) return false;
  Text url;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const Text server = SelectServerLocked();
    if (server.empty()) return false;
    url = FormatText(endpoint::kCatalogue, server, uuid_);
  }
  Text answer;
  Text error;
  if (!HttpGetText(url, answer, error)) {
    std::lock_guard<std::mutex> lock(mutex_);
    RotateLocked();
    return false;
  }
  // Parsed outside the lock; only the swap of the lists happens under it.
  ParsedCatalog parsed = ParseCatalog(answer);
  std::lock_guard<std::mutex> lock(mutex_);
  // An answer without a groups element keeps the previous lists and only resets catalogResult_.
  if (!parsed.hasGroups) {
    catalogResult_ = 0;
    return false;
  }
  // A groups element without one complete channel still replaces both lists, leaving them empty,
  // and reports 0.
  catalogResult_ = parsed.channels.empty() ? 0 : 1;
  groups_ = std::move(parsed.groups);
  channels_ = std::move(parsed.channels);
  return catalogResult_ == 1;
}

void ServiceCatalog::StartReload() {
  std::lock_guard<std::mutex> lock(reloadsMutex_);
  // The task posts after every load, whether it succeeded or not, reading the target under mutex_
  // so an Init in between changes where it goes.
  reloads_.Start([this](const StopToken&) {
    LoadCatalog();
    MessageTarget* target = nullptr;
    unsigned message = 0;
    {
      std::lock_guard<std::mutex> state(mutex_);
      target = notifyWindow_;
      message = notifyMessage_;
    }
    if (target) target->Post(message, 0, 0);
  });
}

bool ServiceCatalog::WaitUntilIdle(std::chrono::milliseconds timeout) const {
  return reloads_.WaitUntilIdle(timeout);
}

// The entry follows serverIndex_, so each server in rotation gets its own authorisation base; an
// index of three or more gives empty.
Text ServiceCatalog::PlayerAuthBase() {
  const Text value = settings_.ReadValue(kPlayerAuthKey, ValueCoding::Enciphered);
  std::lock_guard<std::mutex> lock(mutex_);
  return PlayerAuthEntry(value, serverIndex_);
}

std::vector<GroupRecord> ServiceCatalog::Groups() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return groups_;
}

std::vector<ChannelRecord> ServiceCatalog::AllChannels() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Merges the current channels into allChannels_ by name, keeping the first seen per name; the
  // list is never cleared, so channels of earlier loads remain.
  for (const ChannelRecord& channel : channels_) {
    bool known = false;
    for (const ChannelRecord& seen : allChannels_)
      if (seen->name == channel->name) {
        known = true;
        break;
      }
    if (!known) allChannels_.push_back(channel);
  }
  return allChannels_;
}

std::vector<ChannelRecord> ServiceCatalog::ChannelsOfGroup(const Text& groupId) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<ChannelRecord> out;
  for (const ChannelRecord& channel : channels_)
    if (channel->groupId == groupId) out.push_back(channel);
  return out;
}

ChannelRecord ServiceCatalog::FindChannel(const Text& key) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const ChannelRecord& channel : channels_)
    if (channel->key == key) return channel;
  return nullptr;
}

Text ServiceCatalog::ChannelName(const Text& key) const {
  const ChannelRecord channel = FindChannel(key);
  return channel ? channel->name : Text();
}

GroupRecord ServiceCatalog::GroupOfChannel(const Text& key) const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Takes the last channel with the key, whereas FindChannel returns the first.
  ChannelRecord last;
  for (const ChannelRecord& channel : channels_)
    if (channel->key == key) last = channel;
  if (!last) return nullptr;
  for (const GroupRecord& group : groups_)
    if (group->id == last->groupId) return group;
  return nullptr;
}

Text ServiceCatalog::currentServer() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return currentServer_;
}
Text ServiceCatalog::uuid() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return uuid_;
}
int ServiceCatalog::authResult() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return authResult_;
}
int ServiceCatalog::catalogResult() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return catalogResult_;
}
unsigned ServiceCatalog::serverIndex() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return serverIndex_;
}
std::vector<Text> ServiceCatalog::servers() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return servers_;
}

// With the uuid gone, the next AuthorizeDevice runs a new handshake unless the last result was a
// refusal.
void ServiceCatalog::ClearUuid() {
  std::lock_guard<std::mutex> lock(mutex_);
  uuid_.clear();
}

void ServiceCatalog::SetAckSource(std::function<unsigned()> source) {
  std::lock_guard<std::mutex> lock(mutex_);
  // An empty function restores the tick-seeded source.
  ackSource_ = source ? std::move(source) : std::function<unsigned()>(&TickSeededRandom);
}

}  // namespace kavrel
