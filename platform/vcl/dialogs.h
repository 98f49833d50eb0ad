#pragma once
// Message dialogs of the four kinds. Title and icon come from the kind; the default button
// is OK when the box has one, else Yes; Esc answers Cancel when present, else No, else OK.
#include <string>

#include "vcl/forms.h"

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation };
enum TMsgDlgBtn : unsigned { mbYes = 1, mbNo = 2, mbOK = 4, mbCancel = 8 };
using TMsgDlgButtons = unsigned;   // a set of TMsgDlgBtn

int MessageDlg(const std::string& message, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext = 0);

enum class TMsgIcon { None, Question, Exclamation, Stop, Information };

// One box as the platform shows it: what MessageDlg and the error box ask for.
struct TMessageBox {
    std::string Title;
    std::string Text;
    TMsgIcon Icon = TMsgIcon::None;
    TMsgDlgButtons Buttons = mbOK;
    int DefaultResult = mrOk;   // the answer of the default button
    int EscapeResult = mrOk;    // the answer of Esc
};
// Shows the box modally over the active form and returns the button's result.
int ShowMessageBox(const TMessageBox& box);
