// Form description of the About box.
#include "untAbout.form.h"

#include "untFeedback.form.h"

// The credit line and the three web links (caption, address): settings of the build
// (installer/CMakeLists.txt).
#ifndef VS_ABOUT_CREDIT
#define VS_ABOUT_CREDIT "Written by Zandor"
#endif
#ifndef VS_LINK_QM_CAPTION
// Each default applies only when the build defines no value of its own. A caption is the text
// shown; the matching address becomes the label's Hint and the target of a click.
#define VS_LINK_QM_CAPTION "www.qm.example.org"
#endif
#ifndef VS_LINK_QM
#define VS_LINK_QM "http://www.qm.example.org/"
#endif
#ifndef VS_LINK_VSA_CAPTION
#define VS_LINK_VSA_CAPTION "vs1.example.org"
#endif
#ifndef VS_LINK_VSA
#define VS_LINK_VSA "http://vs1.example.org/"
#endif
#ifndef VS_LINK_MIREL_CAPTION
#define VS_LINK_MIREL_CAPTION "Dege"
#endif
#ifndef VS_LINK_MIREL
#define VS_LINK_MIREL "http://dege.example.org/"
#endif

namespace {
// A label centred in its width.
TControlDesc Centred(const char* name, int left, int top, const char* text, bool bold = false) {
    // AutoSize is off, so the 221-pixel width holds and taCenter centres the text within it. Every
    // label made here sits inside gbAbout.
    TControlDesc d{"TLabel", name, "gbAbout", left, top, 221, 13,
                   {{"Caption", text}, {"Alignment", "taCenter"}, {"AutoSize", "false"}}};
    if (bold) d.Props.push_back({"Font.Style", "fsBold"});
    return d;
}

// A link: bold, underlined, in the hot-light colour, with the hand cursor; its address is
// its tooltip and what a click opens.
TControlDesc Link(TControlDesc d, const char* address) {
    // The properties are appended to the ones the label already has. OnClick names "LinkClick",
    // the handler that TfrmAbout's constructor binds under that name.
    d.Props.insert(d.Props.end(), {{"Hint", address}, {"ShowHint", "true"}, {"Cursor", "crHandPoint"},
                                   {"Font.Style", "fsBold,fsUnderline"}, {"Font.Color", "clHotLight"},
                                   {"OnClick", "LinkClick"}});
    return d;
}

TControlDesc Line(const char* name, int top) {
    // A 2-pixel-high top line spans the group box's inner width from left 8, separating the credit
    // blocks at the given top.
    return {"TBevel", name, "gbAbout", 8, top, 225, 2, {{"Shape", "bsTopLine"}}};
}
}  // namespace

const TFormDesc& FrmAboutDescription() {
    // The description is built once, on the first call, and the same reference is returned on
    // every later call. The group box is aligned to the top at 169 of the 209 client pixels. That
    // leaves the bottom strip for the two buttons at top 179.
    static const TFormDesc desc{
        "frmAbout", 0, 0, 253, 232,
        {
            {"Caption", "About"},
            {"ClientWidth", "247"},
            {"ClientHeight", "209"},
            {"BorderStyle", "bsToolWindow"},
            {"Position", "poScreenCenter"},
            {"Color", "clBtnFace"},
            {"Font.Name", "Tahoma"},
            {"Font.Height", "-11"},
            {"KeyPreview", "true"},
            {"OnKeyPress", "FormKeyPress"},
            {"OnShow", "FormShow"},
        },
        {
            {"TGroupBox", "gbAbout", "frmAbout", 0, 0, 247, 169,
             {{"Caption", " About program "}, {"Align", "alTop"}, {"TabOrder", "0"}}},
            Centred("lblTitle", 12, 24, "Vault Seeker Deluxe Setup", true),
            Centred("lblVersion", 12, 43, "", true),
            Line("bvlUpper", 64),
            Centred("lblZandor", 13, 70, VS_ABOUT_CREDIT),
            Link(Centred("lblQMLink", 13, 86, VS_LINK_QM_CAPTION), VS_LINK_QM),
            Line("bvlMiddle", 104),
            Centred("lblVSA", 13, 110, "Supported by Vault Seeker Archives"),
            Link(Centred("lblVSALink", 13, 126, VS_LINK_VSA_CAPTION), VS_LINK_VSA),
            Line("bvlDown", 144),
            {"TLabel", "lblMirev", "gbAbout", 39, 150, 0, 13, {{"Caption", "dgVoodoo Glide Wrapper by "}}},
            Link({"TLabel", "lblMirel", "gbAbout", 176, 150, 28, 13,
                  {{"Caption", VS_LINK_MIREL_CAPTION}, {"AutoSize", "false"}}},
                 VS_LINK_MIREL),
            GlyphButton("btnOK", "frmAbout", 161, 179, 73, "&Okay", "Close window", "1", "GLYPHOKAY", "2", "OkayClick"),
            GlyphButton("btnFeedback", "frmAbout", 9, 179, 96, "&Feedback", "Send a message to the author", "2",
                        "GLYPHFEEDBACK", "1", "FeedbackClick"),
        },
    };
    return desc;
}
