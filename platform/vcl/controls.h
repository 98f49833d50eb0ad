#pragma once
// Controls of the form layer. A control's state lives here; on Windows each control also has
// a window that mirrors it (vcl/win32), in the host build there is none and tests drive the
// controls through their User* methods, which act as the user's mouse and keyboard do.
//
// In use by installer/untUtilsFiles (file copy and payload extraction): TProgressBar (Min,
// Max, Position, Step, StepIt with the wrap past the maximum), TLabel::Caption/SetCaption.
// Keep those stable.
#include <cstdint>
#include <string>
#include <vector>

#include "vcl/classes.h"

class TWinControl;
class TForm;

// Colours: RGB as 0x00BBGGRR, or a system colour (0x80000000 | COLOR_* index).
using TColor = uint32_t;
constexpr TColor clBtnFace = 0x8000000F, clWindowText = 0x80000008, clWindow = 0x80000005,
                 clHotLight = 0x8000001A, clWindowFrame = 0x80000006;

struct TFont {
    std::string Name = "MS Sans Serif";
    int Height = -11;        // negative: character height in pixels
    bool Bold = false;
    bool Underline = false;
    TColor Color = clWindowText;
    bool operator==(const TFont&) const = default;
};

enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

// What changed, for the window that mirrors a control.
enum class TChange { Bounds, Visible, Enabled, Caption, Font, State, Items, Range, Picture };

class TControl : public TComponent {
public:
    explicit TControl(TComponent* owner);
    ~TControl() override;

    TWinControl* Parent() const { return parent_; }
    void SetParent(TWinControl* parent);
    // The form the control sits on (itself for a form); null when it has no parent form.
    TForm* ParentForm() const;

    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetBounds(int left, int top, int width, int height);
    TAlign Align() const { return align_; }
    void SetAlign(TAlign align);

    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    // Visible together with every parent.
    bool Showing() const;
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    const TFont& Font() const { return font_; }
    void SetFont(const TFont& font);
    TColor Color() const { return color_; }
    void SetColor(TColor color) { color_ = color; }

    std::string Hint;
    bool ShowHint = false;
    bool HandCursor = false;
    TNotifyEvent OnClick;

    // Runs OnClick, as code calling Click does.
    virtual void Click();

    // Sets one property of the form description; false for a name this class has no
    // property of. Values are texts: numbers in decimal, Booleans "true"/"false".
    virtual bool SetProperty(const std::string& name, const std::string& value);
    // The notify event of that name in a form description ("OnClick", ...); null for a name
    // this class has no notify event of.
    virtual TNotifyEvent* NotifyEvent(const std::string& name);

    // Window of the control on Windows (an HWND); null in the host build and before the
    // form has been shown.
    void* Handle() const { return handle_; }
    void SetHandle(void* handle) { handle_ = handle; }

protected:
    void Changed(TChange what);
    // True when the user can reach the control: showing and enabled with its parents.
    bool UserCanUse() const;

private:
    TWinControl* parent_ = nullptr;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    TAlign align_ = TAlign::alNone;
    bool visible_ = true, enabled_ = true;
    std::string caption_;
    TFont font_;
    TColor color_ = clBtnFace;
    void* handle_ = nullptr;
};

class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* owner);
    ~TWinControl() override;

    const std::vector<TControl*>& Controls() const { return controls_; }
    int TabOrder = -1;
    bool TabStop = false;

    // Gives the control the focus: the control that had it runs its exit rule first.
    void SetFocus();
    bool Focused() const;
    bool CanFocus() const;

    // The control's window gained or lost the keyboard focus (reported by the Windows
    // implementation): the exit and enter rules run as with SetFocus.
    void FocusArrived();
    void FocusLeft();

    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    virtual void DoEnter();
    virtual void DoExit();

    bool SetProperty(const std::string& name, const std::string& value) override;
    TNotifyEvent* NotifyEvent(const std::string& name) override;

private:
    friend class TControl;
    std::vector<TControl*> controls_;
};

// Static controls.
class TLabel : public TControl {
public:
    explicit TLabel(TComponent* owner) : TControl(owner) {}
    std::string ClassName() const override { return "TLabel"; }
    bool WordWrap = false;
    bool AutoSize = true;
    bool Transparent = true;
    enum class TAlignment { taLeftJustify, taRightJustify, taCenter } Alignment = TAlignment::taLeftJustify;
    // A click of the user (the label reacts to the mouse, as link labels do).
    void UserClick();
    bool SetProperty(const std::string& name, const std::string& value) override;
};

class TStaticText : public TWinControl {
public:
    explicit TStaticText(TComponent* owner) : TWinControl(owner) {}
    std::string ClassName() const override { return "TStaticText"; }
};

// A frame with a caption in its top edge around its child controls.
class TGroupBox : public TWinControl {
public:
    explicit TGroupBox(TComponent* owner) : TWinControl(owner) {}
    std::string ClassName() const override { return "TGroupBox"; }
};

class TBevel : public TControl {
public:
    explicit TBevel(TComponent* owner) : TControl(owner) {}
    std::string ClassName() const override { return "TBevel"; }
    bool TopLineOnly = true;
    bool SetProperty(const std::string& name, const std::string& value) override;
};

// A picture: the name of a bitmap resource of the program (empty: no picture).
struct TPicture {
    std::string ResourceName;
    bool Empty() const { return ResourceName.empty(); }
    bool operator==(const TPicture&) const = default;
};

class TImage : public TControl {
public:
    explicit TImage(TComponent* owner) : TControl(owner) {}
    std::string ClassName() const override { return "TImage"; }
    const TPicture& Picture() const { return picture_; }
    void SetPicture(const TPicture& picture);   // a copy, as Picture.Assign makes
    bool SetProperty(const std::string& name, const std::string& value) override;

private:
    TPicture picture_;
};

// Buttons. UserClick acts as the user's click: nothing when the button cannot be used,
// else the focus moves to it and its click follows.
class TBitBtn : public TWinControl {
public:
    explicit TBitBtn(TComponent* owner);
    std::string ClassName() const override { return "TBitBtn"; }
    // Bitmap resource of the glyph: NumGlyphs images side by side, the first for the normal
    // state, the second (when there is one) for the disabled button. Its bottom-left pixel's
    // colour is transparent.
    std::string Glyph;
    int NumGlyphs = 1;
    void UserClick();
    bool SetProperty(const std::string& name, const std::string& value) override;
};

class TCheckBox : public TWinControl {
public:
    explicit TCheckBox(TComponent* owner);
    std::string ClassName() const override { return "TCheckBox"; }
    bool Checked() const { return checked_; }
    void SetChecked(bool checked);   // runs OnClick when the state changes, as in the VCL
    void UserClick();                // toggles
    bool SetProperty(const std::string& name, const std::string& value) override;

private:
    bool checked_ = false;
};

// Radio buttons with the same parent form one group: checking one clears the others.
class TRadioButton : public TWinControl {
public:
    explicit TRadioButton(TComponent* owner);
    std::string ClassName() const override { return "TRadioButton"; }
    bool Checked() const { return checked_; }
    // Checks (clearing the group) or clears the button; runs no event.
    void SetChecked(bool checked);
    // The user's click: checks the button and runs OnClick when it was not checked.
    void UserClick();
    bool SetProperty(const std::string& name, const std::string& value) override;

private:
    bool checked_ = false;
};

// Edit with up and down buttons holding a whole number.
class TSpinEdit : public TWinControl {
public:
    explicit TSpinEdit(TComponent* owner);
    std::string ClassName() const override { return "TSpinEdit"; }
    const std::string& Text() const { return Caption(); }
    void SetText(const std::string& text) { SetCaption(text); }
    // The number in the text; MinValue while the text is not a whole number.
    int Value() const;
    void SetValue(int value);   // brought into range
    int MinValue() const { return min_; }
    int MaxValue() const { return max_; }
    void SetRange(int minValue, int maxValue);
    int Increment = 1;
    // A value outside the range is brought to the nearer bound when the focus leaves.
    void DoExit() override;
    // The user: focus and typing replace the text; the arrow buttons step the value.
    void UserType(const std::string& text);
    void UserStep(int direction);
    bool SetProperty(const std::string& name, const std::string& value) override;

private:
    int CheckValue(int value) const;
    int min_ = 0, max_ = 0;
};

class TComboBox : public TWinControl {
public:
    explicit TComboBox(TComponent* owner);
    std::string ClassName() const override { return "TComboBox"; }
    const std::vector<std::string>& Items() const { return items_; }
    void SetItems(const std::vector<std::string>& items);
    int ItemIndex() const { return itemIndex_; }
    void SetItemIndex(int index);   // -1 or out of range: no selection
    TNotifyEvent OnChange;
    void UserSelect(int index);     // the user picks an item: OnChange runs
    bool SetProperty(const std::string& name, const std::string& value) override;
    TNotifyEvent* NotifyEvent(const std::string& name) override;

private:
    std::vector<std::string> items_;
    int itemIndex_ = -1;
};

// One-line edit.
class TEdit : public TWinControl {
public:
    explicit TEdit(TComponent* owner);
    std::string ClassName() const override { return "TEdit"; }
    const std::string& Text() const { return Caption(); }
    void SetText(const std::string& text);   // runs OnChange when the text changes
    bool ReadOnly = false;
    TNotifyEvent OnChange;
    // The user: the focus arrives and the typing replaces the text.
    void UserType(const std::string& text);
    bool SetProperty(const std::string& name, const std::string& value) override;
    TNotifyEvent* NotifyEvent(const std::string& name) override;
};

// Multi-line edit. Its text is its lines joined by CR LF, with none after the last.
class TMemo : public TWinControl {
public:
    explicit TMemo(TComponent* owner);
    std::string ClassName() const override { return "TMemo"; }
    const std::vector<std::string>& Lines() const { return lines_; }
    void SetLines(const std::vector<std::string>& lines);   // runs OnChange when they change
    std::string Text() const;
    void SetText(const std::string& text);
    bool ReadOnly = false, WordWrap = true, ScrollBars = false, Border = true;
    TNotifyEvent OnChange;
    // The user: the focus arrives and the typing replaces the text (nothing when read-only).
    void UserType(const std::string& text);
    bool SetProperty(const std::string& name, const std::string& value) override;
    TNotifyEvent* NotifyEvent(const std::string& name) override;

private:
    std::vector<std::string> lines_;
};

// Progress bar. A StepIt that takes the position past the maximum starts the bar again from
// its minimum, as the Windows progress bar does.
class TProgressBar : public TWinControl {
public:
    explicit TProgressBar(TComponent* owner);
    std::string ClassName() const override { return "TProgressBar"; }
    int Min() const { return min_; }
    int Max() const { return max_; }
    int Position() const { return position_; }
    int Step() const { return step_; }
    void SetMin(int value);
    void SetMax(int value);
    void SetPosition(int value);   // kept within Min..Max
    void SetStep(int value) { step_ = value; }
    void StepIt();
    bool Smooth = false;
    bool SetProperty(const std::string& name, const std::string& value) override;

private:
    int min_ = 0, max_ = 100, position_ = 0, step_ = 10;
};

class TStatusBar : public TWinControl {
public:
    explicit TStatusBar(TComponent* owner) : TWinControl(owner) {}
    std::string ClassName() const override { return "TStatusBar"; }
    bool SimplePanel = false;
    const std::string& SimpleText() const { return Caption(); }
    void SetSimpleText(const std::string& text) { SetCaption(text); }
    bool SetProperty(const std::string& name, const std::string& value) override;
};

class TPanel : public TWinControl {
public:
    explicit TPanel(TComponent* owner) : TWinControl(owner) {}
    std::string ClassName() const override { return "TPanel"; }
    bool Bevel = false;
    bool SetProperty(const std::string& name, const std::string& value) override;
};

class TPageControl;

class TTabSheet : public TWinControl {
public:
    explicit TTabSheet(TComponent* owner) : TWinControl(owner) {}
    std::string ClassName() const override { return "TTabSheet"; }
    TPageControl* PageControl() const;
    int PageIndex() const;
    bool TabVisible = false;
    TNotifyEvent OnShow;   // runs when the sheet becomes the active page
    TNotifyEvent OnHide;
    bool SetProperty(const std::string& name, const std::string& value) override;
    TNotifyEvent* NotifyEvent(const std::string& name) override;
};

// Page control whose tabs are never shown: its tab sheets (children) in page-index order,
// one visible at a time. Setting the active page runs the new page's OnShow at once.
class TPageControl : public TWinControl {
public:
    explicit TPageControl(TComponent* owner) : TWinControl(owner) {}
    std::string ClassName() const override { return "TPageControl"; }
    int PageCount() const;
    TTabSheet* Pages(int index) const;
    TTabSheet* ActivePage() const { return active_; }
    int ActivePageIndex() const;
    // An index out of range leaves no page active; the same page again runs nothing.
    void SetActivePageIndex(int index);
    void SetActivePage(TTabSheet* page);
    bool SetProperty(const std::string& name, const std::string& value) override;
    // Design-time active page: made active without running OnShow.
    void SetDesignActivePage(TTabSheet* page);

private:
    TTabSheet* active_ = nullptr;
};
