/*
 * Exercises the container against a recording control, registered with COM for each test, and
 * against the platform's web browser. The recording control logs every call it receives into a
 * global log, so tests can check the exact order of activation, automation, resizing, key routing
 * and release. The fixture gives each test OLE, the registered class and a visible top-level
 * parent. HostingWnd builds a skinned window from inline markup, so skin placeholders create their
 * hosts through the paint manager. The tests cover the direct API, failure paths that must leave
 * no window or control, ParseClsid, and placeholders that follow layout and tab changes.
 */
#include "ui/ole_host.h"

#include <windows.h>
#include <ole2.h>
#include <exdisp.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/platform/win32/com_object.h"
#include "ui/builder.h"
#include "ui/paint_manager.h"
#include "ui/testing/test_class.h"

namespace kavrel {
namespace {

// {6F1C2A3B-7D4E-4F50-9A61-B27C38D49E05}: the recording control below,
// registered with COM for the test process only.
const CLSID kRecordingClsid = {
    0x6f1c2a3b, 0x7d4e, 0x4f50, {0x9a, 0x61, 0xb2, 0x7c, 0x38, 0xd4, 0x9e, 0x05}};
// The same identifier as kRecordingClsid in text form; ParseClsid is checked to turn this one into
// that one.
const char16_t kRecordingClsidText[] = u"{6F1C2A3B-7D4E-4F50-9A61-B27C38D49E05}";
// Nobody registers this one.
const char16_t kMissingClsidText[] = u"{0BADC0DE-0000-4000-8000-00000000F00D}";

// What the recording controls did, in order, and how many are alive.
struct ControlLog {
  std::vector<std::string> calls;
  // Raised in the constructor and lowered in the destructor, so zero proves the host released its
  // last reference.
  int alive = 0;
  HWND window = nullptr;      // the window of the last activated control
  HWND siteWindow = nullptr;  // the window its site answered
  // Makes DoVerb fail in-place activation with E_FAIL, driving the host's refused-activation path.
  bool refuseActivation = false;
  bool Has(const std::string& call) const {
    for (const auto& c : calls)
      if (c == call) return true;
    return false;
  }
};
// Global because COM creates controls through a factory that takes no arguments. SetUp points it
// at the fixture's log and TearDown clears it.
ControlLog* g_log = nullptr;

// Reduces a wide string to ASCII for the log, writing '?' for anything at 128 or above. n comes
// from SysStringLen, so the copy does not depend on a terminator.
std::string Narrow(const wchar_t* s, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += s[i] < 128 ? static_cast<char>(s[i]) : '?';
  return out;
}

// Log rectangles read left,top,right,bottom, e.g. 0,0,200,100.
std::string RectText(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
         "," + std::to_string(r.bottom);
}

// A tiny ActiveX control: enough of IOleObject and IOleInPlaceObject to be
// activated in place by a container, and an IDispatch that records every
// call and answers method 105 with ten times its integer argument. As an
// active object it takes the Tab key.
class RecordingControl final
    : public ComObject<IOleObject, IOleInPlaceObject, IOleInPlaceActiveObject, IDispatch> {
 public:
  RecordingControl() { ++g_log->alive; }

  // IOleObject.
  HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite* site) override {
    // AddRef comes before Release, so passing the site already held does not free it in between.
    // The null case is logged separately so tests can check the host takes its site back.
    g_log->calls.push_back(site ? "SetClientSite" : "SetClientSite(null)");
    if (site) site->AddRef();
    if (site_) site_->Release();
    site_ = site;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetClientSite(IOleClientSite** out) override {
    *out = site_;
    if (site_) site_->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Close(DWORD) override {
    g_log->calls.push_back("Close");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetClipboardData(DWORD, IDataObject**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DoVerb(LONG verb, LPMSG, IOleClientSite* site, LONG, HWND parent,
                                   LPCRECT pos) override {
    // Logs the verb number and rectangle. In-place activation over a 200 by 100 client area gives
    // "DoVerb -5 0,0,200,100"; the show verb logs -1.
    g_log->calls.push_back("DoVerb " + std::to_string(verb) + " " + (pos ? RectText(*pos) : "-"));
    if (verb == OLEIVERB_SHOW) {
      if (window_) ::ShowWindow(window_, SW_SHOWNA);
      return S_OK;
    }
    // Verbs other than show and in-place activation are declined.
    if (verb != OLEIVERB_INPLACEACTIVATE) return OLEOBJ_S_INVALIDVERB;
    if (g_log->refuseActivation) return E_FAIL;
    IOleInPlaceSite* inPlaceSite = nullptr;
    if (!site ||
        FAILED(site->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(&inPlaceSite)))) {
      return E_NOINTERFACE;
    }
    // Plays the control's side of in-place activation in order: ask the site, announce activation,
    // fetch the window context, then create the control's window inside parent, which is the host
    // window.
    HRESULT hr = inPlaceSite->CanInPlaceActivate();
    if (hr == S_OK) hr = inPlaceSite->OnInPlaceActivate();
    IOleInPlaceFrame* frame = nullptr;
    IOleInPlaceUIWindow* doc = nullptr;
    RECT position{}, clip{};
    OLEINPLACEFRAMEINFO info{};
    info.cb = sizeof(info);
    if (SUCCEEDED(hr)) hr = inPlaceSite->GetWindowContext(&frame, &doc, &position, &clip, &info);
    if (SUCCEEDED(hr)) {
      HWND frameWindow = nullptr;
      // Logged only when the frame's window is the root of the host's parent chain; the first test
      // expects this as the third call.
      if (frame && SUCCEEDED(frame->GetWindow(&frameWindow)) &&
          frameWindow == ::GetAncestor(parent, GA_ROOT)) {
        g_log->calls.push_back("frame is the top window");
      }
      // Records what the site reports, so tests can check it names the host window.
      inPlaceSite->GetWindow(&g_log->siteWindow);
      // The control's window is a hidden STATIC child of parent (no WS_VISIBLE), placed at the
      // site's position rectangle.
      window_ = ::CreateWindowExW(0, L"STATIC", L"recording", WS_CHILD, position.left, position.top,
                                  position.right - position.left, position.bottom - position.top,
                                  parent, nullptr, nullptr, nullptr);
      g_log->window = window_;
      g_log->calls.push_back("in place at " + RectText(position));
    }
    // The frame and document from the window context are released whatever the outcome; doc comes
    // back null from this host.
    if (frame) frame->Release();
    if (doc) doc->Release();
    inPlaceSite->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE EnumVerbs(IEnumOLEVERB**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Update() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE IsUpToDate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetUserClassID(CLSID* id) override {
    *id = kRecordingClsid;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetUserType(DWORD, LPOLESTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetExtent(DWORD, SIZEL*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetExtent(DWORD, SIZEL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Advise(IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetMiscStatus(DWORD, DWORD* status) override {
    *status = OLEMISC_SETCLIENTSITEFIRST;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

  // IOleInPlaceObject.
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* out) override {
    *out = window_;
    return window_ ? S_OK : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  // Destroys its window, then tells the site, which makes the host drop its in-place pointer. This
  // is the first call logged when the host releases the control.
  HRESULT STDMETHODCALLTYPE InPlaceDeactivate() override {
    g_log->calls.push_back("InPlaceDeactivate");
    if (window_) ::DestroyWindow(window_);
    window_ = nullptr;
    IOleInPlaceSite* inPlaceSite = nullptr;
    if (site_ && SUCCEEDED(site_->QueryInterface(IID_IOleInPlaceSite,
                                                 reinterpret_cast<void**>(&inPlaceSite)))) {
      inPlaceSite->OnInPlaceDeactivate();
      inPlaceSite->Release();
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE UIDeactivate() override { return S_OK; }
  // Logs the new position, e.g. SetObjectRects 0,0,300,200 after a host resize, and moves the
  // window without repainting.
  HRESULT STDMETHODCALLTYPE SetObjectRects(LPCRECT pos, LPCRECT) override {
    g_log->calls.push_back("SetObjectRects " + RectText(*pos));
    if (window_)
      ::MoveWindow(window_, pos->left, pos->top, pos->right - pos->left, pos->bottom - pos->top,
                   FALSE);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ReactivateAndUndo() override { return E_NOTIMPL; }

  // IOleInPlaceActiveObject.
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG msg) override {
    g_log->calls.push_back("TranslateAccelerator " + std::to_string(msg->wParam));
    // Takes only Tab (wParam 9) with S_OK; any other key, such as 'A' (65), is logged and declined
    // with S_FALSE.
    return msg->wParam == VK_TAB ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE OnFrameWindowActivate(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnDocWindowActivate(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }

  // IDispatch.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override {
    *n = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params,
                                   VARIANT* result, EXCEPINFO*, UINT*) override {
    std::string call =
        "Invoke " + std::to_string(id) + (flags == DISPATCH_METHOD ? " method" : " other");
    // The value used by method 105: the first non-zero integer argument in call order.
    LONG firstInt = 0;
    // Arguments arrive last to first.
    for (UINT i = params->cArgs; i-- > 0;) {
      // Walking from the last array element down restores the caller's order, so ("a", -3, "") is
      // logged as s'a' i-3 s''.
      const VARIANT& v = params->rgvarg[i];
      if (v.vt == VT_BSTR) {
        call += " s'" + Narrow(v.bstrVal, ::SysStringLen(v.bstrVal)) + "'";
      } else if (v.vt == VT_I4) {
        call += " i" + std::to_string(v.lVal);
        if (firstInt == 0) firstInt = v.lVal;
      } else {
        call += " vt" + std::to_string(v.vt);
      }
    }
    g_log->calls.push_back(call);
    // Method 666 is logged, then fails as an unknown member, so a failing call is still seen
    // reaching the control.
    if (id == 666) return DISP_E_MEMBERNOTFOUND;
    // Method 105 answers ten times its integer, so argument 2 gives 20. Other methods leave result
    // untouched, so it stays VT_EMPTY.
    if (id == 105 && result) {
      result->vt = VT_I4;
      result->lVal = firstInt * 10;
    }
    return S_OK;
  }

 private:
  // Logs "destroyed" and drops the site it still holds; the first test expects this as the final
  // call on release.
  ~RecordingControl() override {
    g_log->calls.push_back("destroyed");
    --g_log->alive;
    if (site_) site_->Release();
  }
  // IOleWindow resolves through IOleInPlaceObject, its derived interface here.
  void* FindInterface(REFIID iid) override {
    if (iid == IID_IOleObject) return static_cast<IOleObject*>(this);
    if (iid == IID_IOleWindow || iid == IID_IOleInPlaceObject)
      return static_cast<IOleInPlaceObject*>(this);
    if (iid == IID_IOleInPlaceActiveObject) return static_cast<IOleInPlaceActiveObject*>(this);
    if (iid == IID_IDispatch) return static_cast<IDispatch*>(this);
    return nullptr;
  }
  IOleClientSite* site_ = nullptr;
  HWND window_ = nullptr;
};

// A visible top-level window with COM initialised and the recording
// control's class registered for the test.
class OleHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log = &log;
    ASSERT_TRUE(SUCCEEDED(::OleInitialize(nullptr)));
    // The factory returns each new control through its IOleObject interface, raising alive by one
    // per control.
    testClass = std::make_unique<ScopedTestClass>(kRecordingClsid, []() -> IUnknown* {
      return static_cast<IOleObject*>(new RecordingControl());
    });
    ASSERT_EQ(testClass->Result(), S_OK);
    // A visible pop-up with no owner, so it is its own root window and the frame check in DoVerb
    // holds.
    parent = ::CreateWindowExW(0, L"STATIC", L"parent", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0,
                               0, 400, 300, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(parent, nullptr);
  }
  // The parent goes first, so any host still attached releases its control through WM_DESTROY
  // while the class is registered and OLE is still up.
  void TearDown() override {
    if (::IsWindow(parent)) ::DestroyWindow(parent);
    testClass.reset();
    ::OleUninitialize();
    g_log = nullptr;
  }

  ControlLog log;
  std::unique_ptr<ScopedTestClass> testClass;
  HWND parent = nullptr;
};

// The container activates the control in its child window, passes texts
// and integers by dispatch id in order, follows resizes and releases the
// control completely when destroyed.
TEST_F(OleHostTest, HostsAControlAndCallsItByDispatchId) {
  {
    // Created without WS_VISIBLE at 2,25 to 202,125, so the control is activated over a
    // 0,0,200,100 client area and the window stays hidden.
    COleControlHost host;
    ASSERT_TRUE(
        host.Create(parent, RECT{2, 25, 202, 125}, kRecordingClsid, L"TiverbPlayer", WS_CHILD, 0))
        << std::hex << host.LastResult();
    ASSERT_EQ(log.alive, 1);
    HWND hostWnd = host.GetHWND();
    ASSERT_NE(hostWnd, nullptr);
    EXPECT_EQ(::GetParent(hostWnd), parent);
    wchar_t name[32] = {};
    ::GetWindowTextW(hostWnd, name, 32);
    EXPECT_STREQ(name, L"TiverbPlayer");
    EXPECT_FALSE(::IsWindowVisible(hostWnd));  // WS_CHILD without WS_VISIBLE
    EXPECT_EQ(log.siteWindow, hostWnd);
    EXPECT_EQ(::GetParent(log.window), hostWnd);
    // The recording control answers OLEMISC_SETCLIENTSITEFIRST, so its site arrives before
    // activation; it has no IPersistStreamInit, so no InitNew step is logged.
    ASSERT_GE(log.calls.size(), 4u);
    EXPECT_EQ(log.calls[0], "SetClientSite");
    EXPECT_EQ(log.calls[1], "DoVerb -5 0,0,200,100");
    EXPECT_EQ(log.calls[2], "frame is the top window");
    EXPECT_EQ(log.calls[3], "in place at 0,0,200,100");
    log.calls.clear();

    // Covers a text argument, no arguments, mixed arguments, a number result and failures. The log
    // below shows that the failing calls still reached the control.
    EXPECT_EQ(host.Invoke(115, {DispArg::Str(u"C:\\tv\\logo.html")}), S_OK);
    EXPECT_EQ(host.Invoke(112), S_OK);
    EXPECT_EQ(host.Invoke(7, {DispArg::Str(u"a"), DispArg::Int(-3), DispArg::Str(u"")}), S_OK);
    std::int32_t state = 0;
    EXPECT_TRUE(host.InvokeInt(105, {DispArg::Int(2)}, state));
    EXPECT_EQ(state, 20);
    EXPECT_EQ(host.Invoke(666), DISP_E_MEMBERNOTFOUND);
    EXPECT_FALSE(host.InvokeInt(666, {}, state));
    EXPECT_FALSE(host.InvokeInt(112, {}, state));  // answers no value
    EXPECT_EQ(state, 20);
    EXPECT_EQ(log.calls, (std::vector<std::string>{
                             "Invoke 115 method s'C:\\tv\\logo.html'", "Invoke 112 method",
                             "Invoke 7 method s'a' i-3 s''", "Invoke 105 method i2",
                             "Invoke 666 method", "Invoke 666 method", "Invoke 112 method"}));
    log.calls.clear();

    IDispatch* dispatch = nullptr;
    EXPECT_EQ(host.QueryControl(IID_IDispatch, reinterpret_cast<void**>(&dispatch)), S_OK);
    ASSERT_NE(dispatch, nullptr);
    dispatch->Release();
    IStream* notThere = nullptr;
    // The control itself reports an interface it lacks, rather than the host's no-control code.
    EXPECT_EQ(host.QueryControl(IID_IStream, reinterpret_cast<void**>(&notThere)), E_NOINTERFACE);
    EXPECT_EQ(notThere, nullptr);

    // A 300 by 200 move reaches the control as a client-relative rectangle through WM_SIZE.
    host.Move(RECT{10, 30, 310, 230});
    EXPECT_TRUE(log.Has("SetObjectRects 0,0,300,200")) << log.calls.back();
    // The first Show of the hidden host runs the show verb with the new client rectangle.
    host.Show(true);
    EXPECT_TRUE(::IsWindowVisible(hostWnd));
    EXPECT_TRUE(log.Has("DoVerb -1 0,0,300,200"));
    log.calls.clear();
  }
  // Out of scope: deactivated, closed, site taken back, last reference gone.
  EXPECT_EQ(log.calls, (std::vector<std::string>{"InPlaceDeactivate", "Close",
                                                 "SetClientSite(null)", "destroyed"}));
  EXPECT_EQ(log.alive, 0);
}

// Destroying the parent window takes the host window and the control with
// it; the host then answers every call with failure.
TEST_F(OleHostTest, ParentDestructionReleasesTheControl) {
  // There is no explicit Destroy. The parent's WM_DESTROY must release the control and leave the
  // host unattached, so Invoke answers without reaching the control.
  COleControlHost host;
  ASSERT_TRUE(host.Create(parent, RECT{0, 0, 50, 50}, kRecordingClsid));
  ::DestroyWindow(parent);
  EXPECT_EQ(log.alive, 0);
  EXPECT_EQ(host.GetHWND(), nullptr);
  EXPECT_FALSE(host.IsCreated());
  EXPECT_EQ(host.Invoke(112), OLE_E_NOTRUNNING);
  EXPECT_TRUE(log.Has("InPlaceDeactivate"));
  EXPECT_FALSE(log.Has("Invoke 112 method"));
}

// Keys for the hosted control's window reach the control first through the
// toolkit's message loop; the control decides which it takes.
TEST_F(OleHostTest, KeysForTheControlGoToItFirst) {
  COleControlHost host;
  ASSERT_TRUE(host.Create(parent, RECT{0, 0, 50, 50}, kRecordingClsid));
  // Tab and the letter go to the control's own window, found by walking up to the host. The second
  // Tab goes to parent, which has no host above it. The mouse message lies outside the key range.
  // Only the first two reach the control, and only Tab is taken.
  MSG tab{log.window, WM_KEYDOWN, VK_TAB, 0};
  MSG letter{log.window, WM_KEYDOWN, 'A', 0};
  MSG elsewhere{parent, WM_KEYDOWN, VK_TAB, 0};
  MSG mouse{log.window, WM_LBUTTONDOWN, 0, 0};
  EXPECT_TRUE(CPaintManagerUI::TranslateMessage(&tab));
  EXPECT_FALSE(CPaintManagerUI::TranslateMessage(&letter));
  EXPECT_FALSE(CPaintManagerUI::TranslateMessage(&elsewhere));
  EXPECT_FALSE(CPaintManagerUI::TranslateMessage(&mouse));
  std::vector<std::string> seen;
  for (const auto& c : log.calls) {
    if (c.rfind("TranslateAccelerator", 0) == 0) seen.push_back(c);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"TranslateAccelerator 9", "TranslateAccelerator 65"}));
}

// Classes that cannot be hosted: creation fails with the reason, makes no
// window, and every later call does nothing.
TEST_F(OleHostTest, ControlsThatCannotBeHostedFailCleanly) {
  // Two ways to fail. COM may have no such class, so no window is ever made. Or activation is
  // refused after the window exists, so Create must destroy the window again.
  CLSID missing;
  ASSERT_TRUE(ParseClsid(kMissingClsidText, missing));
  struct Case {
    const char* what;
    CLSID clsid;
    bool refuse;
    HRESULT expected;
  };
  for (const Case& c : {Case{"class not installed", missing, false, REGDB_E_CLASSNOTREG},
                        Case{"activation refused", kRecordingClsid, true, E_FAIL}}) {
    SCOPED_TRACE(c.what);
    log.refuseActivation = c.refuse;
    COleControlHost host;
    EXPECT_FALSE(
        host.Create(parent, RECT{0, 0, 100, 100}, c.clsid, L"x", WS_CHILD | WS_VISIBLE, 0));
    EXPECT_EQ(host.LastResult(), c.expected);
    EXPECT_FALSE(host.IsCreated());
    EXPECT_EQ(host.GetHWND(), nullptr);
    // No child left under parent proves the refused case also removed the host window.
    EXPECT_EQ(::GetWindow(parent, GW_CHILD), nullptr);
    EXPECT_EQ(log.alive, 0);
    std::int32_t state = 77;
    EXPECT_FALSE(host.InvokeInt(105, {DispArg::Int(1)}, state));
    EXPECT_EQ(state, 77);
    EXPECT_EQ(host.Invoke(11, {DispArg::Str(u"rtmp://x")}), OLE_E_NOTRUNNING);
    // Preset to a non-null value, to prove QueryControl clears the out pointer on failure.
    IDispatch* dispatch = reinterpret_cast<IDispatch*>(1);
    EXPECT_EQ(host.QueryControl(IID_IDispatch, reinterpret_cast<void**>(&dispatch)),
              OLE_E_NOTRUNNING);
    EXPECT_EQ(dispatch, nullptr);
    host.Move(RECT{0, 0, 10, 10});
    EXPECT_EQ(RectText(host.GetRect()), "0,0,10,10");  // kept for the next attempt
    // Show and Destroy on a host without a window return without effect.
    host.Show(true);
    host.Destroy();
    EXPECT_FALSE(log.Has("Invoke 105 method i1"));
    log.calls.clear();
  }
}

TEST(ClsidText, ParsesOnlyTheBracedForm) {
  CLSID id;
  ASSERT_TRUE(ParseClsid(u"{8856F961-340A-11D0-A96B-00C04FD705A2}", id));
  EXPECT_TRUE(::IsEqualGUID(id, CLSID_WebBrowser));
  ASSERT_TRUE(ParseClsid(kRecordingClsidText, id));
  EXPECT_TRUE(::IsEqualGUID(id, kRecordingClsid));
  // The bad inputs cover an empty string, missing braces, one digit short, a wrong separator, a
  // non-hex digit and a trailing character.
  for (const char16_t* bad :
       {u"", u"8856F961-340A-11D0-A96B-00C04FD705A2", u"{8856F961-340A-11D0-A96B-00C04FD705A}",
        u"{8856F961+340A-11D0-A96B-00C04FD705A2}", u"{8856F96G-340A-11D0-A96B-00C04FD705A2}",
        u"{8856F961-340A-11D0-A96B-00C04FD705A2}x"}) {
    EXPECT_FALSE(ParseClsid(bad, id)) << TextToUtf8(bad);
  }
}

// A skinned window whose tree holds ActiveX placeholders.
class HostingWnd : public CWindowWnd {
 public:
  explicit HostingWnd(Text skin) : skin_(std::move(skin)) {}
  ~HostingWnd() override {
    if (m_hWnd) ::DestroyWindow(m_hWnd);
  }
  CPaintManagerUI pm;

 protected:
  const wchar_t* GetWindowClassName() const override { return L"KavrelTestHostingWnd"; }
  // The paint manager is initialised and the skin attached during WM_CREATE, so placeholders
  // create their hosts while the window is being created. Returning -1 fails the creation when the
  // skin does not build.
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == WM_CREATE) {
      pm.Init(m_hWnd);
      CDialogBuilder builder;
      std::unique_ptr<CControlUI> root = builder.CreateFromText(skin_, &pm);
      if (!root) return -1;
      pm.AttachDialog(std::move(root));
      return 0;
    }
    LRESULT result = 0;
    // Every other message goes to the paint manager first; it lays the tree out and so moves the
    // hosts.
    if (pm.MessageHandler(msg, wParam, lParam, result)) return result;
    return CWindowWnd::HandleMessage(msg, wParam, lParam);
  }

 private:
  Text skin_;
};

// The skin names hosted controls: the host window follows its placeholder
// and hides with its tab page; an unknown class leaves its placeholder
// empty, and the web browser placeholder of a failed browser hosts nothing.
TEST_F(OleHostTest, SkinPlaceholdersHostTheirControls) {
  // In the 300 by 200 window, the plain control takes 20 pixels of height, the ghost takes 10, and
  // the player takes the remaining 170.
  HostingWnd wnd(
      u"<Window><TabLayout name='tabs'><VerticalLayout>"
      u"<Control height='20'/><ActiveX name='player' clsid='" +
      Text(kRecordingClsidText) +
      u"'/>"
      u"<ActiveX name='ghost' clsid='" +
      Text(kMissingClsidText) +
      u"' height='10'/>"
      u"</VerticalLayout><Control/></TabLayout></Window>");
  ASSERT_NE(wnd.Create(nullptr, L"hosting", WS_POPUP | WS_VISIBLE, 0, 0, 0, 300, 200), nullptr);
  COleControlHost* host = OleHostOf(wnd.pm.FindControl(u"player"));
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(OleHostOf(wnd.pm.FindControl(u"ghost")), nullptr);
  // The player is hosted by a plain container, so the web browser lookup gives null.
  EXPECT_EQ(WebBrowserOf(wnd.pm.FindControl(u"player")), nullptr);
  // The paint manager is expected to list the class text it could not create.
  EXPECT_EQ(wnd.pm.FailedActiveX(), (std::vector<Text>{kMissingClsidText}));

  HWND hostWnd = host->GetHWND();
  RECT rc;
  ::GetWindowRect(hostWnd, &rc);
  ::MapWindowPoints(nullptr, wnd, reinterpret_cast<POINT*>(&rc), 2);
  // The host sits at 0,20 to 300,190 in window coordinates, and the control inside it fills 0,0 to
  // 300,170.
  EXPECT_EQ(RectText(rc), "0,20,300,190");
  EXPECT_TRUE(::IsWindowVisible(hostWnd));
  EXPECT_TRUE(log.Has("SetObjectRects 0,0,300,170"));

  ::SetWindowPos(wnd, nullptr, 0, 0, 400, 250, SWP_NOMOVE | SWP_NOZORDER);
  ::GetWindowRect(hostWnd, &rc);
  ::MapWindowPoints(nullptr, wnd, reinterpret_cast<POINT*>(&rc), 2);
  // After growing to 400 by 250, the player gets 250 - 30 = 220 pixels of height: 0,20 to 400,240.
  EXPECT_EQ(RectText(rc), "0,20,400,240");

  // Selecting the second page hides the first page's placeholder; after layout, the host window
  // must be hidden too.
  static_cast<CTabLayoutUI*>(wnd.pm.FindControl(u"tabs"))->SelectItem(1);
  wnd.pm.UpdateLayout();
  EXPECT_FALSE(::IsWindowVisible(hostWnd));

  // A hidden host still answers automation: argument 1 gives 10.
  std::int32_t state = 0;
  EXPECT_TRUE(host->InvokeInt(105, {DispArg::Int(1)}, state));
  EXPECT_EQ(state, 10);
}

// Runs the thread's messages until `done` answers true or `ms` passed.
template <typename Done>
bool PumpUntil(Done done, DWORD ms) {
  DWORD end = ::GetTickCount() + ms;
  MSG msg;
  // Dispatches the thread's messages between checks so work posted to this thread can progress;
  // the short sleep keeps the loop from spinning.
  while (!done()) {
    // Subtracting and casting to signed keeps the deadline test correct when the tick count wraps
    // around.
    if (static_cast<LONG>(::GetTickCount() - end) > 0) return false;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
    ::Sleep(10);
  }
  return true;
}

// Answers empty when the browser cannot be reached or has no location yet, so the pump predicates
// simply keep waiting.
std::wstring LocationOf(CWebBrowserHost* web) {
  ComPtr<IWebBrowser2> browser;
  if (FAILED(web->QueryControl(IID_IWebBrowser2, reinterpret_cast<void**>(browser.Receive()))))
    return L"";
  BSTR url = nullptr;
  // The BSTR is copied with its own length and then freed here.
  if (FAILED(browser->get_LocationURL(&url)) || !url) return L"";
  std::wstring out(url, ::SysStringLen(url));
  ::SysFreeString(url);
  return out;
}

// The skin's web view: the browser shows its home page once active, goes to
// the local files it is given and takes the silent mode. Under Wine the
// browser has no page engine (mshtml is disabled): it still takes the
// addresses, shows nothing and must not fail the window.
TEST_F(OleHostTest, WebViewNavigatesToLocalFiles) {
  // Test pages come from the source tree through KAVREL_SOURCE_DIR, so the browser reads local
  // files.
  std::wstring dir = std::wstring(AsWide(AsciiToText(KAVREL_SOURCE_DIR))) + L"/ui/testdata/";
  std::wstring home = dir + L"small.xml";
  HostingWnd wnd(u"<Window><VerticalLayout><WebBrowser name='iewnd' homepage='" +
                 FromWide(home.c_str()) + u"'/></VerticalLayout></Window>");
  ASSERT_NE(wnd.Create(nullptr, L"web", WS_POPUP | WS_VISIBLE, 0, 0, 0, 300, 200), nullptr);
  CWebBrowserHost* web = WebBrowserOf(wnd.pm.FindControl(u"iewnd"));
  ASSERT_NE(web, nullptr) << wnd.pm.FailedActiveX().size();
  // The home page from the skin attribute should load with no Navigate call, through
  // OnControlReady.
  EXPECT_TRUE(
      PumpUntil([&] { return LocationOf(web).find(L"small.xml") != std::wstring::npos; }, 3000))
      << LocationOf(web).c_str();

  ASSERT_TRUE(web->Navigate(FromWide((dir + L"window.xml").c_str())));
  EXPECT_TRUE(
      PumpUntil([&] { return LocationOf(web).find(L"window.xml") != std::wstring::npos; }, 3000))
      << LocationOf(web).c_str();

  // Each mode is set and then read back through the browser interface, so both values of the
  // silent flag are checked.
  for (bool silent : {true, false}) {
    ASSERT_TRUE(web->SetSilent(silent));
    ComPtr<IWebBrowser2> browser;
    ASSERT_EQ(web->QueryControl(IID_IWebBrowser2, reinterpret_cast<void**>(browser.Receive())),
              S_OK);
    VARIANT_BOOL now = VARIANT_TRUE;
    ASSERT_EQ(browser->get_Silent(&now), S_OK);
    EXPECT_EQ(now != VARIANT_FALSE, silent);
  }
}

}  // namespace
}  // namespace kavrel
