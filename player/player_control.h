// The player control: a COM object an OLE container activates in place in a
// child window, driven through IDispatch by the ids of dispatch_ids.h. It
// plays through Media Foundation's media engine in frame-server mode and
// draws with a presenter (presenter.h); http:// addresses are read by the
// control's own byte stream (http_byte_stream.h). With nothing playing it
// shows the idle page's picture; a failed stream shows an error page.
//
// Threads: the control lives in the single-threaded apartment that created
// it, and every interface call comes on that thread. The engine and the
// byte stream report from their own threads by posting to the control's
// window only.
#pragma once

#include <windows.h>
#include <unknwn.h>

namespace kavrel::player {

// A new control with one reference, as IUnknown.
HRESULT CreatePlayerControl(REFIID iid, void** out);

// Objects alive in the DLL, for DllCanUnloadNow.
long LiveObjectCount();
void AddLiveObject();
void RemoveLiveObject();

// The DLL's module handle (its window class and resources belong to it).
HINSTANCE ModuleInstance();

}  // namespace kavrel::player
