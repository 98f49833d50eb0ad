#pragma once
// The progress window of the feedback request (its contents come with the feedback module).
#include "vcl/forms.h"

class TfrmProgress : public TForm {
public:
    explicit TfrmProgress(TComponent* owner);
    std::string ClassName() const override { return "TfrmProgress"; }
};

extern TfrmProgress* frmProgress;
