#include "untAbout.h"

#include "vcl/formdesc.h"

TfrmAbout* frmAbout = nullptr;

TfrmAbout::TfrmAbout(TComponent* owner) : TForm(owner) {
    static const TFormDesc desc{"frmAbout", 0, 0, 0, 0, {{"Caption", "About"}}, {}};
    Load(desc, [](TFormBinder&) {});
}
