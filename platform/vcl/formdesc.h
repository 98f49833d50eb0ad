#pragma once
// Form descriptions: declarative tables of a form's properties and controls, and the binder
// through which a form names its fields and handlers.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "vcl/forms.h"

struct TPropDesc {
    std::string Name;    // "Caption", "Font.Style", "OnClick", ...
    std::string Value;   // handler name for events
};

struct TControlDesc {
    std::string ClassName;   // "TBitBtn"
    std::string Name;        // "btnNext"
    std::string Parent;      // name of the parent control or of the form
    int Left = 0, Top = 0, Width = 0, Height = 0;
    std::vector<TPropDesc> Props;
};

struct TFormDesc {
    std::string Name;   // "frmMain"
    int Left = 0, Top = 0, Width = 0, Height = 0;
    std::vector<TPropDesc> Props;
    std::vector<TControlDesc> Controls;   // parents before their children
};

class TFormBinder {
public:
    explicit TFormBinder(TForm& form) : form_(form) {}

    // Assigns the control named name to field; raises when it is missing or of another class.
    template <class C>
    void Field(const std::string& name, C*& field) {
        field = dynamic_cast<C*>(form_.FindComponent(name));
        if (!field) throw Exception("Control '" + name + "' missing in the form description");
    }
    void Handler(const std::string& name, TNotifyEvent h) { notify_[name] = std::move(h); }
    void KeyHandler(const std::string& name, TKeyPressEvent h) { key_[name] = std::move(h); }
    void CloseQueryHandler(const std::string& name, TCloseQueryEvent h) { closeQuery_[name] = std::move(h); }

    const TNotifyEvent& Notify(const std::string& name) const;
    const TKeyPressEvent& Key(const std::string& name) const;
    const TCloseQueryEvent& CloseQuery(const std::string& name) const;

private:
    TForm& form_;
    std::map<std::string, TNotifyEvent> notify_;
    std::map<std::string, TKeyPressEvent> key_;
    std::map<std::string, TCloseQueryEvent> closeQuery_;
};

// Makes a control of a described class ("TLabel", ...) owned by owner.
TControl* CreateControl(const std::string& className, TComponent* owner);
