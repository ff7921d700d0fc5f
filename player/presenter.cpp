/*
 * Draws the engine's video frame letterboxed into a window with overlay text on top, through one
 * of two Presenter implementations made by the factory functions at the end. The GDI presenter
 * keeps a CPU copy of the last frame. CopyFrame has the engine render into a default texture,
 * copies that into a staging texture, maps it and packs its rows into a DIB buffer, and Present
 * stretches that buffer into a double-buffered window bitmap. The swap-chain presenter has the
 * engine render straight into the back buffer at the letterboxed rectangle, then draws the overlay
 * through the buffer's GDI-compatible surface before presenting.
 */
#include "player/presenter.h"

#include <dxgi.h>

#include <vector>

#include "common/platform/win32/com.h"
#include "common/platform/win32/unique_handle.h"

namespace kavrel::player {

// Fits the video to the area's width first and switches to the height when the fitted height would
// overflow. Example: a 1000x500 area with 1920x1080 video gives h = 1000*1080/1920 = 562, which is
// more than 500, so h = 500 and w = 500*1920/1080 = 888, placed 56 pixels from the left and at the
// top.
RECT Letterbox(const RECT& area, DWORD videoWidth, DWORD videoHeight) {
  const LONG width = area.right - area.left, height = area.bottom - area.top;
  // A zero video size or an empty or inverted area returns the area unchanged, which also keeps
  // the divisions below from dividing by zero.
  if (videoWidth == 0 || videoHeight == 0 || width <= 0 || height <= 0) return area;
  // The products are taken in 64 bits so that a width times a video dimension cannot overflow a
  // LONG before the division.
  LONG w = width, h = static_cast<LONG>(static_cast<long long>(width) * videoHeight / videoWidth);
  if (h > height) {
    h = height;
    w = static_cast<LONG>(static_cast<long long>(height) * videoWidth / videoHeight);
  }
  RECT r;
  // Integer halving of the leftover puts any odd pixel on the right or bottom side.
  r.left = area.left + (width - w) / 2;
  r.top = area.top + (height - h) / 2;
  r.right = r.left + w;
  r.bottom = r.top + h;
  return r;
}

namespace {

// Draws the text twice, first in black two pixels right and down, then in the given colour, so the
// shadow lies beneath the text. Empty text draws nothing.
void DrawShadowed(HDC dc, const std::u16string& text, RECT rect, UINT format, COLORREF colour) {
  if (text.empty()) return;
  // char16_t and wchar_t are both 16-bit UTF-16 units on Windows, so the buffer is passed as it is
  // with an explicit length.
  const auto* wide = reinterpret_cast<const wchar_t*>(text.c_str());
  RECT shadow = rect;
  ::OffsetRect(&shadow, 2, 2);
  ::SetTextColor(dc, RGB(0, 0, 0));
  ::DrawTextW(dc, wide, static_cast<int>(text.size()), &shadow, format);
  ::SetTextColor(dc, colour);
  ::DrawTextW(dc, wide, static_cast<int>(text.size()), &rect, format);
}

HFONT MakeFont(int height, bool bold) {
  // A negative height asks GDI to match the character height rather than the cell height.
  return ::CreateFontW(-height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                       DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                       ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Tahoma");
}

}  // namespace

// Draws the channel top left in the large font, the state below it in the small yellowish font,
// and the volume top right in the large font, all inset 14 by 10 pixels. RestoreDC puts back the
// DC's original font before both fonts are deleted, since a font still selected into a DC must not
// be deleted.
void DrawOverlay(HDC dc, const RECT& area, const Overlay& overlay) {
  // Nothing is drawn and no fonts are created when all three texts are empty.
  if (overlay.channel.empty() && overlay.state.empty() && overlay.volume.empty()) return;
  const int saved = ::SaveDC(dc);
  ::SetBkMode(dc, TRANSPARENT);
  HFONT big = MakeFont(24, true), small = MakeFont(16, false);
  RECT r = area;
  ::InflateRect(&r, -14, -10);
  ::SelectObject(dc, big);
  DrawShadowed(dc, overlay.channel, r,
               DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS,
               RGB(255, 255, 255));
  ::SelectObject(dc, small);
  RECT line = r;
  // The state moves down 32 pixels only when a channel name takes the first line; otherwise it
  // uses the top line itself.
  line.top += overlay.channel.empty() ? 0 : 32;
  DrawShadowed(dc, overlay.state, line,
               DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS,
               RGB(255, 230, 120));
  ::SelectObject(dc, big);
  // Reuses the unshifted rect, so the volume shares the channel's top line at the right edge.
  DrawShadowed(dc, overlay.volume, r, DT_RIGHT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX,
               RGB(255, 255, 255));
  ::RestoreDC(dc, saved);
  ::DeleteObject(big);
  ::DeleteObject(small);
}

// GetClientRect always starts at 0,0, so right and bottom are the client size used for the bitmap.
void DrawBuffered(HWND window, const std::function<void(HDC, const RECT&)>& draw) {
  RECT client;
  ::GetClientRect(window, &client);
  if (client.right <= 0 || client.bottom <= 0) return;
  HDC dc = ::GetDC(window);
  HDC memory = ::CreateCompatibleDC(dc);
  // The wrapper frees the bitmap on return, after the original bitmap has been selected back into
  // the memory DC.
  const GdiObject<HBITMAP> canvas(::CreateCompatibleBitmap(dc, client.right, client.bottom));
  const HGDIOBJ old = ::SelectObject(memory, canvas.Get());
  draw(memory, client);
  ::BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
  ::SelectObject(memory, old);
  ::DeleteDC(memory);
  ::ReleaseDC(window, dc);
}

namespace {

// Copies each frame into a texture of the video's size, reads it back into a
// DIB and stretches it onto the window through a memory bitmap, so the
// overlay is drawn without flicker.
class GdiPresenter final : public Presenter {
 public:
  // Takes the immediate context once; every copy and map in CopyFrame runs on it.
  GdiPresenter(HWND window, ID3D11Device* device) : window_(window), device_(device) {
    device_->GetImmediateContext(context_.Receive());
  }
  ~GdiPresenter() override { FreeDib(); }

  // With newFrame false or no engine, the last copied frame is drawn again. A failed copy keeps
  // the previous picture, and false is returned only until a first frame has been copied.
  bool Present(media::IMediaEngine* engine, bool newFrame, const Overlay& overlay) override {
    if (newFrame && engine) CopyFrame(engine);
    if (!dib_) return false;
    DrawBuffered(window_, [&](HDC memory, const RECT& client) {
      ::FillRect(memory, &client, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
      // Uses the stored frame's size, so the box always matches the pixel buffer's dimensions.
      const RECT box = Letterbox(client, width_, height_);
      ::SetStretchBltMode(memory, HALFTONE);
      ::SetBrushOrgEx(memory, 0, 0, nullptr);
      ::StretchDIBits(memory, box.left, box.top, box.right - box.left, box.bottom - box.top, 0, 0,
                      static_cast<int>(width_), static_cast<int>(height_), pixels_.data(), &info_,
                      DIB_RGB_COLORS, SRCCOPY);
      DrawOverlay(memory, client, overlay);
    });
    return true;
  }

  // Drops the pixels but keeps the textures, which CopyFrame reuses while the size stays the same.
  void Reset() override { FreeDib(); }
  const wchar_t* Name() const override { return L"gdi"; }

 private:
  void FreeDib() {
    dib_ = false;
    pixels_.clear();
  }

  // A default-usage texture can't be mapped, so a CPU-readable staging twin of the same size and
  // format is made beside it. On failure width_ and height_ keep their old values, and the missing
  // texture makes the next CopyFrame try again.
  bool MakeTextures(DWORD width, DWORD height) {
    texture_.Reset();
    staging_.Reset();
    D3D11_TEXTURE2D_DESC desc{};
    desc.Width = width;
    desc.Height = height;
    desc.MipLevels = 1;
    desc.ArraySize = 1;
    desc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
    desc.SampleDesc.Count = 1;
    desc.Usage = D3D11_USAGE_DEFAULT;
    desc.BindFlags = D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE;
    if (FAILED(device_->CreateTexture2D(&desc, nullptr, texture_.Receive()))) return false;
    desc.Usage = D3D11_USAGE_STAGING;
    desc.BindFlags = 0;
    desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    if (FAILED(device_->CreateTexture2D(&desc, nullptr, staging_.Receive()))) return false;
    width_ = width;
    height_ = height;
    info_ = BITMAPINFO{};
    info_.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info_.bmiHeader.biWidth = static_cast<LONG>(width);
    info_.bmiHeader.biHeight = -static_cast<LONG>(height);  // top-down, as the texture
    info_.bmiHeader.biPlanes = 1;
    info_.bmiHeader.biBitCount = 32;
    info_.bmiHeader.biCompression = BI_RGB;
    // Four bytes per pixel with tightly packed rows, as 32-bit DIB rows need no padding; 1920x1080
    // gives 8,294,400 bytes.
    pixels_.assign(static_cast<size_t>(width) * height * 4, 0);
    return true;
  }

  void CopyFrame(media::IMediaEngine* engine) {
    DWORD width = 0, height = 0;
    // Sizes over 8192 on either side are refused, which bounds the buffer at 8192*8192*4 bytes,
    // 256 MiB.
    if (FAILED(engine->GetNativeVideoSize(&width, &height)) || width == 0 || height == 0 ||
        width > 8192 || height > 8192) {
      return;
    }
    if ((width != width_ || height != height_ || !texture_) && !MakeTextures(width, height)) return;
    const RECT all{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
    const MFARGB black{0, 0, 0, 255};
    // The engine renders the whole frame into the whole texture, with black as the border colour.
    if (FAILED(engine->TransferVideoFrame(texture_.Get(), nullptr, &all, &black))) return;
    // CopyResource needs the same size and format on both sides, which MakeTextures guarantees.
    context_->CopyResource(staging_.Get(), texture_.Get());
    D3D11_MAPPED_SUBRESOURCE mapped{};
    if (FAILED(context_->Map(staging_.Get(), 0, D3D11_MAP_READ, 0, &mapped))) return;
    const size_t row = static_cast<size_t>(width) * 4;
    // The mapped RowPitch may exceed width*4, so rows are copied one at a time and the padding is
    // dropped.
    for (DWORD y = 0; y < height; ++y) {
      memcpy(pixels_.data() + y * row, static_cast<const BYTE*>(mapped.pData) + y * mapped.RowPitch,
             row);
    }
    context_->Unmap(staging_.Get(), 0);
    dib_ = true;
  }

  HWND window_;
  ComPtr<ID3D11Device> device_;
  ComPtr<ID3D11DeviceContext> context_;
  ComPtr<ID3D11Texture2D> texture_, staging_;
  DWORD width_ = 0, height_ = 0;
  BITMAPINFO info_{};
  std::vector<BYTE> pixels_;
  bool dib_ = false;
};

// The engine draws straight into the swap chain's back buffer; the overlay
// goes on through the buffer's GDI surface.
class SwapChainPresenter final : public Presenter {
 public:
  SwapChainPresenter(HWND window, ID3D11Device* device) : window_(window), device_(device) {}

  // Every call transfers the engine's current frame, so newFrame is not used. A client area
  // without size returns true without drawing, so that case doesn't count as a failure.
  bool Present(media::IMediaEngine* engine, bool newFrame, const Overlay& overlay) override {
    (void)newFrame;
    if (!engine) return false;
    RECT client;
    ::GetClientRect(window_, &client);
    if (client.right <= 0 || client.bottom <= 0) return true;
    if (!EnsureSwapChain(client.right, client.bottom)) return false;
    ComPtr<ID3D11Texture2D> buffer;
    if (FAILED(swapChain_->GetBuffer(0, __uuidof(ID3D11Texture2D),
                                     reinterpret_cast<void**>(buffer.Receive())))) {
      return false;
    }
    DWORD width = 0, height = 0;
    // If the call fails, the size stays 0 and Letterbox returns the whole client area.
    engine->GetNativeVideoSize(&width, &height);
    const RECT box = Letterbox(client, width, height);
    const MFARGB black{0, 0, 0, 255};
    if (FAILED(engine->TransferVideoFrame(buffer.Get(), nullptr, &box, &black))) return false;
    // GetDC works only because the chain has the GDI-compatible flag. FALSE keeps the engine's
    // pixels, and the DC is released before Present.
    if (auto surface = buffer.Query<IDXGISurface1>()) {
      HDC dc = nullptr;
      if (SUCCEEDED(surface->GetDC(FALSE, &dc))) {
        DrawOverlay(dc, client, overlay);
        surface->ReleaseDC(nullptr);
      }
    }
    // ResizeBuffers in a later call fails while a reference to a back buffer is still held, so it
    // is dropped here.
    buffer.Reset();
    return SUCCEEDED(swapChain_->Present(1, 0));
  }

  void Reset() override {}
  const wchar_t* Name() const override { return L"swapchain"; }

 private:
  // Keeps the chain while the size is unchanged, resizes it when the size changes, and builds a
  // new one only when none exists or the resize fails. A count of 0 and DXGI_FORMAT_UNKNOWN keep
  // the existing buffer count and format.
  bool EnsureSwapChain(LONG width, LONG height) {
    if (swapChain_ && width == width_ && height == height_) return true;
    if (swapChain_) {
      if (SUCCEEDED(swapChain_->ResizeBuffers(0, width, height, DXGI_FORMAT_UNKNOWN,
                                              DXGI_SWAP_CHAIN_FLAG_GDI_COMPATIBLE))) {
        width_ = width;
        height_ = height;
        return true;
      }
      swapChain_.Reset();
    }
    // The factory is taken from the device's own adapter, the one that created the device.
    const auto dxgiDevice = device_.Query<IDXGIDevice>();
    ComPtr<IDXGIAdapter> adapter;
    ComPtr<IDXGIFactory> factory;
    if (!dxgiDevice || FAILED(dxgiDevice->GetAdapter(adapter.Receive())) ||
        FAILED(adapter->GetParent(__uuidof(IDXGIFactory),
                                  reinterpret_cast<void**>(factory.Receive())))) {
      return false;
    }
    DXGI_SWAP_CHAIN_DESC desc{};
    desc.BufferDesc.Width = static_cast<UINT>(width);
    desc.BufferDesc.Height = static_cast<UINT>(height);
    desc.BufferDesc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
    desc.SampleDesc.Count = 1;
    desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    desc.BufferCount = 1;
    desc.OutputWindow = window_;
    desc.Windowed = TRUE;
    desc.SwapEffect = DXGI_SWAP_EFFECT_DISCARD;
    desc.Flags = DXGI_SWAP_CHAIN_FLAG_GDI_COMPATIBLE;
    if (FAILED(factory->CreateSwapChain(device_.Get(), &desc, swapChain_.Receive()))) return false;
    // Full screen is the window's own business (a borderless popup).
    factory->MakeWindowAssociation(window_, DXGI_MWA_NO_ALT_ENTER | DXGI_MWA_NO_WINDOW_CHANGES);
    width_ = width;
    height_ = height;
    return true;
  }

  HWND window_;
  ComPtr<ID3D11Device> device_;
  ComPtr<IDXGISwapChain> swapChain_;
  LONG width_ = 0, height_ = 0;
};

}  // namespace

std::unique_ptr<Presenter> MakeGdiPresenter(HWND window, ID3D11Device* device) {
  return std::make_unique<GdiPresenter>(window, device);
}

std::unique_ptr<Presenter> MakeSwapChainPresenter(HWND window, ID3D11Device* device) {
  return std::make_unique<SwapChainPresenter>(window, device);
}

}  // namespace kavrel::player
