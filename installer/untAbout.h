#pragma once
// The About box (its contents come with the feedback module).
#include "vcl/forms.h"

class TfrmAbout : public TForm {
public:
    explicit TfrmAbout(TComponent* owner);
    std::string ClassName() const override { return "TfrmAbout"; }
};

extern TfrmAbout* frmAbout;
