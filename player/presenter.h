// Presenters draw the media engine's current video frame into the player's
// window, letterboxed, with the overlay texts on top. Two kinds behind one
// interface: a DXGI swap chain on the window (the efficient path on
// Windows), and a read-back one that copies the frame into a Direct3D 11
// texture, reads it back and draws it with GDI (what shows a picture under
// Wine, where a swap chain on a child window stays black). ChoosePresenter
// (player_state.h) decides which.
//
// All calls run on the window's thread.
#pragma once

#include <windows.h>
#include <d3d11.h>

#include <functional>
#include <memory>
#include <string>

#include "player/media_engine.h"

namespace kavrel::player {

struct Overlay {
  std::u16string channel;  // top left, large
  std::u16string state;    // below the channel name
  std::u16string volume;   // top right
};

class Presenter {
 public:
  virtual ~Presenter() = default;
  // Draws the engine's current frame with `overlay`. With `newFrame` false
  // (a repaint, an overlay change) the last frame is drawn again. False when
  // there was nothing to draw.
  virtual bool Present(media::IMediaEngine* engine, bool newFrame, const Overlay& overlay) = 0;
  // Forgets the last frame (a new stream starts).
  virtual void Reset() = 0;
  virtual const wchar_t* Name() const = 0;
};

// `device` is the engine's device (with video support); both keep a
// reference to it.
std::unique_ptr<Presenter> MakeGdiPresenter(HWND window, ID3D11Device* device);
std::unique_ptr<Presenter> MakeSwapChainPresenter(HWND window, ID3D11Device* device);

// The largest rectangle of the video's aspect centred in `area`.
RECT Letterbox(const RECT& area, DWORD videoWidth, DWORD videoHeight);
// Draws into a memory bitmap the size of `window`'s client area, then copies
// it onto the window in one go, so nothing flickers. `draw` gets the memory
// device context and the client rectangle; a window without area is left
// alone.
void DrawBuffered(HWND window, const std::function<void(HDC, const RECT&)>& draw);
// Draws the overlay texts with a shadow so they read on any picture.
void DrawOverlay(HDC dc, const RECT& area, const Overlay& overlay);

}  // namespace kavrel::player
