// Form description of the progress window.
#include "untProgress.form.h"

// Built once on the first call and returned by reference, so every caller shares one description:
// a borderless, always-on-top window of 313 by 62 pixels, centred on the screen.
const TFormDesc& FrmProgressDescription() {
    static const TFormDesc desc{
        "frmProgress", 0, 0, 313, 62,
        {
            {"Caption", ""},
            {"ClientWidth", "313"},
            {"ClientHeight", "62"},
            {"BorderStyle", "bsNone"},
            {"BorderIcons", ""},
            {"FormStyle", "fsStayOnTop"},
            {"Position", "poScreenCenter"},
            {"Color", "clBtnFace"},
            {"Font.Name", "Tahoma"},
            {"Font.Height", "-11"},
            {"Cursor", "crHourGlass"},
        },
        {
            {"TPanel", "pnlProgress", "frmProgress", 0, 0, 313, 62, {{"Align", "alClient"}, {"Caption", ""}}},
            {"TLabel", "lblStatus", "pnlProgress", 8, 8, 292, 13,
             {{"Caption", ""}, {"Alignment", "taCenter"}, {"AutoSize", "false"}, {"Font.Name", "Tahoma"}}},
            {"TProgressBar", "pgbarProgress", "pnlProgress", 8, 32, 292, 16,
             {{"Min", "0"}, {"Max", "100"}, {"Smooth", "true"}, {"Step", "10"}}},
        },
    };
    // The label and the bar both sit 8 pixels in and span 292 of the panel's 313; the bar runs 0
    // to 100 with step 10, so from 0 ten StepIt calls fill it.
    return desc;
}
