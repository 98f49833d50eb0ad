#pragma once
// The About box: the product, the wizard's version, the credits with their web links, and
// the way to the feedback form.
#include <string>

#include "vcl/controls.h"
#include "vcl/forms.h"

class TfrmAbout : public TForm {
public:
    explicit TfrmAbout(TComponent* owner);
    std::string ClassName() const override { return "TfrmAbout"; }

    TGroupBox* gbAbout = nullptr;
    TLabel* lblTitle = nullptr;
    TLabel* lblVersion = nullptr;
    TBevel* bvlUpper = nullptr;
    TLabel* lblZandor = nullptr;
    TLabel* lblQMLink = nullptr;
    TBevel* bvlMiddle = nullptr;
    TLabel* lblVSA = nullptr;
    TLabel* lblVSALink = nullptr;
    TBevel* bvlDown = nullptr;
    TLabel* lblMirev = nullptr;
    TLabel* lblMirel = nullptr;
    TBitBtn* btnOK = nullptr;
    TBitBtn* btnFeedback = nullptr;

    void FormShow(TObject* Sender);
    void OkayClick(TObject* Sender);
    void FormKeyPress(TObject* Sender, char& Key);
    void LinkClick(TObject* Sender);
    void FeedbackClick(TObject* Sender);
};

extern TfrmAbout* frmAbout;
