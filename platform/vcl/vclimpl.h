#pragma once
// What the portable form layer asks of its implementation (host/ or win32/). Only the form
// layer itself includes this.
#include "vcl/dialogs.h"
#include "vcl/forms.h"

namespace vclimpl {
void ControlChanged(TControl* control, TChange what);   // mirror a property to its window
void ControlDestroyed(TControl* control);
void FormShowing(TForm* form, bool visible);
void FormRepaint(TForm* form);
void FocusChanged(TWinControl* control);
void SetTitle(const std::string& title);
void SetCursor(TCursor cursor);
// Processes the pending messages; with wait, first waits for one. Quit once the request to
// quit has been taken from the queue; Idle when there was nothing to do (the host build
// also answers Idle to a wait on an empty queue, since no more input will come).
enum class TPump { Processed, Idle, Quit };
TPump PumpMessages(bool wait);
void PostQuit();
// Disables or enables every form but the given one (around a modal loop).
void EnableOtherForms(TForm* except, bool enable);
int ShowBox(const TMessageBox& box);
}  // namespace vclimpl
