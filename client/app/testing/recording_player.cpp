/*
 * Implements the recording player, a dispatch-only COM object whose Invoke writes each call as
 * text into a shared log and answers state query 105 from the log's settings. RecordingPlayerClass
 * registers a factory that makes one such object per request, and all of them write to the same
 * log. The log's helpers filter and count the recorded lines.
 */
#include "client/app/testing/recording_player.h"

#include <oleauto.h>

#include "common/platform/win32/com_object.h"

namespace kavrel {

const CLSID kRecordingPlayerClsid = {
    0x1a5b4511, 0xe91e, 0x4d3e, {0xb9, 0x22, 0xce, 0xfe, 0x31, 0xa0, 0xdc, 0xe0}};

namespace {

std::string Narrow(const wchar_t* s, UINT n) {
  std::string out;
  // Non-ASCII characters become '?', so the logged text is one byte per character; for example,
  // "é1" is logged as "?1".
  for (UINT i = 0; i < n; ++i) out += s[i] < 128 ? static_cast<char>(s[i]) : '?';
  return out;
}

// An automation object only: the host keeps it in its window without
// in-place activation, which is all the client needs of the player.
class RecordingPlayer final : public ComObject<IDispatch> {
 public:
  // Tracks both live controls and every control ever made, so a test can check that each one was
  // destroyed.
  explicit RecordingPlayer(RecordingPlayerLog& log) : log_(log) {
    ++log_.alive;
    ++log_.created;
  }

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
    std::string call = std::to_string(id);
    // Property gets and puts are still logged, with a marker, rather than refused.
    if (flags != DISPATCH_METHOD) call += " (not a method call)";
    std::int32_t selector = 0;
    // Arguments arrive last to first.
    for (UINT i = params->cArgs; i-- > 0;) {
      const VARIANT& v = params->rgvarg[i];
      if (v.vt == VT_BSTR) {
        call += " '" + Narrow(v.bstrVal, ::SysStringLen(v.bstrVal)) + "'";
      } else if (v.vt == VT_I4) {
        call += " " + std::to_string(v.lVal);
        // The last integer argument in call order becomes the selector used by query 105.
        selector = v.lVal;
      } else {
        call += " vt" + std::to_string(v.vt);
      }
    }
    log_.calls.push_back(call);
    // Only query 105 with a result slot gets an answer; any other id leaves result untouched.
    if (id == 105 && result) {
      std::int32_t answer = 0;
      if (selector == 1) {
        ++readyQueries_;
        // For example, with readyAfterPolls 2, the first and second queries answer 0 and the third
        // and later ones answer 1; a negative value keeps the answer at 0.
        answer = log_.readyAfterPolls >= 0 && readyQueries_ > log_.readyAfterPolls ? 1 : 0;
      } else if (selector == 2) {
        answer = log_.busyAnswer;
      }
      result->vt = VT_I4;
      result->lVal = answer;
    }
    return S_OK;
  }

 private:
  ~RecordingPlayer() override {
    // Logging "destroyed" and lowering alive lets tests see that the last reference went.
    log_.calls.push_back("destroyed");
    --log_.alive;
  }
  void* FindInterface(REFIID iid) override {
    return iid == IID_IDispatch ? static_cast<IDispatch*>(this) : nullptr;
  }
  RecordingPlayerLog& log_;
  int readyQueries_ = 0;
};

}  // namespace

std::vector<std::string> RecordingPlayerLog::WithoutQueries() const {
  std::vector<std::string> out;
  for (const std::string& c : calls)
    if (c.rfind("105 ", 0) != 0) out.push_back(c);
  return out;
}

int RecordingPlayerLog::ReadyQueries() const {
  int n = 0;
  for (const std::string& c : calls)
    if (c == "105 1") ++n;
  return n;
}

RecordingPlayerClass::RecordingPlayerClass(RecordingPlayerLog& log)
    : class_(kRecordingPlayerClsid, [&log]() -> IUnknown* { return new RecordingPlayer(log); }) {}

RecordingPlayerClass::~RecordingPlayerClass() = default;

}  // namespace kavrel
