/*
 * Lists the machine's network adapters with their description and hardware address, using the
 * system's legacy adapter list.
 */
#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>

#include <vector>

#include "common/platform/code_page.h"
#include "common/platform/network_adapters.h"

namespace kavrel {

bool ListNetworkAdapters(std::vector<NetworkAdapter>& adapters) {
  adapters.clear();
  // Grow the buffer as the system asks; the list may change between calls.
  ULONG size = sizeof(IP_ADAPTER_INFO);
  std::vector<unsigned char> buffer;
  DWORD result = ERROR_BUFFER_OVERFLOW;
  // On ERROR_BUFFER_OVERFLOW the call writes the needed size into size, so the next attempt gets a
  // big enough buffer; after four overflows the function answers false.
  for (int attempt = 0; attempt < 4 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
    buffer.assign(size, 0);
    result = GetAdaptersInfo(reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data()), &size);
  }
  // No adapters at all is a success with an empty list.
  if (result == ERROR_NO_DATA) return true;
  if (result != ERROR_SUCCESS) return false;
  for (const IP_ADAPTER_INFO* a = reinterpret_cast<const IP_ADAPTER_INFO*>(buffer.data()); a;
       a = a->Next) {
    NetworkAdapter adapter;
    // strnlen stops at the array's end, so a description without a terminator is still read
    // safely.
    adapter.description =
        BytesToText(std::string(a->Description, strnlen(a->Description, sizeof(a->Description))),
                    kCodePageAnsi);
    // The reported length is clamped to the array size before copying.
    const UINT length = a->AddressLength < MAX_ADAPTER_ADDRESS_LENGTH ? a->AddressLength
                                                                      : MAX_ADAPTER_ADDRESS_LENGTH;
    adapter.address.assign(a->Address, a->Address + length);
    adapters.push_back(std::move(adapter));
  }
  return true;
}

}  // namespace kavrel
