/*
 * Empty handler: this platform has no pending sent messages to deliver.
 */
#include "client/ads/sent_messages.h"

namespace kavrel {

void HandlePendingSentMessages() {}

}  // namespace kavrel
