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

#include <windows.h>
#include <mfidl.h>

#include "player/media_engine.h"

namespace kavrel::player {

// Pauses `engine`, waits for it to settle, aborts `stream` (may be null; only
// streams made by CreateHttpByteStream are aborted) and shuts the engine
// down, all on a new thread that holds references of its own; the caller
// keeps (and releases) its own.
void RetireEngine(media::IMediaEngine* engine, IMFByteStream* stream);

// Retirements started and not yet finished, in this process.
long RetirementsRunning();

// Engines of this process that the media stack still held after their
// retirement ended (its own references outlived the shutdown and ours).
// Wine 8 keeps every engine this way, with its session, sinks, decoders and
// their threads: about 10 MB of committed memory, two to three threads and
// a dozen handles each, so a 32-bit process runs out of address space after
// some sixty engines. Windows frees them, and this stays 0.
long EnginesHeldByMediaStack();

// Whether one more engine may be made: fewer than kMaxHeldEngines (or the
// number in the environment setting KAVREL_PLAYER_ENGINE_LIMIT) are held or
// being let go of. Past that the player refuses to play rather than let the
// process run out of threads or memory.
constexpr long kMaxHeldEngines = 40;
bool MayMakeEngine();

}  // namespace kavrel::player
