// The media engine interfaces of Media Foundation that mingw-w64 does not
// ship (its headers have no mfmediaengine.h). Declared here, in one place,
// from the public documentation of the interfaces: the methods in their
// documented vtable order, the documented identifiers and constants. Only
// what the player uses is named beyond the vtable layout.
#pragma once

#include <windows.h>
#include <mfapi.h>
#include <mfidl.h>

// winbase.h makes GetCurrentTime a macro; the engine has a method of that name.
#ifdef GetCurrentTime
#undef GetCurrentTime
#endif

namespace kavrel::media {

// CLSID_MFMediaEngineClassFactory.
inline constexpr GUID kClsidMediaEngineClassFactory = {
    0xb44392da, 0x499b, 0x446b, {0xa4, 0xcb, 0x00, 0x5f, 0xea, 0xd0, 0xe6, 0xd5}};
// Like every identifier here, it must match the published value byte for byte, or the request for
// the interface fails.
inline constexpr GUID kIidMediaEngineClassFactory = {
    0x4d645ace, 0x26aa, 0x4688, {0x9b, 0xe1, 0xdf, 0x35, 0x16, 0x99, 0x0b, 0x93}};
inline constexpr GUID kIidMediaEngine = {
    0x98a1b0bb, 0x03eb, 0x4935, {0xae, 0x7c, 0x93, 0xc1, 0xfa, 0x0e, 0x1c, 0x93}};
// Asked of an engine to reach IMediaEngineEx, whose extra methods such as SetSourceFromByteStream
// the base interface does not have.
inline constexpr GUID kIidMediaEngineEx = {
    0x83015ead, 0xb1e6, 0x40d0, {0xa9, 0x8a, 0x37, 0x14, 0x5f, 0xfe, 0x1a, 0xd1}};
// Identifies the notification sink the application supplies, declared as IMediaEngineNotify at the
// end of this header.
inline constexpr GUID kIidMediaEngineNotify = {
    0xfee7c112, 0xe776, 0x42b5, {0x9b, 0xbf, 0x00, 0x48, 0x52, 0x4e, 0x2b, 0xd5}};

// Creation attributes: MF_MEDIA_ENGINE_CALLBACK, MF_MEDIA_ENGINE_DXGI_MANAGER,
// MF_MEDIA_ENGINE_VIDEO_OUTPUT_FORMAT.
inline constexpr GUID kAttributeCallback = {
    0xc60381b8, 0x83a4, 0x41f8, {0xa3, 0xd0, 0xde, 0x05, 0x07, 0x68, 0x49, 0xa9}};
inline constexpr GUID kAttributeDxgiManager = {
    0x065702da, 0x1094, 0x486d, {0x86, 0x17, 0xee, 0x7c, 0xc4, 0xee, 0x46, 0x48}};
inline constexpr GUID kAttributeVideoOutputFormat = {
    0x5066893c, 0x8cf9, 0x42bc, {0x8b, 0x8a, 0x47, 0x22, 0x12, 0xe5, 0x27, 0x26}};

// MF_MEDIA_ENGINE_EVENT values the player reacts to.
enum EngineEvent : DWORD {
  // The values must stay as the engine sends them, since EventNotify receives them as a bare
  // DWORD; the gaps are events the player ignores, and any event added here needs its documented
  // number.
  kEventLoadStart = 1,
  kEventAbort = 4,
  kEventError = 5,
  kEventEmptied = 6,
  kEventStalled = 7,
  kEventPlay = 8,
  kEventPause = 9,
  kEventLoadedMetadata = 10,
  kEventLoadedData = 11,
  kEventWaiting = 12,
  kEventPlaying = 13,
  kEventCanPlay = 14,
  kEventTimeUpdate = 18,
  kEventEnded = 19,
  // Values from 1000 up sit apart from the low run, so code over these events cannot assume a
  // dense range.
  kEventFormatChange = 1000,
  kEventBufferingStarted = 1005,
  kEventBufferingEnded = 1006,
  kEventFirstFrameReady = 1009,
};

// MF_MEDIA_ENGINE_ERR.
enum EngineError : USHORT {
  // GetErrorCode on IMediaError returns one of these; 0 is kErrorNone.
  kErrorNone = 0,
  kErrorAborted = 1,
  kErrorNetwork = 2,
  kErrorDecode = 3,
  kErrorSourceNotSupported = 4,
  kErrorEncrypted = 5,
};

// Four floats in this order, passed by pointer to TransferVideoFrame and UpdateVideoStream, so the
// layout must match the engine's own structure exactly.
struct VideoNormalizedRect {
  float left, top, right, bottom;
};

struct IMediaError : public IUnknown {
  // Returns an EngineError value directly rather than through an HRESULT.
  virtual USHORT STDMETHODCALLTYPE GetErrorCode() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetExtendedErrorCode() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetErrorCode(USHORT error) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetExtendedErrorCode(HRESULT error) = 0;
};

// IMFMediaEngine. Interfaces the player never passes (source elements,
// time ranges) are plain IUnknown here.
struct IMediaEngine : public IUnknown {
  // Each method's position in the vtable is what the engine goes by: moving, removing or inserting
  // a method here shifts every later one, so calls land on the wrong method with no compile error.
  virtual HRESULT STDMETHODCALLTYPE GetError(IMediaError** error) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetErrorCode(USHORT error) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetSourceElements(IUnknown* elements) = 0;
  // Takes a BSTR, which must come from SysAllocString or the like, since the callee may read its
  // length prefix.
  virtual HRESULT STDMETHODCALLTYPE SetSource(BSTR url) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCurrentSource(BSTR* url) = 0;
  // Methods returning USHORT, BOOL or double report no failure; their value is the answer itself.
  virtual USHORT STDMETHODCALLTYPE GetNetworkState() = 0;
  virtual DWORD STDMETHODCALLTYPE GetPreload() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetPreload(DWORD preload) = 0;
  // Time-range results are typed IUnknown only; a pointer's size is the same, so the layout holds,
  // but the caller gets no time-range methods.
  virtual HRESULT STDMETHODCALLTYPE GetBuffered(IUnknown** buffered) = 0;
  virtual HRESULT STDMETHODCALLTYPE Load() = 0;
  virtual HRESULT STDMETHODCALLTYPE CanPlayType(BSTR type, DWORD* answer) = 0;
  virtual USHORT STDMETHODCALLTYPE GetReadyState() = 0;
  virtual BOOL STDMETHODCALLTYPE IsSeeking() = 0;
  // This name compiles only because the GetCurrentTime macro is undefined at the top of the
  // header.
  virtual double STDMETHODCALLTYPE GetCurrentTime() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetCurrentTime(double seconds) = 0;
  virtual double STDMETHODCALLTYPE GetStartTime() = 0;
  virtual double STDMETHODCALLTYPE GetDuration() = 0;
  virtual BOOL STDMETHODCALLTYPE IsPaused() = 0;
  virtual double STDMETHODCALLTYPE GetDefaultPlaybackRate() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetDefaultPlaybackRate(double rate) = 0;
  virtual double STDMETHODCALLTYPE GetPlaybackRate() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetPlaybackRate(double rate) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPlayed(IUnknown** played) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetSeekable(IUnknown** seekable) = 0;
  virtual BOOL STDMETHODCALLTYPE IsEnded() = 0;
  virtual BOOL STDMETHODCALLTYPE GetAutoPlay() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetAutoPlay(BOOL autoPlay) = 0;
  virtual BOOL STDMETHODCALLTYPE GetLoop() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetLoop(BOOL loop) = 0;
  virtual HRESULT STDMETHODCALLTYPE Play() = 0;
  // RetireEngine's thread calls Pause first, so the session stops asking for samples before the
  // stream is aborted.
  virtual HRESULT STDMETHODCALLTYPE Pause() = 0;
  virtual BOOL STDMETHODCALLTYPE GetMuted() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetMuted(BOOL muted) = 0;
  virtual double STDMETHODCALLTYPE GetVolume() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetVolume(double volume) = 0;
  virtual BOOL STDMETHODCALLTYPE HasVideo() = 0;
  virtual BOOL STDMETHODCALLTYPE HasAudio() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetNativeVideoSize(DWORD* width, DWORD* height) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetVideoAspectRatio(DWORD* x, DWORD* y) = 0;
  // Called by RetireEngine only after Pause and the stream abort; the retirement header explains
  // why that order matters under Wine 8.
  virtual HRESULT STDMETHODCALLTYPE Shutdown() = 0;
  // The surface is typed IUnknown, so any surface object can be passed without a cast.
  virtual HRESULT STDMETHODCALLTYPE TransferVideoFrame(IUnknown* surface,
                                                       const VideoNormalizedRect* source,
                                                       const RECT* destination,
                                                       const MFARGB* border) = 0;
  // The last IMediaEngine method; IMediaEngineEx's methods follow directly after it in the derived
  // vtable.
  virtual HRESULT STDMETHODCALLTYPE OnVideoStreamTick(LONGLONG* presentationTime) = 0;
};

// IMFMediaEngineEx: its first method is the only one the player calls; the
// rest are declared so the layout matches the documentation.
struct IMediaEngineEx : public IMediaEngine {
  // Takes a byte stream, such as one from CreateHttpByteStream, with a BSTR address alongside it.
  virtual HRESULT STDMETHODCALLTYPE SetSourceFromByteStream(IMFByteStream* stream, BSTR url) = 0;
  // Declared only to keep the later methods in their places.
  virtual HRESULT STDMETHODCALLTYPE GetStatistics(DWORD statistic, PROPVARIANT* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE UpdateVideoStream(const VideoNormalizedRect* source,
                                                      const RECT* destination,
                                                      const MFARGB* border) = 0;
  virtual double STDMETHODCALLTYPE GetBalance() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetBalance(double balance) = 0;
  virtual BOOL STDMETHODCALLTYPE IsPlaybackRateSupported(double rate) = 0;
  virtual HRESULT STDMETHODCALLTYPE FrameStep(BOOL forward) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetResourceCharacteristics(DWORD* characteristics) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPresentationAttribute(REFGUID attribute,
                                                             PROPVARIANT* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetNumberOfStreams(DWORD* count) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetStreamAttribute(DWORD stream, REFGUID attribute,
                                                       PROPVARIANT* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetStreamSelection(DWORD stream, BOOL* enabled) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetStreamSelection(DWORD stream, BOOL enabled) = 0;
  virtual HRESULT STDMETHODCALLTYPE ApplyStreamSelections() = 0;
  virtual HRESULT STDMETHODCALLTYPE IsProtected(BOOL* isProtected) = 0;
  virtual HRESULT STDMETHODCALLTYPE InsertVideoEffect(IUnknown* effect, BOOL optional) = 0;
  virtual HRESULT STDMETHODCALLTYPE InsertAudioEffect(IUnknown* effect, BOOL optional) = 0;
  virtual HRESULT STDMETHODCALLTYPE RemoveAllEffects() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetTimelineMarkerTimer(double timeToFire) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetTimelineMarkerTimer(double* timeToFire) = 0;
  virtual HRESULT STDMETHODCALLTYPE CancelTimelineMarkerTimer() = 0;
  virtual BOOL STDMETHODCALLTYPE IsStereo3D() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetStereo3DFramePackingMode(DWORD* mode) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetStereo3DFramePackingMode(DWORD mode) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetStereo3DRenderMode(DWORD* outputType) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetStereo3DRenderMode(DWORD outputType) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnableWindowlessSwapchainMode(BOOL enable) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetVideoSwapchainHandle(HANDLE* swapChain) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnableHorizontalMirrorMode(BOOL enable) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetAudioStreamCategory(UINT32* category) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetAudioStreamCategory(UINT32 category) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetAudioEndpointRole(UINT32* role) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetAudioEndpointRole(UINT32 role) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetRealTimeMode(BOOL* enabled) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetRealTimeMode(BOOL enable) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetCurrentTimeEx(double seconds, DWORD mode) = 0;
  // The last method; anything appended after it must follow the documented order as well.
  virtual HRESULT STDMETHODCALLTYPE EnableTimeUpdateTimer(BOOL enable) = 0;
};

// IMFMediaEngineClassFactory.
struct IMediaEngineClassFactory : public IUnknown {
  // The attributes carry the creation settings named by the kAttribute constants above; the new
  // engine comes back through engine.
  virtual HRESULT STDMETHODCALLTYPE CreateInstance(DWORD flags, IMFAttributes* attributes,
                                                   IMediaEngine** engine) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateTimeRange(IUnknown** range) = 0;
  // Declared for layout; of this factory's methods the player names only CreateInstance.
  virtual HRESULT STDMETHODCALLTYPE CreateError(IMediaError** error) = 0;
};

// IMFMediaEngineNotify: the application implements it.
struct IMediaEngineNotify : public IUnknown {
  // The engine calls this with an EngineEvent value as event; what param1 and param2 hold depends
  // on the event. The retirement header requires this sink to be detached from any window before
  // an engine is retired.
  virtual HRESULT STDMETHODCALLTYPE EventNotify(DWORD event, DWORD_PTR param1, DWORD param2) = 0;
};

}  // namespace kavrel::media
