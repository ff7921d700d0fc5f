// The names of everything the client keeps in config.ini: the file, its one
// section, every key, and the separator of multi-part values. Code that reads
// or writes the file (through SettingsFile) names its keys from here, so the
// client, the settings tool and the service emulator cannot drift apart.
//
// Every key reads as the empty text when missing. Beside each group: how its
// values are stored (ValueCoding), who writes them and who reads them.
#pragma once

#include <cstddef>
#include <string>

namespace kavrel {

// The file in the program folder and its section.
inline constexpr char16_t kSettingsFileName[] = u"config.ini";
inline constexpr char16_t kSettingsSection[] = u"KAVREL";

// Ends every part of a multi-part value ("a<EOF>b<EOF>"): the server lists,
// the remembered login and the advertisement state.
inline constexpr char16_t kSettingsSeparator[] = u"<EOF>";
inline constexpr std::size_t kSettingsSeparatorLength =
    std::char_traits<char16_t>::length(kSettingsSeparator);

// Service addresses, Enciphered. Written at installation (kavrel-config, or
// the service emulator for tests and the demo); the client only reads them.
inline constexpr char16_t kServerUrlKey[] = u"ServerUrl";        // server list (service)
inline constexpr char16_t kPlayerAuthKey[] = u"UerSetMeal";      // player bases (catalogue)
inline constexpr char16_t kStatisticsServerKey[] = u"BIServer";  // usage statistics

// Web pages and the feedback address, Plain. Written at installation by
// kavrel-config; read by the main window's commands and the sign-in code.
inline constexpr char16_t kHomePageKey[] = u"HomePage";
inline constexpr char16_t kFeedbackMailKey[] = u"FeedbackMail";
inline constexpr char16_t kRenewPageKey[] = u"PayForUrlAppStore";
inline constexpr char16_t kStorePageKey[] = u"StorePage";
inline constexpr char16_t kStoreUserCodeKey[] = u"StoreUserCode";
inline constexpr char16_t kClientPageKey[] = u"ClientPage";

// Remembered sign-in, Enciphered, written and read by the client's service
// code: the uuid of the last login (the login session; emptied Plain on
// logout) and the remembered login form (its tab and credentials).
inline constexpr char16_t kLoginCodeKey[] = u"logincode";
inline constexpr char16_t kUserInfoKey[] = u"UserInfo";

// Advertisement state, Enciphered, written and read by the advertisement
// manager. The three fixed advertisements ("time<EOF>page", or an address
// alone) are for the windows that show them: the main window reads the side
// one, the recommendation window the recommendation one.
inline constexpr char16_t kSideAdKey[] = u"WEB_TV_AD_RIGHT";
inline constexpr char16_t kRecommendationAdKey[] = u"WEB_TV_AD_APP";
inline constexpr char16_t kPopupAdKey[] = u"WEB_TV_AD_POP";
// The sending advertisements: "id<EOF>page<EOF>" per entry, and in the same
// order "time<EOF>" per entry.
inline constexpr char16_t kAdSendKey[] = u"WEB_TV_AD_SEND";
inline constexpr char16_t kAdTimeKey[] = u"AdTime";

}  // namespace kavrel
