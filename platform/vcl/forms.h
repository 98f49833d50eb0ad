#pragma once
// Forms, the application object and the screen.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "vcl/controls.h"

// Results of modal forms and message boxes.
enum TModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4,
                          mrIgnore = 5, mrYes = 6, mrNo = 7 };

enum class TBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum class TPosition { poDesigned, poScreenCenter };

struct TBorderIcons {
    bool SystemMenu = true, Minimize = true, Maximize = true, Help = false;
};

struct TFormDesc;
class TFormBinder;

class TForm : public TWinControl {
public:
    explicit TForm(TComponent* owner);
    ~TForm() override;

    TBorderStyle BorderStyle = TBorderStyle::bsSizeable;
    TBorderIcons BorderIcons;
    TPosition Position = TPosition::poDesigned;
    bool StayOnTop = false;   // fsStayOnTop
    bool KeyPreview = false;
    // Client size; SetBounds sets the outer size, which the window derives on Windows.
    int ClientWidth = 0, ClientHeight = 0;

    TNotifyEvent OnCreate;
    TNotifyEvent OnShow;
    TKeyPressEvent OnKeyPress;
    TCloseQueryEvent OnCloseQuery;

    // Builds the form from its description: controls, properties, handlers bound by name
    // through bind, then OnCreate.
    void Load(const TFormDesc& desc, const std::function<void(TFormBinder&)>& bind);

    void Show();
    void Hide();
    // Asks OnCloseQuery; a modal form then ends its ShowModal with mrCancel, the main form
    // ends the application once the running handler has returned, another form hides.
    void Close();
    int ShowModal();
    int ModalResult = mrNone;
    bool Modal() const { return modal_; }
    // Invalidates the whole form and paints it at once, processing no other message.
    void Repaint();

    TWinControl* ActiveControl() const { return active_; }
    void SetActiveControlDirect(TWinControl* c) { active_ = c; }

    // Moves the focus to the next (or previous) control in tab order, as Tab and Shift+Tab do:
    // children by TabOrder, containers entered, only controls the user can reach.
    void SelectNext(bool forward);

    bool CloseQuery();
    // A key typed into the form or one of its controls: OnKeyPress first with key preview.
    // Returns the key that remains (0 when a handler swallowed it).
    char KeyPress(char key);

    // The user's input, as the mouse and keyboard give it (tests and the window procedure).
    void UserKeyPress(char key);
    void UserCloseWindow();

    bool SetProperty(const std::string& name, const std::string& value) override;
    TNotifyEvent* NotifyEvent(const std::string& name) override;

private:
    friend class TWinControl;
    TWinControl* active_ = nullptr;
    bool modal_ = false;
};

class TApplication : public TComponent {
public:
    TApplication();
    ~TApplication() override;
    std::string ClassName() const override { return "TApplication"; }

    void Initialize();
    const std::string& Title() const { return title_; }
    void SetTitle(const std::string& title);

    // Creates a form of class T owned by the application and assigns it; the first form
    // created becomes the main form.
    template <class T>
    void CreateForm(T*& ref) {
        ref = new T(this);
        if (!mainForm_) mainForm_ = ref;
    }
    TForm* MainForm() const { return mainForm_; }

    // Shows the main form and processes messages until the application is terminated.
    void Run();
    // Processes every pending message, then returns.
    void ProcessMessages();
    // Waits for one message and processes it.
    void HandleMessage();
    void Terminate();
    bool Terminated() const { return terminated_; }
    // Frees every form and starts afresh (end of the program; tests between cases).
    void DestroyForms();

    // The standard error box for an exception that ended an event handler.
    void HandleException(const std::exception& e);
    void ShowException(const std::string& message);
    // Runs an event handler of the user's input: an exception ends it and is shown.
    void Dispatch(const std::function<void()>& handler);

private:
    std::string title_;
    TForm* mainForm_ = nullptr;
    bool terminated_ = false;
};

extern TApplication* Application;

// The error box's text: the message with a full stop appended unless its last character
// is "." or sorts before it.
std::string ErrorBoxText(const std::string& message);

enum class TCursor { crDefault, crHourGlass, crHandPoint };
class TScreen {
public:
    TCursor Cursor() const { return cursor_; }
    void SetCursor(TCursor cursor);

private:
    TCursor cursor_ = TCursor::crDefault;
};
extern TScreen* Screen;
