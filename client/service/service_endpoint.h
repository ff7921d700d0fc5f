// What the client fixes about the television service: the address of every
// request it makes, in one place.
//
// Every request is a GET of a server base address (as stored in the
// settings, no slash added or removed), "/", the operation's path, then
// "?terminal=2" and the operation's parameters in a fixed order, with the
// values inserted as they are (no percent-escaping). The templates below are
// FormatText formats; the comment of each names its arguments in order.
// Every answer is a small XML document, UTF-8 except the upgrade check's,
// which is read in the ANSI code page.
#pragma once

namespace kavrel::endpoint {

// Device handshake: server, ack. Answer: result, uuid.
constexpr char16_t kAuth[] = u"%s/pcAuth.action?terminal=2&ack=%s";
// Channel catalogue: server, uuid. Answer: groups / group / channel.
constexpr char16_t kCatalogue[] = u"%s/pcTv.action?terminal=2&uuid=%s";
// Login with an account: server, um, pwd, type ("2" store, "1" app), uuid,
// mac, loginCode. Answer: status, frequency, outRule, appUser, appCode, appUn.
constexpr char16_t kUserLogin[] =
    u"%s/pcUserLogin.action?terminal=2&um=%s&pwd=%s&type=%s&uuid=%s&mac=%s&loginCode=%s";
// Device-authorised login: server, um, pwd, uuid, mac. Answer as the login.
constexpr char16_t kUserAuthLogin[] =
    u"%s/pcUserAuthLogin.action?terminal=2&um=%s&pwd=%s&uuid=%s&mac=%s";
// Logout: server, um, uuid. Answer: status.
constexpr char16_t kUserLogout[] = u"%s/pcUserLogout.action?terminal=2&um=%s&uuid=%s";
// Session keep-alive (the service spells it so): server, uuid, tvcode,
// classifycode. Answer: status, time.
constexpr char16_t kPulse[] = u"%s/pcPluse.action?terminal=2&uuid=%s&tvcode=%s&classifycode=%s";
// Right to watch a channel: server, uuid, classifycode, tvcode, tvid, resid,
// mac. Answer: status, url (the enciphered stream address), time.
constexpr char16_t kFeeCheck[] =
    u"%s/"
    u"pcFeeAuth.action?terminal=2&uuid=%s&classifycode=%s&tvcode=%s&tvid=%s&resid=%s&mac=%s&type=1";
// Programme guide of one day: server, uuid, then year, month, day of the
// start date and again of the end date. Answer: tv / tvId, resId, tvName,
// tvItem / title, startDate, endDate, startTime.
constexpr char16_t kGuide[] =
    u"%s/pcTvNotice.action?terminal=2&uuid=%s&startDate=%04d-%02d-%02d&endDate=%04d-%02d-%02d";
// Offered client version: server. Answer: result / version, upgradeMsg,
// forceUpgrade.
constexpr char16_t kUpgrade[] = u"%s/pcUpgrade.action?terminal=2&lang=kr";
// The account's channels and their terms: server, uuid. Answer: tv / name,
// isCharge, time.
constexpr char16_t kUserChannels[] = u"%s/pcUserTv.action?terminal=2&uuid=%s";
// Advertisement catalogue: server. Answer: result / ad / ...
constexpr char16_t kAdvertisements[] = u"%s/pcAd.action?terminal=2&lang=kr";
// Appended by the player host to the player's authorisation base (the
// "UerSetMeal" entry of the server in use); the player makes that request.
constexpr char16_t kPlayerAuthPath[] = u"pcForceAuth.action";

}  // namespace kavrel::endpoint
