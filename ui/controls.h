// The whole control set of the skinned toolkit, for code that uses many
// kinds: the base control and container (control.h), layouts, labels and
// buttons, edit boxes, scroll bars, lists, combo boxes and the placeholders
// of hosted controls. Each kind's contract is in its own header.
#pragma once

#include "ui/buttons.h"
#include "ui/combo.h"
#include "ui/control.h"
#include "ui/edit.h"
#include "ui/hosted_controls.h"
#include "ui/layouts.h"
#include "ui/list.h"
#include "ui/scroll_bar.h"
