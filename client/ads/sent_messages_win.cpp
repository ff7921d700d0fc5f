#include <windows.h>

#include "client/ads/sent_messages.h"

namespace kavrel {

void HandlePendingSentMessages() {
  // Looking at the queue delivers the pending sent messages; posted ones
  // stay where they are.
  MSG message;
  PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
}

}  // namespace kavrel
