/*
 * Tells which kind of argument each automation method takes and reads that argument from a call's
 * DISPPARAMS. A caller asks ArgumentOf for the kind of an id, then passes that kind to
 * ReadArgument, which checks the argument count and type. Text and integer arguments can arrive by
 * value or by reference.
 */
#include "player/dispatch_ids.h"

namespace kavrel::player {

// On false, `kind` is left unchanged.
bool ArgumentOf(DISPID id, ArgKind& kind) {
  switch (id) {
    case kDispIdlePage:
    case kDispLanguage:
    case kDispAuthAddress:
    case kDispUserId:
    case kDispPassword:
    case kDispAddress:
    case kDispChannelName: kind = ArgKind::kText; return true;
    case kDispState: kind = ArgKind::kInteger; return true;
    case kDispStart:
    case kDispPlay:
    case kDispStop:
    case kDispPositionMs:
    case kDispFramesDrawn:
    case kDispPhase:
    case kDispPresenter:
    case kDispFirstFrameMs:
    case kDispRetiring:
    case kDispEnginesHeld: kind = ArgKind::kNone; return true;
    default: return false;
  }
}

HRESULT ReadArgument(const DISPPARAMS* params, ArgKind kind, std::u16string& text,
                     std::int32_t& number, UINT* argError) {
  // Null parameters are treated as a call with no arguments.
  const UINT count = params ? params->cArgs : 0;
  // Named arguments are refused before the count is checked, even for methods that take none.
  if (params && params->cNamedArgs != 0) return DISP_E_NONAMEDARGS;
  if (kind == ArgKind::kNone) return count == 0 ? S_OK : DISP_E_BADPARAMCOUNT;
  if (count != 1 || !params->rgvarg) return DISP_E_BADPARAMCOUNT;
  const VARIANT* arg = &params->rgvarg[0];
  // A caller may pass the value by reference.
  if (arg->vt == (VT_VARIANT | VT_BYREF)) {
    if (!arg->pvarVal) return DISP_E_TYPEMISMATCH;
    arg = arg->pvarVal;
  }
  const VARTYPE base = arg->vt & ~VT_BYREF;
  const bool byRef = (arg->vt & VT_BYREF) != 0;
  // A by-reference argument with a null pointer is refused rather than dereferenced.
  if (byRef && !arg->byref) {
    if (argError) *argError = 0;
    return DISP_E_TYPEMISMATCH;
  }
  if (kind == ArgKind::kText) {
    if (base == VT_BSTR) {
      const BSTR b = byRef ? *arg->pbstrVal : arg->bstrVal;
      // A null BSTR reads as empty text, and the length comes from SysStringLen, so embedded nulls
      // are kept.
      text.assign(b ? reinterpret_cast<const char16_t*>(b) : u"", b ? ::SysStringLen(b) : 0);
      return S_OK;
    }
  } else {
    switch (base) {
      case VT_I4: number = byRef ? *arg->plVal : arg->lVal; return S_OK;
      case VT_INT: number = byRef ? *arg->pintVal : arg->intVal; return S_OK;
      case VT_I2: number = byRef ? *arg->piVal : arg->iVal; return S_OK;
      case VT_UI2: number = byRef ? *arg->puiVal : arg->uiVal; return S_OK;
      case VT_I1: number = byRef ? *arg->pcVal : arg->cVal; return S_OK;
      case VT_UI1: number = byRef ? *arg->pbVal : arg->bVal; return S_OK;
      case VT_UI4:
        // Unsigned 32-bit values wrap into the signed range: 4294967295 reads as -1.
        number = static_cast<std::int32_t>(byRef ? *arg->pulVal : arg->ulVal);
        return S_OK;
      case VT_UINT:
        number = static_cast<std::int32_t>(byRef ? *arg->puintVal : arg->uintVal);
        return S_OK;
      default: break;
    }
  }
  // Any other type, such as a number for a text argument, is a mismatch. The error index 0 names
  // the only argument.
  if (argError) *argError = 0;
  return DISP_E_TYPEMISMATCH;
}

}  // namespace kavrel::player
