// Form description of the debug window.
#include "untLog.form.h"

// Built once and kept in a function-local static. The status bar is bottom-aligned and 19 pixels
// high, and the memo fills the rest with alClient. The memo is read-only and unwrapped, with both
// scroll bars.
const TFormDesc& FrmLogDescription() {
    static const TFormDesc desc{
        "frmLog", 139, 62, 707, 296,
        {
            {"Caption", "Vault Seeker Deluxe Setup Debug Window"},
            {"BorderStyle", "bsSizeToolWin"},
            {"BorderIcons", "biSystemMenu,biMinimize,biMaximize,biHelp"},
            {"FormStyle", "fsStayOnTop"},
            {"Color", "clBtnFace"},
            {"Font.Name", "MS Sans Serif"},
            {"Font.Height", "-11"},
            {"OnCreate", "FormCreate"},
        },
        {
            {"TStatusBar", "stbarLog", "frmLog", 0, 243, 699, 19,
             {{"Align", "alBottom"}, {"SimplePanel", "false"}}},
            {"TMemo", "memoLog", "frmLog", 0, 0, 699, 243,
             {{"Align", "alClient"}, {"Font.Name", "Fixedsys"}, {"ReadOnly", "true"},
              {"ScrollBars", "ssBoth"}, {"WordWrap", "false"}, {"Lines", ""}, {"TabOrder", "0"}}},
        },
    };
    return desc;
}
