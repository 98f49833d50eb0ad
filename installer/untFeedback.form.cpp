// Form description of the feedback form. The HTTP client's settings are made by the form
// itself (untFeedback.cpp), since it is no control.
#include "untFeedback.form.h"

// Every argument reaches the description as text, so the tab order and the glyph count are strings
// such as "2". Only the height is fixed, at 25 pixels. The class is always TBitBtn, with ShowHint
// on and the hand cursor.
TControlDesc GlyphButton(const char* name, const char* form, int left, int top, int width, const char* text,
                         const char* hint, const char* tabOrder, const char* glyph, const char* numGlyphs,
                         const char* onClick) {
    return {"TBitBtn", name, form, left, top, width, 25,
            {{"Caption", text}, {"Hint", hint}, {"ShowHint", "true"}, {"Cursor", "crHandPoint"},
             {"TabOrder", tabOrder}, {"Glyph", glyph}, {"NumGlyphs", numGlyphs}, {"OnClick", onClick}}};
}

namespace {
// Takes the description by value and appends Enabled=false after the properties already set. The
// caller's object is left as it was, and the returned copy carries the extra entry last.
TControlDesc Disabled(TControlDesc d) {
    d.Props.push_back({"Enabled", "false"});
    return d;
}
}  // namespace

// Built on the first call and kept in a function-local static, so every call returns a reference
// to the same description. The group box is top-aligned with a height of 209, and the two buttons
// sit below it at top 218 (218 + 25 = 243, inside the client height of 251). btnSend starts
// disabled through Disabled, and edtEMail starts disabled in the button-face colour.
const TFormDesc& FrmFeedbackDescription() {
    static const TFormDesc desc{
        "frmFeedback", 0, 0, 343, 280,
        {
            {"Caption", "Vault Seeker Deluxe Setup Feedback Module"},
            {"ClientWidth", "337"},
            {"ClientHeight", "251"},
            {"BorderStyle", "bsDialog"},
            {"BorderIcons", "biSystemMenu"},
            {"Position", "poScreenCenter"},
            {"Color", "clBtnFace"},
            {"Font.Name", "Tahoma"},
            {"Font.Height", "-11"},
            {"KeyPreview", "true"},
            {"OnKeyPress", "FormKeyPress"},
        },
        {
            {"TGroupBox", "gbFeedback", "frmFeedback", 0, 0, 337, 209,
             {{"Caption", " Feedback "}, {"Align", "alTop"}, {"TabOrder", "0"}}},
            {"TLabel", "lblComments", "gbFeedback", 16, 20, 0, 13,
             {{"Caption", "Please, enter your comments here (english language only):"}}},
            {"TMemo", "memoComments", "gbFeedback", 16, 40, 305, 89,
             {{"Lines", ""}, {"TabOrder", "0"}, {"OnChange", "CommentsChange"}}},
            {"TBevel", "bvlMiddle", "gbFeedback", 16, 141, 305, 2, {{"Shape", "bsTopLine"}}},
            {"TCheckBox", "cbxFeedback", "gbFeedback", 16, 152, 305, 17,
             {{"Caption", "Request feedback from program author"}, {"TabOrder", "1"},
              {"OnClick", "RequestFeedbackClick"}}},
            {"TLabel", "lblMail", "gbFeedback", 15, 179, 0, 13, {{"Caption", "Your e-mail:"}}},
            {"TEdit", "edtEMail", "gbFeedback", 80, 176, 241, 21,
             {{"Text", ""}, {"TabOrder", "2"}, {"Enabled", "false"}, {"Color", "clBtnFace"}}},
            Disabled(GlyphButton("btnSend", "frmFeedback", 162, 218, 73, "&Send", "Send a message to the author", "1",
                                 "GLYPHSEND", "2", "SendClick")),
            GlyphButton("btnClose", "frmFeedback", 250, 218, 73, "&Close", "Closes the window", "2", "GLYPHCLOSE", "2",
                        "CloseClick"),
        },
    };
    return desc;
}
