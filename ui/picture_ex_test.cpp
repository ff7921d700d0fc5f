#include "ui/picture_ex.h"

#include <windows.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/platform/files.h"
#include "common/platform/testing/scoped_temp_folder.h"

namespace kavrel {
namespace {

// Palette of the test GIFs: index 3 is the transparent one where a frame
// says so.
const COLORREF kPalette[4] = {RGB(0, 0, 0), RGB(255, 0, 0), RGB(0, 0, 255), RGB(255, 255, 255)};

struct GifFrame {
  std::vector<std::uint8_t> pixels;  // palette indexes, rows top to bottom
  int delay;                         // hundredths of a second
  bool transparent3 = false;
};

void PutWord(std::string& out, int v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

// Writes a GIF89a of 4 colours. The LZW data is kept trivial: a clear code
// before every two pixels, so the codes stay 3 bits wide and no decoder
// table grows.
std::string MakeGif(int w, int h, const std::vector<GifFrame>& frames) {
  std::string out = "GIF89a";
  PutWord(out, w);
  PutWord(out, h);
  out += '\xF1';  // global table of 4 colours
  out += '\0';
  out += '\0';
  for (COLORREF c : kPalette) {
    out += static_cast<char>(GetRValue(c));
    out += static_cast<char>(GetGValue(c));
    out += static_cast<char>(GetBValue(c));
  }
  if (frames.size() > 1) out += std::string("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
  for (const GifFrame& f : frames) {
    out += std::string("\x21\xF9\x04", 3);
    out += static_cast<char>(0x04 | (f.transparent3 ? 1 : 0));  // keep the frame, transparency
    PutWord(out, f.delay);
    out += '\x03';
    out += '\0';
    out += '\x2C';
    PutWord(out, 0);
    PutWord(out, 0);
    PutWord(out, w);
    PutWord(out, h);
    out += '\0';
    out += '\x02';  // minimum code size
    std::vector<int> codes;
    for (size_t i = 0; i < f.pixels.size(); ++i) {
      if (i % 2 == 0) codes.push_back(4);  // clear
      codes.push_back(f.pixels[i]);
    }
    codes.push_back(5);  // end of information
    std::string data;
    unsigned bits = 0, count = 0;
    for (int code : codes) {
      bits |= static_cast<unsigned>(code) << count;
      count += 3;
      while (count >= 8) {
        data += static_cast<char>(bits & 0xFF);
        bits >>= 8;
        count -= 8;
      }
    }
    if (count) data += static_cast<char>(bits & 0xFF);
    for (size_t i = 0; i < data.size(); i += 255) {
      std::string block = data.substr(i, 255);
      out += static_cast<char>(block.size());
      out += block;
    }
    out += '\0';
  }
  out += '\x3B';
  return out;
}

std::vector<std::uint8_t> Filled(int w, int h, std::uint8_t index) {
  return std::vector<std::uint8_t>(static_cast<size_t>(w * h), index);
}

template <typename Done>
bool WaitFor(Done done, DWORD ms) {
  DWORD end = ::GetTickCount() + ms;
  while (!done()) {
    if (static_cast<LONG>(::GetTickCount() - end) > 0) return false;
    ::Sleep(5);
  }
  return true;
}

// A parent window and a folder of picture files written for the test.
class PictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = scratch.Path();
    parent = ::CreateWindowExW(0, L"STATIC", L"parent", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100,
                               nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(parent, nullptr);
  }
  void TearDown() override {
    if (::IsWindow(parent)) ::DestroyWindow(parent);
  }
  Text Write(const char* name, const std::string& bytes) {
    Text path = folder + AsciiToText(name);
    EXPECT_TRUE(WriteFileBytes(path, bytes));
    return path;
  }
  // Two frames of 4 x 4, red for 20 ms then blue for 30 ms.
  std::string Animated() {
    return MakeGif(4, 4, {GifFrame{Filled(4, 4, 1), 2}, GifFrame{Filled(4, 4, 2), 3}});
  }

  ScopedTempFolder scratch{"kavrel_picture"};
  Text folder;  // the scratch folder, with its final separator
  HWND parent = nullptr;
};

COLORREF PixelOf(CPictureEx& picture, int x, int y) {
  HDC screen = ::GetDC(nullptr);
  HDC mem = ::CreateCompatibleDC(screen);
  RECT rc;
  ::GetClientRect(picture.GetHWND(), &rc);
  HBITMAP bmp = ::CreateCompatibleBitmap(screen, rc.right, rc.bottom);
  ::ReleaseDC(nullptr, screen);
  HGDIOBJ old = ::SelectObject(mem, bmp);
  picture.PaintTo(mem);
  COLORREF c = ::GetPixel(mem, x, y);
  ::SelectObject(mem, old);
  ::DeleteObject(bmp);
  ::DeleteDC(mem);
  return c;
}

// An animated GIF, read whole (its file may go at once), steps through its
// frames on the worker with the delays of the file until it is stopped.
TEST_F(PictureTest, AnimatedGifRunsItsFramesOnAThread) {
  CPictureEx picture;
  ASSERT_TRUE(picture.Create(parent, RECT{10, 10, 29, 30}, 0xFFFF));
  Text path = Write("anim.gif", Animated());
  ASSERT_TRUE(picture.Load(path));
  EXPECT_TRUE(DeleteFileAt(path));
  EXPECT_EQ(picture.GetFrameCount(), 2u);
  EXPECT_EQ(picture.GetFrameDelays(), (std::vector<int>{20, 30}));
  EXPECT_EQ(picture.GetSize().cx, 4);
  EXPECT_FALSE(picture.IsAnimating());
  // The 19 x 20 window centres the 4 x 4 picture over the background.
  picture.SetBkColor(RGB(0, 128, 0));
  EXPECT_EQ(PixelOf(picture, 9, 9), RGB(255, 0, 0));
  EXPECT_EQ(PixelOf(picture, 1, 1), RGB(0, 128, 0));

  ASSERT_TRUE(picture.Draw());
  EXPECT_TRUE(picture.IsAnimating());
  EXPECT_TRUE(WaitFor([&] { return picture.GetCurrentFrame() == 1; }, 2000));
  EXPECT_EQ(PixelOf(picture, 9, 9), RGB(0, 0, 255));
  EXPECT_TRUE(WaitFor([&] { return picture.GetPaintedFrames() >= 4; }, 2000));
  picture.Show(false);
  picture.Move(RECT{0, 0, 19, 20});
  EXPECT_FALSE(::IsWindowVisible(picture.GetHWND()));
  picture.Stop();
  EXPECT_FALSE(picture.IsAnimating());
  std::uint64_t painted = picture.GetPaintedFrames();
  ::Sleep(100);
  EXPECT_EQ(picture.GetPaintedFrames(), painted);
}

// A still GIF is drawn once, through the window, without a thread; its
// transparent pixels show the background colour.
TEST_F(PictureTest, StillGifIsDrawnWithoutAThread) {
  std::vector<std::uint8_t> pixels = Filled(4, 4, 1);
  for (int y = 0; y < 4; ++y) pixels[static_cast<size_t>(y * 4 + 3)] = 3;
  CPictureEx picture;
  ASSERT_TRUE(picture.Create(parent, RECT{0, 0, 4, 4}, 1));
  picture.SetBkColor(RGB(0, 128, 0));
  ASSERT_TRUE(picture.Load(Write("still.gif", MakeGif(4, 4, {GifFrame{pixels, 0, true}}))));
  EXPECT_EQ(picture.GetFrameCount(), 1u);
  ASSERT_TRUE(picture.Draw());
  EXPECT_FALSE(picture.IsAnimating());
  EXPECT_EQ(PixelOf(picture, 0, 0), RGB(255, 0, 0));
  EXPECT_EQ(PixelOf(picture, 3, 0), RGB(0, 128, 0));
}

// Files that are no picture fail to load and leave nothing to draw; a
// picture that was loaded before is gone too.
TEST_F(PictureTest, MissingAndBrokenFilesFailCleanly) {
  CPictureEx picture;
  ASSERT_TRUE(picture.Create(parent, RECT{0, 0, 19, 20}, 2));
  std::string gif = Animated();
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {{"empty.gif", ""},
                        {"text.gif", "not a picture at all"},
                        {"header.gif", gif.substr(0, 13)},
                        {"huge.gif", MakeGif(5000, 1, {GifFrame{Filled(2, 1, 1), 0}})}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(picture.Load(Write("good.gif", gif)));
    ASSERT_TRUE(picture.Draw());
    EXPECT_FALSE(picture.Load(Write(c.name, c.bytes)));
    EXPECT_FALSE(picture.IsAnimating());
    EXPECT_FALSE(picture.IsLoaded());
    EXPECT_FALSE(picture.Draw());
  }
  EXPECT_FALSE(picture.Load(folder + u"no-such.gif"));
  EXPECT_FALSE(picture.IsLoaded());
}

// The worker ends with the window: destroying the parent stops it, and an
// animating picture can be destroyed at any time.
TEST_F(PictureTest, ThreadEndsWithTheWindowAndTheObject) {
  Text path = Write("anim.gif", Animated());
  {
    CPictureEx picture;
    ASSERT_TRUE(picture.Create(parent, RECT{0, 0, 19, 20}, 3));
    ASSERT_TRUE(picture.Load(path));
    ASSERT_TRUE(picture.Draw());
    ::DestroyWindow(parent);
    EXPECT_FALSE(picture.IsAnimating());
    EXPECT_EQ(picture.GetHWND(), nullptr);
    EXPECT_FALSE(picture.Draw());
  }
  HWND other = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr,
                                 nullptr, nullptr);
  {
    CPictureEx picture;
    ASSERT_TRUE(picture.Create(other, RECT{0, 0, 19, 20}, 4));
    ASSERT_TRUE(picture.Load(path));
    ASSERT_TRUE(picture.Draw());
  }
  EXPECT_EQ(::GetWindow(other, GW_CHILD), nullptr);
  ::DestroyWindow(other);
}

// A dialog's static control is taken over and given back.
TEST_F(PictureTest, AttachesToAnExistingStaticControl) {
  HWND control = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 19, 20, parent,
                                   reinterpret_cast<HMENU>(1000), nullptr, nullptr);
  LONG_PTR proc = ::GetWindowLongPtrW(control, GWLP_WNDPROC);
  {
    CPictureEx picture;
    ASSERT_TRUE(picture.Attach(control));
    ASSERT_TRUE(picture.Load(Write("anim.gif", Animated())));
    ASSERT_TRUE(picture.Draw());
    EXPECT_TRUE(picture.IsAnimating());
  }
  EXPECT_TRUE(::IsWindow(control));
  EXPECT_EQ(::GetWindowLongPtrW(control, GWLP_WNDPROC), proc);
}

// The loading pictures of the shipped skin are what the windows expect:
// animated GIFs for the two loading views and the splash, a still splash
// background.
TEST_F(PictureTest, ShippedSkinPicturesLoad) {
  const Text skin = AsciiToText(std::string(KAVREL_SOURCE_DIR) + "/install/skin/Default/");
  struct Case {
    const char16_t* file;
    int cx, cy;
    bool animated;
  };
  for (const Case& c : {Case{u"frame_channel_list_load.gif", 19, 20, true},
                        Case{u"frame_channel_notice_load.gif", 19, 20, true},
                        Case{u"frame_splash_loading.gif", 215, 13, true},
                        Case{u"frame_splash_bk.bmp", 302, 172, false}}) {
    SCOPED_TRACE(TextToUtf8(c.file));
    CPictureEx picture;
    ASSERT_TRUE(picture.Create(parent, RECT{0, 0, c.cx, c.cy}, 0xFFFF));
    ASSERT_TRUE(picture.Load(skin + c.file));
    EXPECT_EQ(picture.GetSize().cx, c.cx);
    EXPECT_EQ(picture.GetSize().cy, c.cy);
    EXPECT_EQ(picture.GetFrameCount() > 1, c.animated);
    ASSERT_TRUE(picture.Draw());
    EXPECT_EQ(picture.IsAnimating(), c.animated);
  }
}

}  // namespace
}  // namespace kavrel
