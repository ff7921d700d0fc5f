// Letting messages that other threads send to this thread's windows through
// while this thread waits for something else.
#pragma once

namespace kavrel {

// Handles every message that another thread has sent (not posted) to a
// window of the calling thread and that waits for it. Where the platform has
// no such messages (the native build), does nothing.
void HandlePendingSentMessages();

}  // namespace kavrel
