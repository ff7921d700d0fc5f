/*
 * Maps a Windows version report to a product name through a fixed table. OsDisplayNameOf picks by
 * major and minor version, and for 5.0, 5.1, 5.2 and 6.0 it hands off to a helper that refines the
 * name by suite mask, product type, processor and the R2 flag. The helpers compare the suite mask
 * with ==, so a mask with more than one bit falls back to the plain name. OsDisplayName queries
 * the system first and returns the empty text when the query fails.
 */
#include "client/stats/os_display_name.h"

namespace kavrel {

namespace {

// Suite masks the table tells apart.
constexpr std::uint32_t kSuiteEnterprise = 0x0002;
constexpr std::uint32_t kSuiteEmbedded = 0x0040;
constexpr std::uint32_t kSuiteDatacenter = 0x0080;
constexpr std::uint32_t kSuitePersonal = 0x0200;
constexpr std::uint32_t kSuiteBlade = 0x0400;
constexpr std::uint32_t kSuiteStorageServer = 0x2000;
constexpr std::uint32_t kSuiteComputeServer = 0x4000;

// Only an exact Enterprise or Datacenter mask adds a server edition; any other mask, 0 included,
// gives the plain name.
Text Windows2000(std::uint32_t suite) {
  Text name = u"Microsoft Windows 2000";
  if (suite == kSuiteEnterprise)
    name += u" Advanced Server";
  else if (suite == kSuiteDatacenter)
    name += u" Datacenter Server";
  return name;
}

Text WindowsXp(std::uint32_t suite) {
  Text name = u"Microsoft Windows XP";
  // Every mask other than exactly Embedded or Personal, including 0 and combinations, is named
  // Professional.
  if (suite == kSuiteEmbedded)
    name += u" Embedded";
  else if (suite == kSuitePersonal)
    name += u" Home Edition";
  else
    name += u" Professional";
  return name;
}

Text Version52(const OsVersionInfo& info) {
  const std::uint32_t suite = info.suiteMask;
  // Checked first, because a 64-bit workstation reports 5.2 like the 2003 servers.
  if (info.productType == kProductWorkstation && info.processorArchitecture == kProcessorAmd64)
    return u"Microsoft Windows XP Professional x64 Edition";
  // R2 tells only Storage Server apart; every other R2 suite gets the plain R2 name.
  if (info.serverR2) {
    Text name = u"Microsoft Windows Server 2003 R2";
    if (suite == kSuiteStorageServer) name += u" Storage Server";
    return name;
  }
  Text name = u"Microsoft Windows Server 2003";
  if (suite == kSuiteEnterprise)
    name += u" Enterprise Edition";
  else if (suite == kSuiteDatacenter)
    name += u" Datacenter Edition";
  else if (suite == kSuiteBlade)
    name += u" Web Edition";
  else if (suite == kSuiteStorageServer)
    name += u" Storage Server";
  else if (suite == kSuiteComputeServer)
    name += u" Compute Cluster Edition";
  return name;
}

Text Version60(const OsVersionInfo& info) {
  // Product type decides here; anything but a workstation is named a 2008 server.
  if (info.productType == kProductWorkstation) {
    Text name = u"Microsoft Windows Vista";
    if (info.suiteMask == kSuitePersonal) name += u" Home";
    return name;
  }
  Text name = u"Microsoft Windows Server 2008";
  if (info.suiteMask == kSuiteDatacenter)
    name += u", Datacenter Server";
  else if (info.suiteMask == kSuiteEnterprise)
    name += u" Enterprise";
  return name;
}

}  // namespace

Text OsDisplayNameOf(const OsVersionInfo& info) {
  const std::uint32_t major = info.major;
  const std::uint32_t minor = info.minor;
  if (major == 4 && minor == 0) {
    // Version 4.0 is shared, so the platform id tells NT 4.0 from 95; any other platform id gives
    // the empty text.
    if (info.platformId == kPlatformWindowsNt) return u"Microsoft Windows NT 4.0";
    if (info.platformId == kPlatformWindows9x) return u"Microsoft Windows 95";
    return Text();
  }
  if (major == 4 && minor == 10) return u"Microsoft Windows 98";
  if (major == 4 && minor == 90) return u"Microsoft Windows Me";
  if (major == 5 && minor == 0) return Windows2000(info.suiteMask);
  if (major == 5 && minor == 1) return WindowsXp(info.suiteMask);
  if (major == 5 && minor == 2) return Version52(info);
  if (major == 6 && minor == 0) return Version60(info);
  if (major == 6 && minor == 1) {
    return info.productType == kProductWorkstation ? u"Microsoft Windows 7"
                                                   : u"Microsoft Windows Server 2008 R2";
  }
  // Every other pair, such as 3.51, 6.2 or 10.0, gives the empty text.
  return Text();
}

Text OsDisplayName() {
  OsVersionInfo info;
  // A failed query gives the empty text without consulting the table.
  if (!QueryOsVersion(info)) return Text();
  return OsDisplayNameOf(info);
}

}  // namespace kavrel
