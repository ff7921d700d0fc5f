// Lets go of a media engine (and the byte stream it reads) without making the
// caller wait, in the order that keeps Wine 8's media source from freezing.
//
// Why an order at all: Wine 8's GStreamer-backed media source destroys its
// per-stream condition variables while shutting down without first waking a
// work-queue thread that may be waiting on one of them for the next decoded
// sample. glibc's pthread_cond_destroy then waits for that waiter for ever,
// and the source's reading thread, told to stop only after that point, spins.
// A sample request is waiting whenever the session asked for a sample the
// decoder has not produced yet, so shutting an engine down while it plays
// freezes now and then (seen on quick channel switches). Paused, the session
// asks for nothing more and the requests already made are answered while the
// data still flows; only then is the byte stream aborted (so a request that
// waits on the network ends with the stream's end) and the engine shut down.
//
// Threads: RetireEngine may be called on any thread and returns at once; the
// work runs on a thread of its own that holds a reference to this module and
// to Media Foundation until it ends. The engine's notification sink must
// already be detached from any window (nothing the engine reports is wanted).
#pragma once

#include <mfidl.h>
#include <windows.h>

#include "player/media_engine.h"

namespace kavrel::player {

// Pauses `engine`, waits for it to settle, aborts `stream` (may be null; only
// streams made by CreateHttpByteStream are aborted) and shuts the engine
// down, all on a new thread that holds references of its own; the caller
// keeps (and releases) its own.
void RetireEngine(media::IMediaEngine* engine, IMFByteStream* stream);

// Retirements started and not yet finished, in this process.
long RetirementsRunning();

}  // namespace kavrel::player
