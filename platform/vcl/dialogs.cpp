/*
 * Builds a TMessageBox from the dialog kind and button set, then shows it through ShowMessageBox
 * and returns the pressed button's result.
 */
#include "vcl/dialogs.h"

#include "vcl/vclimpl.h"

int MessageDlg(const std::string& message, TMsgDlgType type, TMsgDlgButtons buttons, int) {
    TMessageBox box;
    box.Text = message;
    box.Buttons = buttons;
    switch (type) {
    case TMsgDlgType::mtWarning: box.Title = "Warning"; box.Icon = TMsgIcon::Exclamation; break;
    case TMsgDlgType::mtError: box.Title = "Error"; box.Icon = TMsgIcon::Stop; break;
    case TMsgDlgType::mtInformation: box.Title = "Information"; box.Icon = TMsgIcon::Information; break;
    case TMsgDlgType::mtConfirmation: box.Title = "Confirm"; box.Icon = TMsgIcon::Question; break;
    }
    // With mbYes | mbNo | mbCancel the default is mrYes and Esc gives mrCancel; a set with none of
    // OK, Yes or No defaults to mrCancel.
    if (buttons & mbOK) box.DefaultResult = mrOk;
    else if (buttons & mbYes) box.DefaultResult = mrYes;
    else if (buttons & mbNo) box.DefaultResult = mrNo;
    else box.DefaultResult = mrCancel;
    if (buttons & mbCancel) box.EscapeResult = mrCancel;
    else if (buttons & mbNo) box.EscapeResult = mrNo;
    else box.EscapeResult = mrOk;
    return ShowMessageBox(box);
}

int ShowMessageBox(const TMessageBox& box) { return vclimpl::ShowBox(box); }
