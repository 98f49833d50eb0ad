/*
 * Implements forms, the application object and the screen over the platform layer in vclimpl. Load
 * builds a form from its description, and the form is shown and hidden through vclimpl. ShowModal
 * runs its own message loop for the form, while Run loops for the main form. Handlers for user
 * input, creation and showing run through Application->Dispatch, which turns an escaping exception
 * into the standard error box. The exported Application and Screen pointers refer to objects
 * defined in this file.
 */
#include "vcl/forms.h"

#include <algorithm>
#include <vector>

#include "vcl/dialogs.h"
#include "vcl/formdesc.h"
#include "vcl/vclimpl.h"

namespace {
TApplication theApplication;
TScreen theScreen;
}  // namespace

TApplication* Application = &theApplication;
TScreen* Screen = &theScreen;

std::string ErrorBoxText(const std::string& message) {
    // The last byte is compared as unsigned, so bytes above 127 sort after '.'. "Disk full"
    // becomes "Disk full.", while "Done!" stays as it is because '!' sorts before '.'; an empty
    // message stays empty.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
    return message;
}

// --- TForm ------------------------------------------------------------------------------

TForm::TForm(TComponent* owner) : TWinControl(owner) {
    // The qualified call to TControl's SetVisible makes a new form start hidden, which Show and
    // ShowModal depend on.
    TControl::SetVisible(false);
    // Gives the form a default font, which Load then passes to each control it creates.
    SetFont(TFont{});
}

TForm::~TForm() {
    DestroyComponents();   // the controls go before the form's window
}

void TForm::Show() {
    // Showing a form that is already visible does nothing, so OnShow fires once for each change
    // from hidden to shown.
    if (Visible()) return;
    SetVisible(true);
    // OnShow runs through Dispatch before the platform is told the form shows, so an exception in
    // OnShow is reported and FormShowing is still called.
    Application->Dispatch([this] {
        if (OnShow) OnShow(this);
    });
    vclimpl::FormShowing(this, true);
}

void TForm::Hide() {
    if (!Visible()) return;
    SetVisible(false);
    vclimpl::FormShowing(this, false);
}

namespace {
// Collects, in tab order, the focusable controls below parent. Siblings are sorted by TabOrder;
// the sort is stable, so equal values keep Controls() order. Hidden controls are skipped along
// with their children, a child without TabStop is searched as a container, and a TabStop control
// that cannot focus is skipped without descending into it.
void CollectTabStops(TWinControl* parent, std::vector<TWinControl*>& out) {
    std::vector<TWinControl*> kids;
    for (TControl* c : parent->Controls())
        if (auto* w = dynamic_cast<TWinControl*>(c)) kids.push_back(w);
    std::stable_sort(kids.begin(), kids.end(), [](TWinControl* a, TWinControl* b) { return a->TabOrder < b->TabOrder; });
    for (TWinControl* w : kids) {
        if (!w->Showing()) continue;
        if (w->TabStop) {
            if (w->CanFocus()) out.push_back(w);
        } else {
            CollectTabStops(w, out);
        }
    }
}
}  // namespace

void TForm::SelectNext(bool forward) {
    std::vector<TWinControl*> stops;
    CollectTabStops(this, stops);
    if (stops.empty()) return;
    auto it = std::find(stops.begin(), stops.end(), active_);
    size_t n = stops.size(), i;
    // With no focused stop, the move starts at the first stop going forward or the last going
    // back. Otherwise it steps by one, and adding n - 1 modulo n steps back; for example, with 3
    // stops, active at 0, going backward gives (0 + 2) % 3 = 2.
    if (it == stops.end()) i = forward ? 0 : n - 1;
    else i = (size_t(it - stops.begin()) + (forward ? 1 : n - 1)) % n;
    // Dispatch runs the lambda at once, so capturing stops and i by reference is sound, and an
    // exception from SetFocus is shown instead of leaving SelectNext.
    Application->Dispatch([&] { stops[i]->SetFocus(); });
}

bool TForm::CloseQuery() {
    bool canClose = true;
    // A handler vetoes the close by setting canClose to false; a form without a handler may always
    // close.
    if (OnCloseQuery) OnCloseQuery(this, canClose);
    return canClose;
}

void TForm::Close() {
    if (!CloseQuery()) return;
    // Setting ModalResult ends the loop in ShowModal once the running message returns.
    if (modal_) ModalResult = mrCancel;
    else if (this == Application->MainForm()) Application->Terminate();
    else Hide();
}

int TForm::ShowModal() {
    // Raises an exception for a form that is already modal or already visible, because the loop
    // below relies on Show to make the form appear and on Hide to undo it.
    if (modal_ || Visible()) throw Exception("Cannot make a visible window modal");
    modal_ = true;
    ModalResult = mrNone;
    // Disables the other forms for the modal run; they are enabled again before the Hide below.
    vclimpl::EnableOtherForms(this, false);
    Show();
    while (ModalResult == mrNone) {
        // Waits for one message at a time until a handler, such as a button or Close, sets
        // ModalResult.
        vclimpl::TPump r = vclimpl::PumpMessages(true);
        if (r == vclimpl::TPump::Quit) Application->Terminate();   // again, for the outer loop
        // Any pump result other than Processed ends the modal run with mrCancel, unless a handler
        // has already chosen a result.
        if (r != vclimpl::TPump::Processed && ModalResult == mrNone) ModalResult = mrCancel;
    }
    vclimpl::EnableOtherForms(this, true);
    Hide();
    modal_ = false;
    return ModalResult;
}

void TForm::Repaint() { vclimpl::FormRepaint(this); }

char TForm::KeyPress(char key) {
    // Without KeyPreview, the handler is not called and key comes back unchanged.
    if (KeyPreview && OnKeyPress) OnKeyPress(this, key);
    return key;
}

void TForm::UserKeyPress(char key) {
    // Keys sent to a hidden form are dropped. Otherwise the key goes through Dispatch, so a
    // handler that raises ends in the error box; the result of KeyPress is discarded here.
    if (!Visible()) return;
    Application->Dispatch([&] { KeyPress(key); });
}

void TForm::UserCloseWindow() {
    if (!Visible()) return;
    // The window's close button takes the same path as Close, OnCloseQuery included.
    Application->Dispatch([this] { Close(); });
}

// Handles the form-only properties and returns true. Any other name goes to TWinControl, whose
// answer tells Load whether the name is known. std::stoi throws on text that is not a number.
bool TForm::SetProperty(const std::string& name, const std::string& value) {
    if (name == "ClientWidth") ClientWidth = std::stoi(value);
    else if (name == "ClientHeight") ClientHeight = std::stoi(value);
    else if (name == "KeyPreview") KeyPreview = value == "true";
    else if (name == "Position") Position = value == "poScreenCenter" ? TPosition::poScreenCenter : TPosition::poDesigned;
    else if (name == "FormStyle") StayOnTop = value == "fsStayOnTop";
    else if (name == "BorderStyle") {
        // A BorderStyle value that is not recognised falls back to bsSizeable instead of failing.
        if (value == "bsDialog") BorderStyle = TBorderStyle::bsDialog;
        else if (value == "bsSingle") BorderStyle = TBorderStyle::bsSingle;
        else if (value == "bsSizeToolWin") BorderStyle = TBorderStyle::bsSizeToolWin;
        else if (value == "bsToolWindow") BorderStyle = TBorderStyle::bsToolWindow;
        else if (value == "bsNone") BorderStyle = TBorderStyle::bsNone;
        else BorderStyle = TBorderStyle::bsSizeable;
    } else if (name == "BorderIcons") {
        // Each icon is on when its name appears anywhere in the value. For example,
        // "[biSystemMenu,biMinimize]" turns SystemMenu and Minimize on and Maximize and Help off.
        BorderIcons.SystemMenu = value.find("biSystemMenu") != std::string::npos;
        BorderIcons.Minimize = value.find("biMinimize") != std::string::npos;
        BorderIcons.Maximize = value.find("biMaximize") != std::string::npos;
        BorderIcons.Help = value.find("biHelp") != std::string::npos;
    } else return TWinControl::SetProperty(name, value);
    return true;
}

// Gives Load the address of the named event so a bound handler can be assigned to it; other names
// are looked up in TWinControl.
TNotifyEvent* TForm::NotifyEvent(const std::string& name) {
    if (name == "OnCreate") return &OnCreate;
    if (name == "OnShow") return &OnShow;
    return TWinControl::NotifyEvent(name);
}

void TForm::Load(const TFormDesc& desc, const std::function<void(TFormBinder&)>& bind) {
    struct Event { TControl* target; std::string event, handler; };
    std::vector<Event> events;
    std::vector<std::pair<TPageControl*, std::string>> activePages;
    // Properties are applied as they arrive, but events and ActivePage are only recorded. Handlers
    // exist only after bind has run, and an active page may name a sheet that is described later.
    auto apply = [&](TControl* c, const std::vector<TPropDesc>& props) {
        for (const TPropDesc& p : props) {
            // Any property name that begins with "On" is treated as an event.
            if (p.Name.rfind("On", 0) == 0) events.push_back({c, p.Name, p.Value});
            else if (p.Name == "ActivePage" && dynamic_cast<TPageControl*>(c))
                activePages.emplace_back(static_cast<TPageControl*>(c), p.Value);
            else if (!c->SetProperty(p.Name, p.Value))
                throw Exception("Unknown property " + p.Name + " of " + c->Name);
        }
    };
    Name = desc.Name;
    SetBounds(desc.Left, desc.Top, desc.Width, desc.Height);
    apply(this, desc.Props);
    for (const TControlDesc& d : desc.Controls) {
        // Each control is owned by the form, so FindComponent can find it by name for the Parent
        // of later controls and for the binder. Parents must therefore come before their children.
        TControl* c = CreateControl(d.ClassName, this);
        c->Name = d.Name;
        // A Parent equal to the form's name, compared with SameText, means the form itself; any
        // other Parent must be a windowed control that already exists.
        TWinControl* parent = SameText(d.Parent, desc.Name) ? this : dynamic_cast<TWinControl*>(FindComponent(d.Parent));
        if (!parent) throw Exception("Parent " + d.Parent + " of " + d.Name + " missing");
        c->SetParent(parent);
        // A control takes its parent's font when it is created, before its own Font properties are
        // applied.
        c->SetFont(parent->Font());
        c->SetBounds(d.Left, d.Top, d.Width, d.Height);
        apply(c, d.Props);
    }
    TFormBinder binder(*this);
    // Every described control exists by the time bind runs, so bind can look up fields and
    // register handlers.
    bind(binder);
    // The form's key and close events have types of their own; every other event is a
    // notify event of its control's class.
    for (const Event& e : events) {
        if (e.event == "OnKeyPress" && e.target == this) OnKeyPress = binder.Key(e.handler);
        else if (e.event == "OnCloseQuery" && e.target == this) OnCloseQuery = binder.CloseQuery(e.handler);
        else if (TNotifyEvent* event = e.target->NotifyEvent(e.event)) *event = binder.Notify(e.handler);
        else throw Exception("Unknown event " + e.event + " of " + e.target->Name);
    }
    // An ActivePage must name a TTabSheet whose parent is that same page control.
    for (auto& [pc, page] : activePages) {
        auto* sheet = dynamic_cast<TTabSheet*>(FindComponent(page));
        if (!sheet || sheet->Parent() != pc) throw Exception("Active page " + page + " missing");
        pc->SetDesignActivePage(sheet);
    }
    // OnCreate runs last, after all handlers and active pages are set. It runs through Dispatch,
    // so a failure in OnCreate is shown and Load still returns.
    Application->Dispatch([this] {
        if (OnCreate) OnCreate(this);
    });
}

// --- TApplication -----------------------------------------------------------------------

TApplication::TApplication() : TComponent(nullptr) {}
TApplication::~TApplication() = default;

void TApplication::Initialize() { terminated_ = false; }

void TApplication::SetTitle(const std::string& title) {
    title_ = title;
    vclimpl::SetTitle(title);
}

// Without a main form, Run returns at once. The loop ends on Terminate or when the pump reports
// anything other than Processed, and terminated_ is set either way.
void TApplication::Run() {
    if (!mainForm_) return;
    mainForm_->Show();
    while (!terminated_) {
        if (vclimpl::PumpMessages(true) != vclimpl::TPump::Processed) break;
    }
    terminated_ = true;
}

void TApplication::ProcessMessages() {
    // This pump does not wait, so a quit seen here only marks terminated_ and the caller must
    // stop.
    if (vclimpl::PumpMessages(false) == vclimpl::TPump::Quit) terminated_ = true;
}

void TApplication::HandleMessage() {
    if (vclimpl::PumpMessages(true) == vclimpl::TPump::Quit) terminated_ = true;
}

// Destroys the components the application owns, among them the forms from CreateForm; the next
// CreateForm then makes a new main form.
void TApplication::DestroyForms() {
    DestroyComponents();
    mainForm_ = nullptr;
    terminated_ = false;
}

void TApplication::Terminate() {
    terminated_ = true;
    // The posted quit wakes a loop that is waiting in PumpMessages. ShowModal turns the quit into
    // mrCancel and terminates again so that Run also stops.
    vclimpl::PostQuit();
}

void TApplication::HandleException(const std::exception& e) {
    // An Exception shows its Message(); any other std::exception shows what().
    if (auto* ex = dynamic_cast<const Exception*>(&e)) ShowException(ex->Message());
    else ShowException(e.what());
}

void TApplication::ShowException(const std::string& message) {
    TMessageBox box;
    box.Title = title_;
    box.Text = ErrorBoxText(message);
    box.Icon = TMsgIcon::Stop;
    box.Buttons = mbOK;
    // An error box has only an OK button, so Enter and Esc both answer mrOk.
    box.DefaultResult = box.EscapeResult = mrOk;
    ShowMessageBox(box);
}

// Exceptions never leave Dispatch. Standard exceptions go to HandleException, and any other thrown
// value shows "Unknown error".
void TApplication::Dispatch(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        HandleException(e);
    } catch (...) {
        ShowException("Unknown error");
    }
}

void TScreen::SetCursor(TCursor cursor) {
    // Stores the cursor so that Cursor() returns it, then passes it to the platform.
    cursor_ = cursor;
    vclimpl::SetCursor(cursor);
}
