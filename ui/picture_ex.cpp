/*
 * Decodes a picture held in memory with GDI+ into per-frame ARGB pixel vectors plus frame delays,
 * then paints a chosen frame, centred and blended over the background colour, straight to a DC
 * with SetDIBitsToDevice. Load reads the file and hands the bytes to LoadFromMemory, which unloads
 * first and stores frames only once every frame has decoded. Draw paints a single frame through
 * the window or starts a worker that advances current_ under mutex_ and paints through its own DC;
 * Stop sets stop_, wakes the worker and joins it, and UnLoad, the destructor and WM_DESTROY all
 * call Stop before the frames or the window go.
 */
#include "ui/picture_ex.h"

#include <chrono>
#include <cstring>
#include <memory>

#include "common/platform/files.h"
#include "common/platform/win32/com.h"
#include "ui/gdiplus.h"

namespace kavrel {
namespace {

// The function-local static runs the startup on the first call only, and a failed startup is not
// retried.
void StartGdiplusOnce() {
  // Started once for the process and never shut down, like the paint
  // manager's pictures (GdiplusStartup counts its callers).
  static const bool started = [] {
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    return Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok;
  }();
  (void)started;
}

// An IStream over a private copy of the bytes; GDI+ reads the picture from
// it while the image lives.
class MemoryStream {
 public:
  // The bytes are copied, so the caller's buffer may go right after; when any step fails, the
  // memory is freed here and get() returns null, which LoadFromMemory checks.
  MemoryStream(const void* data, std::size_t size) {
    HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, size);
    if (!memory) return;
    if (void* p = ::GlobalLock(memory)) {
      std::memcpy(p, data, size);
      ::GlobalUnlock(memory);
      // The stream frees the memory when it is released.
      if (SUCCEEDED(::CreateStreamOnHGlobal(memory, TRUE, stream_.Receive()))) return;
    }
    ::GlobalFree(memory);
  }
  IStream* get() const { return stream_.Get(); }

 private:
  ComPtr<IStream> stream_;
};

// Frame delays in milliseconds from the picture's PropertyTagFrameDelay (one
// 32-bit value in hundredths of a second per frame); missing values get the
// default.
std::vector<int> ReadDelays(Gdiplus::Image& image, std::size_t frames) {
  // Each frame starts at kDefaultDelayMs, so frames without a stored value keep it.
  std::vector<int> delays(frames, CPictureEx::kDefaultDelayMs);
  UINT size = image.GetPropertyItemSize(PropertyTagFrameDelay);
  // A size smaller than the item header means the picture has no delay property.
  if (size < sizeof(Gdiplus::PropertyItem)) return delays;
  std::vector<std::uint8_t> buffer(size);
  auto* item = reinterpret_cast<Gdiplus::PropertyItem*>(buffer.data());
  if (image.GetPropertyItem(PropertyTagFrameDelay, size, item) != Gdiplus::Ok || !item->value)
    return delays;
  // length is in bytes, so 8 bytes give two 32-bit delays.
  std::size_t count = item->length / sizeof(std::uint32_t);
  auto* base = static_cast<const std::uint8_t*>(item->value);
  if (base < buffer.data() ||
      base + count * sizeof(std::uint32_t) > buffer.data() + buffer.size()) {
    count = 0;  // a value outside the item's buffer is not trusted
  }
  for (std::size_t i = 0; i < frames && i < count; ++i) {
    std::uint32_t hundredths;
    std::memcpy(&hundredths, base + i * sizeof(hundredths), sizeof(hundredths));
    // Values 0 and 1 keep the default; otherwise hundredths become milliseconds (3 gives 30), and
    // the cap of 6000000 keeps the product at 60000000, within int.
    if (hundredths > 1)
      delays[i] = static_cast<int>(std::min<std::uint32_t>(hundredths, 6000000u)) * 10;
  }
  return delays;
}

}  // namespace

CPictureEx::CPictureEx() : bkColor_(::GetSysColor(COLOR_BTNFACE)) {}

CPictureEx::~CPictureEx() {
  // Stop joins the worker before Destroy, so no frame is painted into a window that is being
  // destroyed.
  Stop();
  Destroy();
}

bool CPictureEx::Create(HWND parent, const RECT& rect, UINT id, DWORD style) {
  // A second Create on an object that already has a window fails.
  if (m_hWnd) return false;
  return CWindowWnd::Create(parent, L"", style, 0, rect,
                            reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id))) != nullptr;
}

bool CPictureEx::Attach(HWND control) { return Subclass(control) != nullptr; }

bool CPictureEx::Load(const Text& path) {
  std::string bytes;
  // An unreadable file still unloads, so a failed Load never leaves the previous picture.
  if (!ReadFileBytes(path, bytes)) {
    UnLoad();
    return false;
  }
  return LoadFromMemory(bytes.data(), bytes.size());
}

bool CPictureEx::LoadFromMemory(const void* data, std::size_t size) {
  // Unloading first joins the worker before frames_ and delays_ change, and makes every failure
  // below leave no picture.
  UnLoad();
  if (!data || size == 0) return false;
  StartGdiplusOnce();
  MemoryStream stream(data, size);
  if (!stream.get()) return false;
  std::unique_ptr<Gdiplus::Bitmap> image(Gdiplus::Bitmap::FromStream(stream.get()));
  if (!image || image->GetLastStatus() != Gdiplus::Ok) return false;
  const int w = static_cast<int>(image->GetWidth());
  const int h = static_cast<int>(image->GetHeight());
  // Zero or oversized sides are refused before any pixel memory is taken.
  if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return false;

  // Animated pictures count their frames along the time dimension.
  std::size_t count = 1;
  // Without a usable dimension list the picture stays a single frame; the first listed dimension
  // is also the one SelectActiveFrame uses below.
  GUID dimension = Gdiplus::FrameDimensionPage;
  if (UINT dimensions = image->GetFrameDimensionsCount()) {
    std::vector<GUID> ids(dimensions);
    if (image->GetFrameDimensionsList(ids.data(), dimensions) == Gdiplus::Ok) {
      dimension = ids[0];
      count = std::max<UINT>(1, image->GetFrameCount(&dimension));
    }
  }
  const std::size_t pixels = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  // The byte limit covers all frames together: a 4096 x 4096 still needs exactly 64 MiB and
  // passes, but two such frames fail.
  if (count > kMaxFrames || pixels * 4 * count > kMaxPixelBytes) return false;

  std::vector<std::vector<std::uint32_t>> frames;
  for (std::size_t i = 0; i < count; ++i) {
    // Single-frame pictures skip frame selection; a frame that cannot be selected or locked fails
    // the whole load.
    if (count > 1 && image->SelectActiveFrame(&dimension, static_cast<UINT>(i)) != Gdiplus::Ok)
      return false;
    Gdiplus::Rect all(0, 0, w, h);
    Gdiplus::BitmapData locked{};
    if (image->LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &locked) !=
        Gdiplus::Ok)
      return false;
    std::vector<std::uint32_t> frame(pixels);
    // Rows are copied one at a time because Stride may include padding; each copy takes w * 4
    // bytes into a tightly packed top-down frame.
    for (int y = 0; y < h; ++y) {
      const auto* row = static_cast<const std::uint8_t*>(locked.Scan0) +
                        static_cast<std::ptrdiff_t>(y) * locked.Stride;
      std::memcpy(&frame[static_cast<std::size_t>(y) * w], row, static_cast<std::size_t>(w) * 4);
    }
    image->UnlockBits(&locked);
    frames.push_back(std::move(frame));
  }
  // A still picture gets a single zero delay, since Draw never waits on it.
  delays_ = count > 1 ? ReadDelays(*image, count) : std::vector<int>{0};
  // State is committed only here, after every frame has decoded, and the window is repainted to
  // show frame 0.
  frames_ = std::move(frames);
  width_ = w;
  height_ = h;
  current_ = 0;
  if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, TRUE);
  return true;
}

void CPictureEx::UnLoad() {
  Stop();
  frames_.clear();
  delays_.clear();
  width_ = height_ = 0;
  current_ = 0;
  if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

bool CPictureEx::Draw() {
  // A single frame is painted at once through WM_PAINT; several frames go to the worker.
  if (frames_.empty() || !m_hWnd) return false;
  if (frames_.size() == 1) {
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
    ::UpdateWindow(m_hWnd);
    return true;
  }
  // A running worker is left as it is.
  if (worker_.joinable()) return true;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = false;
  }
  painted_ = 0;
  worker_ = std::thread([this, wnd = m_hWnd] {
    std::unique_lock<std::mutex> lock(mutex_);
    // The worker resumes from the frame shown, so Draw after Stop continues where the animation
    // stopped.
    std::size_t frame = current_;
    while (!stop_) {
      // Each frame shows for at least 10 ms.
      auto delay = std::chrono::milliseconds(std::max(delays_[frame], 10));
      // The predicate returns true only when Stop has set stop_, which ends the loop at once
      // instead of after the full delay.
      if (wake_.wait_for(lock, delay, [this] { return stop_; })) break;
      frame = (frame + 1) % frames_.size();
      current_ = frame;
      // The lock is released while painting so Stop can set stop_ without waiting for GDI; it is
      // retaken before stop_ is tested again.
      lock.unlock();
      // Only this control's window, through a DC of its own.
      if (HDC dc = ::GetDC(wnd)) {
        PaintFrame(dc, wnd, frame);
        ::ReleaseDC(wnd, dc);
      }
      ++painted_;
      lock.lock();
    }
  });
  return true;
}

void CPictureEx::Stop() {
  // Without a running worker this does nothing, so the calls from UnLoad, WM_DESTROY and the
  // destructor after the first one have no effect.
  if (!worker_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  // After the join the worker is no longer joinable, so IsAnimating reports false and Draw may
  // start a new one.
  worker_.join();
}

void CPictureEx::SetBkColor(COLORREF color) {
  bkColor_ = color;
  if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CPictureEx::Show(bool show) {
  if (m_hWnd) ::ShowWindow(m_hWnd, show ? SW_SHOWNOACTIVATE : SW_HIDE);
}

void CPictureEx::Move(const RECT& rect) {
  if (m_hWnd) {
    ::SetWindowPos(m_hWnd, nullptr, rect.left, rect.top, rect.right - rect.left,
                   rect.bottom - rect.top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void CPictureEx::PaintTo(HDC dc) const {
  if (m_hWnd) PaintFrame(dc, m_hWnd, current_);
}

void CPictureEx::PaintFrame(HDC dc, HWND wnd, std::size_t index) const {
  RECT client{};
  if (!::GetClientRect(wnd, &client)) return;
  const int cw = client.right;
  const int ch = client.bottom;
  // An empty client area or a frame index past the loaded frames paints nothing.
  if (cw <= 0 || ch <= 0 || index >= frames_.size()) return;
  // The picture is centred over the background colour; transparent and
  // half-transparent pixels are blended with it.
  const COLORREF bk = bkColor_;
  const std::uint32_t bkR = GetRValue(bk), bkG = GetGValue(bk), bkB = GetBValue(bk);
  // The output starts filled with the background as 0x00RRGGBB, the BI_RGB layout, which is also
  // the low three bytes of each ARGB frame pixel.
  std::vector<std::uint32_t> out(static_cast<std::size_t>(cw) * ch, (bkR << 16) | (bkG << 8) | bkB);
  const std::vector<std::uint32_t>& frame = frames_[index];
  // The offsets centre the picture and go negative when it is larger than the client; a 4 x 4
  // picture in a 19 x 20 client sits at (7, 8), so client pixel (9, 9) is picture pixel (2, 1).
  const int ox = (cw - width_) / 2;
  const int oy = (ch - height_) / 2;
  // The bounds crop whatever falls outside the client on either side.
  for (int y = std::max(0, -oy); y < height_ && y + oy < ch; ++y) {
    for (int x = std::max(0, -ox); x < width_ && x + ox < cw; ++x) {
      std::uint32_t p = frame[static_cast<std::size_t>(y) * width_ + x];
      std::uint32_t a = p >> 24;
      // Straight alpha blend: red 255 at alpha 128 over a black background gives 255 * 128 / 255 =
      // 128.
      std::uint32_t r = (((p >> 16) & 0xFF) * a + bkR * (255 - a)) / 255;
      std::uint32_t g = (((p >> 8) & 0xFF) * a + bkG * (255 - a)) / 255;
      std::uint32_t b = ((p & 0xFF) * a + bkB * (255 - a)) / 255;
      out[static_cast<std::size_t>(y + oy) * cw + (x + ox)] = (r << 16) | (g << 8) | b;
    }
  }
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = cw;
  info.bmiHeader.biHeight = -ch;  // top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  ::SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(cw), static_cast<DWORD>(ch), 0, 0, 0,
                      static_cast<UINT>(ch), out.data(), &info, DIB_RGB_COLORS);
}

LRESULT CPictureEx::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_ERASEBKGND:
      // Erasing is skipped while a picture is loaded because WM_PAINT covers the whole client;
      // without a picture the static control's own handling runs.
      if (!frames_.empty()) return 1;
      break;
    case WM_PAINT:
      if (!frames_.empty()) {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(m_hWnd, &ps);
        PaintTo(dc);
        ::EndPaint(m_hWnd, &ps);
        return 0;
      }
      break;
    case WM_DESTROY:
      // The worker paints this window: it ends before the window does.
      Stop();
      break;
    default: break;
  }
  return CWindowWnd::HandleMessage(msg, wParam, lParam);
}

}  // namespace kavrel
