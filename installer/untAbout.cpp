/*
 * Builds the About box from its form description and wires its controls and handlers. The binder
 * pairs each name in the description with a field or a method here, so the names in both places
 * must match. Each time the box is shown, FormShow writes the running program's version into the
 * version label. Okay and Esc close the box. A link label opens the address stored in its Hint.
 * Feedback opens the shared feedback form modally, so frmFeedback must exist before that button is
 * clicked.
 */
#include "untAbout.h"

#include "os/sys.h"
#include "untAbout.form.h"
#include "untFeedback.h"
#include "untLog.h"
#include "untUtils.h"

TfrmAbout* frmAbout = nullptr;

TfrmAbout::TfrmAbout(TComponent* owner) : TForm(owner) {
    Load(FrmAboutDescription(), [this](TFormBinder& b) {
        b.Field("gbAbout", gbAbout);
        b.Field("lblTitle", lblTitle);
        b.Field("lblVersion", lblVersion);
        b.Field("bvlUpper", bvlUpper);
        b.Field("lblZandor", lblZandor);
        b.Field("lblQMLink", lblQMLink);
        b.Field("bvlMiddle", bvlMiddle);
        b.Field("lblVSA", lblVSA);
        b.Field("lblVSALink", lblVSALink);
        b.Field("bvlDown", bvlDown);
        b.Field("lblMirev", lblMirev);
        b.Field("lblMirel", lblMirel);
        b.Field("btnOK", btnOK);
        b.Field("btnFeedback", btnFeedback);
        b.Handler("FormShow", [this](TObject* s) { FormShow(s); });
        b.Handler("OkayClick", [this](TObject* s) { OkayClick(s); });
        b.Handler("LinkClick", [this](TObject* s) { LinkClick(s); });
        b.Handler("FeedbackClick", [this](TObject* s) { FeedbackClick(s); });
        b.KeyHandler("FormKeyPress", [this](TObject* s, char& k) { FormKeyPress(s, k); });
    });
}

// The version is read again on every show, from the file of the module that is running, not from
// text in the description.
void TfrmAbout::FormShow(TObject*) { lblVersion->SetCaption("version: " + GetVersion(os::GetModuleFileName())); }

void TfrmAbout::OkayClick(TObject* Sender) {
    WriteLog("TfrmAbout.OkayClick", Sender->ClassName());
    Close();
}

void TfrmAbout::FormKeyPress(TObject*, char& Key) {
    // Esc arrives here even while a control has the focus, because the description sets KeyPreview
    // to true.
    if (Key == 27) Close();
}

void TfrmAbout::LinkClick(TObject* Sender) {
    WriteLog("TfrmAbout.LinkClick", Sender->ClassName());
    // Senders that are not labels do nothing. For link labels, the Hint holds the address that
    // Link in the form description put there.
    if (auto* label = dynamic_cast<TLabel*>(Sender)) StartApplication(label->Hint);
}

void TfrmAbout::FeedbackClick(TObject* Sender) {
    WriteLog("TfrmAbout.FeedbackClick", Sender->ClassName());
    // The call is modal, so the About box waits until the feedback form closes.
    frmFeedback->ShowModal();
}
