/*
 * Resolves the handlers a form registered in its binder by name, and makes controls from
 * class-name strings. Both raise an Exception on a name they do not know, so a description that
 * names a missing handler or class fails while the form loads instead of leaving an event unset.
 */
#include "vcl/formdesc.h"

namespace {
// One lookup shared by the binder's three maps. It returns a reference into the map, which is
// valid while the binder lives.
template <class M>
const typename M::mapped_type& Find(const M& m, const std::string& name) {
    auto it = m.find(name);
    if (it == m.end()) throw Exception("Handler " + name + " missing");
    return it->second;
}
}  // namespace

const TNotifyEvent& TFormBinder::Notify(const std::string& name) const { return Find(notify_, name); }
const TKeyPressEvent& TFormBinder::Key(const std::string& name) const { return Find(key_, name); }
const TCloseQueryEvent& TFormBinder::CloseQuery(const std::string& name) const { return Find(closeQuery_, name); }

// Class names must match exactly, case included, and owner is passed to each constructor.
TControl* CreateControl(const std::string& className, TComponent* owner) {
    if (className == "TLabel") return new TLabel(owner);
    if (className == "TStaticText") return new TStaticText(owner);
    if (className == "TBevel") return new TBevel(owner);
    if (className == "TImage") return new TImage(owner);
    if (className == "TBitBtn") return new TBitBtn(owner);
    if (className == "TCheckBox") return new TCheckBox(owner);
    if (className == "TRadioButton") return new TRadioButton(owner);
    if (className == "TSpinEdit") return new TSpinEdit(owner);
    if (className == "TComboBox") return new TComboBox(owner);
    if (className == "TMemo") return new TMemo(owner);
    if (className == "TEdit") return new TEdit(owner);
    if (className == "TGroupBox") return new TGroupBox(owner);
    if (className == "TProgressBar") return new TProgressBar(owner);
    if (className == "TStatusBar") return new TStatusBar(owner);
    if (className == "TPanel") return new TPanel(owner);
    if (className == "TTabSheet") return new TTabSheet(owner);
    if (className == "TPageControl") return new TPageControl(owner);
    throw Exception("Unknown control class " + className);
}
