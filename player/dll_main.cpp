// The DLL's entry points: the class factory for the player control and
// per-user registration (HKCU\Software\Classes), so that no administrator
// is needed to install it.
#include <windows.h>
#include <ole2.h>
#include <olectl.h>

#include <string>

#include "player/player_clsid.h"
#include "player/player_control.h"

namespace kavrel::player {
namespace {

// Set once by DllMain on process attach and never cleared; DllRegisterServer needs it to find this
// DLL's own path, and ModuleInstance hands it out.
HINSTANCE g_module = nullptr;

class ClassFactory final : public IClassFactory {
 public:
  // Gives out this same object for IUnknown and IClassFactory and takes a reference through
  // AddRef, so the caller's later Release balances it; any other interface leaves *out null.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
      *out = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The factory is static: its count only keeps the DLL loaded.
  ULONG STDMETHODCALLTYPE AddRef() override {
    AddLiveObject();
    return 2;
  }
  ULONG STDMETHODCALLTYPE Release() override {
    RemoveLiveObject();
    return 1;
  }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // *out is already null here, so every failure leaves the caller holding no pointer.
    if (outer) return CLASS_E_NOAGGREGATION;
    return CreatePlayerControl(iid, out);
  }
  // Locking and unlocking use the same two calls as AddRef and Release, so each LockServer(TRUE)
  // needs a matching LockServer(FALSE).
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    if (lock)
      AddLiveObject();
    else
      RemoveLiveObject();
    return S_OK;
  }
};

ClassFactory g_factory;

// Reinterprets the UTF-16 text as wchar_t, which holds only where wchar_t is 16 bits wide, as on
// Windows.
const wchar_t* Wide(const char16_t* s) { return reinterpret_cast<const wchar_t*>(s); }

bool SetValue(HKEY root, const std::wstring& path, const wchar_t* name, const std::wstring& value) {
  HKEY key = nullptr;
  if (::RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS) {
    return false;
  }
  // The size counts the terminating null: for L"Apartment", (9 + 1) * 2 = 20 bytes. A null name
  // writes the key's default value, and the key is closed whether or not the write worked.
  const LONG result =
      ::RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  ::RegCloseKey(key);
  return result == ERROR_SUCCESS;
}

std::wstring ClassKey() {
  return std::wstring(L"Software\\Classes\\CLSID\\") + Wide(kPlayerClsidText);
}
std::wstring ProgIdKey() { return std::wstring(L"Software\\Classes\\") + Wide(kPlayerProgId); }

}  // namespace

HINSTANCE ModuleInstance() { return g_module; }

}  // namespace kavrel::player

using namespace kavrel::player;

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    // Thread attach and detach notices are turned off, since this function reacts only to process
    // attach.
    g_module = instance;
    ::DisableThreadLibraryCalls(instance);
  }
  return TRUE;
}

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (clsid != kPlayerClsid) return CLASS_E_CLASSNOTAVAILABLE;
  return g_factory.QueryInterface(iid, out);
}

extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() {
  return LiveObjectCount() == 0 ? S_OK : S_FALSE;
}

extern "C" HRESULT STDAPICALLTYPE DllRegisterServer() {
  wchar_t path[MAX_PATH] = {};
  const DWORD n = ::GetModuleFileNameW(g_module, path, MAX_PATH);
  // Zero means the call failed; n equal to MAX_PATH means the path was cut short, and a cut path
  // must not be registered.
  if (n == 0 || n >= MAX_PATH) return SELFREG_E_CLASS;
  const std::wstring key = ClassKey();
  // The && chain stops at the first failed write and leaves the keys already written in place; the
  // CLSID and ProgID keys point at each other.
  const bool ok =
      SetValue(HKEY_CURRENT_USER, key, nullptr, L"Kavrel Player") &&
      SetValue(HKEY_CURRENT_USER, key + L"\\InprocServer32", nullptr, path) &&
      SetValue(HKEY_CURRENT_USER, key + L"\\InprocServer32", L"ThreadingModel", L"Apartment") &&
      SetValue(HKEY_CURRENT_USER, key + L"\\ProgID", nullptr, Wide(kPlayerProgId)) &&
      SetValue(HKEY_CURRENT_USER, ProgIdKey(), nullptr, L"Kavrel Player") &&
      SetValue(HKEY_CURRENT_USER, ProgIdKey() + L"\\CLSID", nullptr, Wide(kPlayerClsidText));
  return ok ? S_OK : SELFREG_E_CLASS;
}

extern "C" HRESULT STDAPICALLTYPE DllUnregisterServer() {
  // Both trees are deleted even if the first fails; a key that is already gone counts as success,
  // so unregistering twice, or before registering, returns S_OK.
  const LONG a = ::RegDeleteTreeW(HKEY_CURRENT_USER, ClassKey().c_str());
  const LONG b = ::RegDeleteTreeW(HKEY_CURRENT_USER, ProgIdKey().c_str());
  const auto fine = [](LONG r) { return r == ERROR_SUCCESS || r == ERROR_FILE_NOT_FOUND; };
  return fine(a) && fine(b) ? S_OK : SELFREG_E_CLASS;
}
