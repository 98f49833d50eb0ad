#pragma once
// The feedback form (its contents come with the feedback module).
#include "vcl/forms.h"

class TfrmFeedback : public TForm {
public:
    explicit TfrmFeedback(TComponent* owner);
    std::string ClassName() const override { return "TfrmFeedback"; }
};

extern TfrmFeedback* frmFeedback;
