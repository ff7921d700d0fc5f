/*
 * Tests the handle owner's closing rules with fake integer handles whose closes are recorded, then
 * checks the real aliases against live system objects and failed openings.
 */
#include "common/platform/win32/unique_handle.h"

#include <gtest/gtest.h>

#include <vector>

namespace kavrel {
namespace {

// Handles are small integers, -1 means none, and every close is recorded so
// a test can see which handles were closed and how often.
struct RecordingTraits {
  using Handle = int;
  // -1 is the "no handle" value, so default-constructed owners hold -1 and are never closed.
  static Handle Invalid() { return -1; }
  // Every close is recorded, including one that reports failure.
  static bool Close(Handle h) {
    closed.push_back(h);
    return h != kFailsToClose;
  }
  // Closing this handle reports failure, to test Close's answer.
  static constexpr int kFailsToClose = 99;
  static std::vector<int> closed;
};
std::vector<int> RecordingTraits::closed;

using Recorded = UniqueHandle<RecordingTraits>;

class UniqueHandleTest : public ::testing::Test {
 protected:
  // The record is static and shared by all tests, so each test starts from an empty list.
  void SetUp() override { RecordingTraits::closed.clear(); }
  const std::vector<int>& closed() const { return RecordingTraits::closed; }
};

TEST_F(UniqueHandleTest, ClosesItsHandleOnceWhenItGoes) {
  { Recorded h(7); }
  { Recorded none; }
  // Only 7 is closed: the empty owner calls nothing.
  EXPECT_EQ(closed(), std::vector<int>{7});
}

TEST_F(UniqueHandleTest, ResetClosesTheOldHandleAndKeepsTheNewOne) {
  {
    Recorded h(1);
    h.Reset(2);
    EXPECT_EQ(closed(), std::vector<int>{1});
    EXPECT_EQ(h.Get(), 2);
    // Resetting to nothing closes 2 and leaves the owner empty, so its destructor closes nothing
    // more.
    h.Reset();
    EXPECT_FALSE(h);
    EXPECT_EQ(closed(), (std::vector<int>{1, 2}));
  }
  EXPECT_EQ(closed(), (std::vector<int>{1, 2}));
}

TEST_F(UniqueHandleTest, MovingCarriesOwnershipWithoutClosing) {
  {
    Recorded first(1);
    Recorded second(std::move(first));
    EXPECT_FALSE(first);
    EXPECT_EQ(second.Get(), 1);

    Recorded third(3);
    // Move assignment closes the target's own handle first, then takes the source's.
    third = std::move(second);  // 3 goes, 1 moves on
    EXPECT_EQ(closed(), std::vector<int>{3});
    EXPECT_EQ(third.Get(), 1);

    Recorded& alias = third;
    // Self move assignment is guarded and neither closes nor loses the handle.
    third = std::move(alias);
    EXPECT_EQ(third.Get(), 1);
    EXPECT_EQ(closed(), std::vector<int>{3});
  }
  // 1 is closed by third's destructor; the moved-from owners hold nothing.
  EXPECT_EQ(closed(), (std::vector<int>{3, 1}));
}

TEST_F(UniqueHandleTest, ReleaseHandsTheHandleBackUnclosed) {
  {
    Recorded h(5);
    EXPECT_EQ(h.Release(), 5);
    EXPECT_FALSE(h.IsValid());
  }
  // A released handle is the caller's, so the destructor closes nothing.
  EXPECT_TRUE(closed().empty());
}

TEST_F(UniqueHandleTest, CloseAnswersWhetherClosingSucceeded) {
  Recorded good(4), bad(RecordingTraits::kFailsToClose), none;
  EXPECT_TRUE(good.Close());
  EXPECT_FALSE(bad.Close());
  EXPECT_TRUE(none.Close());  // nothing to close is not a failure
  EXPECT_FALSE(good);
  EXPECT_FALSE(bad);
  // A failed close still leaves the owner empty; the empty owner made no call.
  EXPECT_EQ(closed(), (std::vector<int>{4, RecordingTraits::kFailsToClose}));
}

TEST_F(UniqueHandleTest, ReceiveClosesWhatIsHeldBeforeItIsOverwritten) {
  Recorded h(1);
  *h.Receive() = 2;
  EXPECT_EQ(closed(), std::vector<int>{1});
  EXPECT_EQ(h.Get(), 2);
}

// Each alias pairs its handle with the right closing call: a real object
// is gone after Reset.
TEST(Win32HandleOwners, ResetFreesTheSystemObject) {
  KernelHandle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  ASSERT_TRUE(event);
  const HANDLE rawEvent = event.Get();
  DWORD flags = 0;
  // GetHandleInformation succeeds only while the handle is open, so its failure after Reset shows
  // CloseHandle ran.
  EXPECT_TRUE(::GetHandleInformation(rawEvent, &flags));
  event.Reset();
  EXPECT_FALSE(::GetHandleInformation(rawEvent, &flags));

  GdiObject<HBRUSH> brush(::CreateSolidBrush(RGB(1, 2, 3)));
  ASSERT_TRUE(brush);
  const HBRUSH rawBrush = brush.Get();
  EXPECT_EQ(::GetObjectType(rawBrush), static_cast<DWORD>(OBJ_BRUSH));
  brush.Reset();
  // GetObjectType answers 0 once the brush is deleted.
  EXPECT_EQ(::GetObjectType(rawBrush), 0u);

  // Each row of 16 one-bit pixels is 2 bytes, so a mask is 16 rows of 2 bytes.
  const BYTE andMask[16 * 2] = {}, xorMask[16 * 2] = {};  // 16x16, one bit a pixel
  IconHandle icon(::CreateIcon(nullptr, 16, 16, 1, 1, andMask, xorMask));
  ASSERT_TRUE(icon);
  const HICON rawIcon = icon.Get();
  ICONINFO info{};
  ASSERT_TRUE(::GetIconInfo(rawIcon, &info));
  // GetIconInfo makes bitmaps the caller must delete; these owners delete them when the test ends.
  const GdiObject<HBITMAP> mask(info.hbmMask), colour(info.hbmColor);  // copies made for us
  icon.Reset();
  EXPECT_FALSE(::GetIconInfo(rawIcon, &info));

  WSADATA data;
  // Winsock must be started before socket can succeed.
  ASSERT_EQ(::WSAStartup(MAKEWORD(2, 2), &data), 0);
  SocketHandle socket(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  ASSERT_TRUE(socket);
  const SOCKET rawSocket = socket.Get();
  socket.Reset();
  int type = 0, size = sizeof type;
  EXPECT_NE(::getsockopt(rawSocket, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &size), 0);
  // WSAENOTSOCK shows the handle no longer names a socket after closesocket.
  EXPECT_EQ(::WSAGetLastError(), WSAENOTSOCK);
  ::WSACleanup();
}

// Failed calls give each alias its own "none": CreateFileW's
// INVALID_HANDLE_VALUE and FindFirstFileW's are not valid handles.
TEST(Win32HandleOwners, FailedOpeningsHoldNothing) {
  // Opening a path under a folder that does not exist fails with INVALID_HANDLE_VALUE, which
  // FileHandle treats as none.
  FileHandle file(::CreateFileW(L"Z:\\no\\such\\folder\\file.txt", GENERIC_READ, 0, nullptr,
                                OPEN_EXISTING, 0, nullptr));
  EXPECT_FALSE(file);
  WIN32_FIND_DATAW found;
  FindHandle find(::FindFirstFileW(L"Z:\\no\\such\\folder\\*", &found));
  EXPECT_FALSE(find);
}

}  // namespace
}  // namespace kavrel
