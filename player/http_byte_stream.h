// An IMFByteStream that reads an http:// (or https://) address through
// WinINet, for the media engine: Media Foundation under Wine has no network
// source, and on Windows it keeps one network policy for the player.
//
// Reads are served from a read-ahead window filled in large chunks from one
// open request; a read elsewhere opens a new request with a Range header.
// A connection that drops (an error, or the end of data before the length
// the server announced) is reopened at the same offset after the back-off of
// ReconnectDelayMilliseconds; the observer hears of the drop and of the
// resumption, or of the final failure.
//
// Threads: the engine calls the stream from its own work-queue threads; reads
// are serialised by a lock. Abort may come from any thread (the control's on
// stop): it wakes a back-off wait, closes the connection so a blocked read
// returns, and makes every later call fail. The observer runs on the reading
// thread and must only post.
#pragma once

#include <windows.h>
#include <mfidl.h>

#include <functional>
#include <string>

namespace kavrel::player {

enum class StreamNotice {
  kDropped,   // the connection broke; reconnecting
  kResumed,   // a reconnect succeeded
  kNotFound,  // the server refused the address (4xx)
  kFailed,    // no connection, or reconnecting gave up
};

using StreamObserver = std::function<void(StreamNotice)>;

// Makes the stream (no connection yet: the first call that needs data opens
// it). `*out` holds one reference.
HRESULT CreateHttpByteStream(const std::wstring& url, StreamObserver observer, IMFByteStream** out);

// Stops a stream made by CreateHttpByteStream from any thread; harmless for
// other streams and when already aborted.
void AbortHttpByteStream(IMFByteStream* stream);

}  // namespace kavrel::player
