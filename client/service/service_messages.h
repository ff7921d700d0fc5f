// The main window's message numbers that the service client's background
// work reports with. They live with the rest of the client's protocol.
#pragma once

#include "client/messages/client_messages.h"
