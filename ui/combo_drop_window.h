// The drop-down list of a combo box (Windows only): a pop-up below the box
// that shows the combo's rows, selects the row clicked and closes when a row
// is chosen, on Escape or Enter, or when it loses the focus. The pop-up
// owns and frees itself; the combo box shows as dropped while it is open.
// On the thread of the owner's window.
#pragma once

namespace kavrel {

class CComboUI;
class CPaintManagerUI;

// Opens the drop-down of `combo` over the window of `owner`.
void OpenComboDropDown(CPaintManagerUI& owner, CComboUI* combo);

}  // namespace kavrel
