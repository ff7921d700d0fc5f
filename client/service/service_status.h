// The statuses of the service's answers that the client compares, named
// once: the answer readers (the catalogue's handshake, the login session,
// the play flow and its pulse) and the tools that drive or play the service
// (the command-line tool, the emulator) use these names.
#pragma once

namespace kavrel {

// The handshake's "result" (ServiceCatalog::authResult()): what the service
// says of the device; 0 while no answer was read, and for a refused
// acknowledgement.
constexpr int kDeviceUnknown = 0;
constexpr int kDeviceAuthorised = 1;
constexpr int kDeviceRefused = 2;

// ServiceCatalog::catalogResult(): whether the last catalogue answer held a
// channel.
constexpr int kCatalogueEmpty = 0;
constexpr int kCatalogueLoaded = 1;

// Login statuses of the service (and -8 for no answer).
constexpr int kLoginNoAnswer = -8;
constexpr int kLoginBadParameters = -7;
constexpr int kLoginNeedsDeviceAuth = -6;  // the account signs in on authorised devices only
constexpr int kLoginRenewUuid = -5;
constexpr int kLoginBlacklisted = -4;
constexpr int kLoginAuthFailed = -3;  // no such account of that kind
constexpr int kLoginElsewhere = -2;   // signed in on another device
constexpr int kLoginWrongPassword = -1;
constexpr int kLoginServiceError = 0;
constexpr int kLoginOk = 1;

// Logout statuses of the service.
constexpr int kLogoutBadParameters = -1;
constexpr int kLogoutFailed = 0;
constexpr int kLogoutOk = 1;

// Pulse statuses: the session lives; a failing pulse, counted against the
// login's sign-out rule; and the status while the pulse has no answer.
constexpr int kPulseOk = 0;
constexpr int kPulseFailing = 1;
constexpr int kPulseNoAnswer = 3;

// Fee check statuses. The play flow refuses 2, 3 and 5 with a message and 4
// without one; any other number lets the channel play.
constexpr int kFeeMayWatch = 1;
constexpr int kFeeNotBought = 2;
constexpr int kFeeNoRight = 3;
constexpr int kFeeStatusMissing = kFeeNoRight;  // the status of an answer without one
constexpr int kFeeSilentRefusal = 4;
constexpr int kFeePeriodOver = 5;

}  // namespace kavrel
