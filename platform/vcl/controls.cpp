/*
 * Holds the state of each control and reports every state change through vclimpl::ControlChanged.
 * It also keeps each control listed in its parent's children and tracks focus through the form's
 * active control. Form descriptions arrive as name/value text through a chain of SetProperty
 * overrides: each class handles its own names and passes the rest to its base, and a false result
 * means no class knew the name. NotifyEvent follows the same chain and returns the address of the
 * event member. User* methods first check that the user can reach the control, then hand the
 * action to Application->Dispatch, where the focus moves before the state changes.
 */
#include "vcl/controls.h"

#include <algorithm>
#include <cstdlib>

#include "vcl/forms.h"
#include "vcl/vclimpl.h"

namespace {

// Decimal text that strtol consumes entirely. strtol skips leading blanks, so " 12" gives 12,
// while "12 " and "12x" throw.
int ToInt(const std::string& v) {
    char* end = nullptr;
    long n = std::strtol(v.c_str(), &end, 10);
    // Without the empty test, "" would pass, because end then points at the terminating zero, and
    // it would give 0.
    if (v.empty() || *end) throw Exception("Invalid number '" + v + "'");
    return int(n);
}

// "True" and "FALSE" are accepted as well, since the comparison ignores ASCII case; any other text
// throws.
bool ToBool(const std::string& v) {
    if (SameText(v, "true")) return true;
    if (SameText(v, "false")) return false;
    throw Exception("Invalid Boolean '" + v + "'");
}

// Named colours ignore case. Other text goes to strtoul with base 0, so "0xFF" and "255" both give
// 255 and a leading 0 means octal. Text with no digits gives 0 without an error.
TColor ToColor(const std::string& v) {
    if (SameText(v, "clBtnFace")) return clBtnFace;
    if (SameText(v, "clWindowText")) return clWindowText;
    if (SameText(v, "clWindow")) return clWindow;
    if (SameText(v, "clHotLight")) return clHotLight;
    return TColor(std::strtoul(v.c_str(), nullptr, 0));
}

// "a\nb" into lines.
std::vector<std::string> ToLines(const std::string& v) {
    std::vector<std::string> out;
    size_t i = 0;
    for (;;) {
        size_t j = v.find('\n', i);
        // Every '\n' ends a piece, so "a\n" gives "a" and "", and "" gives one empty line. '\r'
        // stays in the text.
        out.push_back(v.substr(i, j == std::string::npos ? std::string::npos : j - i));
        if (j == std::string::npos) break;
        i = j + 1;
    }
    return out;
}

}  // namespace

// --- TControl ---------------------------------------------------------------------------

TControl::TControl(TComponent* owner) : TComponent(owner) {}

TControl::~TControl() {
    // A control that is its form's active control is removed as active before it goes away, so the
    // form keeps no pointer to it. The form itself is excluded.
    if (TForm* f = ParentForm(); f && f != this && f->ActiveControl() == this) f->SetActiveControlDirect(nullptr);
    vclimpl::ControlDestroyed(this);
    // Unlinks from the parent last. A TWinControl's own destructor has already detached its
    // children by this point.
    SetParent(nullptr);
}

// Keeps the rule that a control is in its parent's controls_ exactly while parent_ points at that
// parent. Adoption appends at the end, and TPageControl takes its page order from that.
void TControl::SetParent(TWinControl* parent) {
    if (parent_ == parent) return;
    if (parent_) {
        auto& v = parent_->controls_;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
    parent_ = parent;
    if (parent_) parent_->controls_.push_back(this);
}

TForm* TControl::ParentForm() const {
    const TControl* c = this;
    while (c->parent_) c = c->parent_;
    // Only a TForm at the top of the chain counts, so a control whose topmost ancestor is not a
    // form gives null.
    return dynamic_cast<TForm*>(const_cast<TControl*>(c));
}

void TControl::SetBounds(int left, int top, int width, int height) {
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    // Reports Bounds even when nothing changed; unlike SetVisible, there is no equality test here
    // or in SetAlign, SetFont and SetColor.
    Changed(TChange::Bounds);
}

void TControl::SetAlign(TAlign align) {
    align_ = align;
    Changed(TChange::Bounds);
}

void TControl::SetVisible(bool visible) {
    if (visible_ == visible) return;
    visible_ = visible;
    Changed(TChange::Visible);
}

bool TControl::Showing() const {
    // One hidden ancestor is enough to make the control not showing.
    for (const TControl* c = this; c; c = c->parent_)
        if (!c->visible_) return false;
    return true;
}

bool TControl::UserCanUse() const {
    if (!Showing()) return false;
    // Visibility is checked first, then the enabled flag of the control and of each ancestor.
    for (const TControl* c = this; c; c = c->parent_)
        if (!c->enabled_) return false;
    return true;
}

void TControl::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    Changed(TChange::Enabled);
}

void TControl::SetCaption(const std::string& caption) {
    if (caption_ == caption) return;
    caption_ = caption;
    Changed(TChange::Caption);
}

void TControl::SetFont(const TFont& font) {
    font_ = font;
    Changed(TChange::Font);
}

void TControl::Click() {
    if (OnClick) OnClick(this);
}

void TControl::Changed(TChange what) { vclimpl::ControlChanged(this, what); }

bool TControl::SetProperty(const std::string& name, const std::string& value) {
    // Property names are matched case-sensitively here, while Boolean and colour-name values
    // ignore case. Each position property passes on the current values of the other three, so only
    // one of them changes.
    if (name == "Left") SetBounds(ToInt(value), top_, width_, height_);
    else if (name == "Top") SetBounds(left_, ToInt(value), width_, height_);
    else if (name == "Width") SetBounds(left_, top_, ToInt(value), height_);
    else if (name == "Height") SetBounds(left_, top_, width_, ToInt(value));
    else if (name == "Caption") SetCaption(value);
    else if (name == "Visible") SetVisible(ToBool(value));
    else if (name == "Enabled") SetEnabled(ToBool(value));
    else if (name == "Hint") Hint = value;
    else if (name == "ShowHint") ShowHint = ToBool(value);
    else if (name == "Cursor") HandCursor = SameText(value, "crHandPoint");
    else if (name == "Tag") Tag = ToInt(value);
    else if (name == "Color") SetColor(ToColor(value));
    else if (name == "Align") {
        // Only these four alignments are accepted. "alLeft" and "alRight" return false even though
        // TAlign has them.
        if (value == "alClient") SetAlign(TAlign::alClient);
        else if (value == "alBottom") SetAlign(TAlign::alBottom);
        else if (value == "alTop") SetAlign(TAlign::alTop);
        else if (value == "alNone") SetAlign(TAlign::alNone);
        else return false;
    } else if (name.rfind("Font.", 0) == 0) {
        // Works on a copy so a single Font.* entry changes one field, and then applies the font
        // once through SetFont.
        TFont f = font_;
        std::string p = name.substr(5);
        if (p == "Name") f.Name = value;
        else if (p == "Height") f.Height = ToInt(value);
        else if (p == "Color") f.Color = ToColor(value);
        else if (p == "Style") {
            // Substring tests, so "[fsBold,fsUnderline]" sets both styles and a style missing from
            // the text is cleared.
            f.Bold = value.find("fsBold") != std::string::npos;
            f.Underline = value.find("fsUnderline") != std::string::npos;
        } else return false;
        SetFont(f);
    } else {
        return false;
    }
    return true;
}

TNotifyEvent* TControl::NotifyEvent(const std::string& name) { return name == "OnClick" ? &OnClick : nullptr; }

// --- TWinControl ------------------------------------------------------------------------

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

TWinControl::~TWinControl() {
    while (!controls_.empty()) controls_.back()->SetParent(nullptr);
}

bool TWinControl::CanFocus() const { return UserCanUse(); }

bool TWinControl::Focused() const {
    TForm* f = ParentForm();
    return f && f->ActiveControl() == this;
}

void TWinControl::SetFocus() {
    TForm* f = ParentForm();
    // Nothing happens for a form or for a control with no form; an unusable control throws.
    if (!f || f == this) return;
    if (!CanFocus()) throw Exception("Cannot focus a disabled or invisible window");
    TWinControl* old = f->ActiveControl();
    if (old != this) {
        // The form's active control changes before the old control's OnExit and the new one's
        // OnEnter run, so handlers already see the new ActiveControl.
        f->SetActiveControlDirect(this);
        if (old) old->DoExit();
        DoEnter();
    }
    // Runs even when the control was already active; FocusArrived does not make this call.
    vclimpl::FocusChanged(this);
}

void TWinControl::FocusArrived() {
    TForm* f = ParentForm();
    // Mirrors SetFocus for focus reported by the window, but without the usability check or the
    // throw.
    if (!f || f == this || f->ActiveControl() == this) return;
    TWinControl* old = f->ActiveControl();
    f->SetActiveControlDirect(this);
    if (old) old->DoExit();
    DoEnter();
}

void TWinControl::FocusLeft() {
    TForm* f = ParentForm();
    if (!f || f->ActiveControl() != this) return;
    // Clears the active control before OnExit runs, so an exit handler sees no focused control.
    f->SetActiveControlDirect(nullptr);
    DoExit();
}

void TWinControl::DoEnter() {
    if (OnEnter) OnEnter(this);
}

void TWinControl::DoExit() {
    if (OnExit) OnExit(this);
}

bool TWinControl::SetProperty(const std::string& name, const std::string& value) {
    if (name == "TabOrder") TabOrder = ToInt(value);
    else if (name == "TabStop") TabStop = ToBool(value);
    else return TControl::SetProperty(name, value);
    return true;
}

TNotifyEvent* TWinControl::NotifyEvent(const std::string& name) {
    if (name == "OnEnter") return &OnEnter;
    if (name == "OnExit") return &OnExit;
    return TControl::NotifyEvent(name);
}

// --- static controls --------------------------------------------------------------------

void TLabel::UserClick() {
    // The click runs later through the application's dispatch, and only when the label was usable
    // at the time of the user's action.
    if (UserCanUse()) Application->Dispatch([this] { Click(); });
}

bool TLabel::SetProperty(const std::string& name, const std::string& value) {
    if (name == "WordWrap") WordWrap = ToBool(value);
    else if (name == "AutoSize") AutoSize = ToBool(value);
    else if (name == "Transparent") Transparent = ToBool(value);
    else if (name == "Alignment") {
        // Any alignment text other than the two named here falls back to left-justified.
        Alignment = value == "taRightJustify" ? TAlignment::taRightJustify
                  : value == "taCenter"       ? TAlignment::taCenter
                                              : TAlignment::taLeftJustify;
    } else return TControl::SetProperty(name, value);
    return true;
}

bool TBevel::SetProperty(const std::string& name, const std::string& value) {
    // Any shape other than bsTopLine clears TopLineOnly.
    if (name == "Shape") TopLineOnly = value == "bsTopLine";
    else return TControl::SetProperty(name, value);
    return true;
}

void TImage::SetPicture(const TPicture& picture) {
    picture_ = picture;
    Changed(TChange::Picture);
}

bool TImage::SetProperty(const std::string& name, const std::string& value) {
    if (name == "Picture") SetPicture(TPicture{value});
    else return TControl::SetProperty(name, value);
    return true;
}

// --- buttons ----------------------------------------------------------------------------

TBitBtn::TBitBtn(TComponent* owner) : TWinControl(owner) { TabStop = true; }

void TBitBtn::UserClick() {
    if (!UserCanUse()) return;
    // Focus moves first, so the previous control's OnExit runs before this button's OnClick.
    Application->Dispatch([this] {
        SetFocus();
        Click();
    });
}

bool TBitBtn::SetProperty(const std::string& name, const std::string& value) {
    if (name == "Glyph") Glyph = value;
    else if (name == "NumGlyphs") NumGlyphs = ToInt(value);
    else return TWinControl::SetProperty(name, value);
    return true;
}

TCheckBox::TCheckBox(TComponent* owner) : TWinControl(owner) { TabStop = true; }

void TCheckBox::SetChecked(bool checked) {
    if (checked_ == checked) return;
    checked_ = checked;
    Changed(TChange::State);
    // OnClick runs on every real change, including a change made by code. Loading Checked from a
    // description goes round this and runs no event.
    Click();
}

void TCheckBox::UserClick() {
    if (!UserCanUse()) return;
    Application->Dispatch([this] {
        SetFocus();
        SetChecked(!checked_);
    });
}

bool TCheckBox::SetProperty(const std::string& name, const std::string& value) {
    if (name == "Checked") {
        checked_ = ToBool(value);
        Changed(TChange::State);
    } else return TWinControl::SetProperty(name, value);
    return true;
}

TRadioButton::TRadioButton(TComponent* owner) : TWinControl(owner) { TabStop = true; }

void TRadioButton::SetChecked(bool checked) {
    if (checked_ == checked) return;
    checked_ = checked;
    Changed(TChange::State);
    // Only checking clears the group: every TRadioButton sharing the parent is set to false, and a
    // sibling that is already clear returns at once, so the recursion ends.
    if (checked && Parent()) {
        for (TControl* c : Parent()->Controls()) {
            auto* rb = dynamic_cast<TRadioButton*>(c);
            if (rb && rb != this) rb->SetChecked(false);
        }
    }
}

void TRadioButton::UserClick() {
    if (!UserCanUse()) return;
    Application->Dispatch([this] {
        SetFocus();
        // A click on a button that is already checked only moves the focus; no OnClick runs.
        if (!checked_) {
            SetChecked(true);
            Click();
        }
    });
}

bool TRadioButton::SetProperty(const std::string& name, const std::string& value) {
    // Goes through SetChecked, so when a description checks several buttons of one group, the last
    // one loaded stays checked.
    if (name == "Checked") SetChecked(ToBool(value));
    else return TWinControl::SetProperty(name, value);
    return true;
}

// --- spin edit --------------------------------------------------------------------------

TSpinEdit::TSpinEdit(TComponent* owner) : TWinControl(owner) {
    TabStop = true;
    // Starts as "0", matching the default range 0..0.
    SetCaption("0");
}

int TSpinEdit::Value() const {
    // A whole number: optional blanks, an optional sign, digits, nothing after them.
    const std::string& t = Text();
    size_t i = 0;
    while (i < t.size() && t[i] == ' ') ++i;
    bool neg = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
    // No digits after the optional sign, as in "" or "-", gives MinValue.
    if (i == t.size()) return min_;
    long long n = 0;
    for (; i < t.size(); ++i) {
        if (t[i] < '0' || t[i] > '9') return min_;
        n = n * 10 + (t[i] - '0');
        // Stops long digit strings before they overflow. 2147483648 itself is allowed so that
        // "-2147483648" works: n=2147483648, negated to -2147483648, returned. "2147483648"
        // without a sign passes this check and fails the next one.
        if (n > 2147483648LL) return min_;
    }
    n = neg ? -n : n;
    if (n > 2147483647LL) return min_;
    return int(n);
}

int TSpinEdit::CheckValue(int value) const {
    // Equal bounds mean there is no range at all, including the default 0..0, so any value passes
    // unchanged.
    if (max_ == min_) return value;
    return std::clamp(value, min_, max_);
}

// The text is only replaced: SetText is SetCaption, which ignores an equal text and runs no
// OnChange.
void TSpinEdit::SetValue(int value) { SetText(std::to_string(CheckValue(value))); }

void TSpinEdit::SetRange(int minValue, int maxValue) {
    min_ = minValue;
    max_ = maxValue;
    Changed(TChange::Range);
}

void TSpinEdit::DoExit() {
    // Text that is not a number reads as MinValue, which is already in range, so it stays
    // untouched. Only an out-of-range number is rewritten, before OnExit runs.
    int v = Value();
    if (CheckValue(v) != v) SetValue(v);
    TWinControl::DoExit();
}

void TSpinEdit::UserType(const std::string& text) {
    if (!UserCanUse()) return;
    Application->Dispatch([&] {
        SetFocus();
        SetText(text);
    });
}

void TSpinEdit::UserStep(int direction) {
    if (!UserCanUse()) return;
    Application->Dispatch([&] {
        SetFocus();
        // Example: Value 5, Increment 2, direction -1 gives SetValue(3), which is then clamped to
        // the range.
        SetValue(Value() + direction * Increment);
    });
}

bool TSpinEdit::SetProperty(const std::string& name, const std::string& value) {
    // Each bound is set together with the other's current value. A Value read while the range is
    // still 0..0 is kept unclamped, so the order of entries matters.
    if (name == "MinValue") SetRange(ToInt(value), max_);
    else if (name == "MaxValue") SetRange(min_, ToInt(value));
    else if (name == "Value") SetValue(ToInt(value));
    else if (name == "Increment") Increment = ToInt(value);
    else return TWinControl::SetProperty(name, value);
    return true;
}

// --- combo box, memo, progress bar, status bar, panel -----------------------------------

TComboBox::TComboBox(TComponent* owner) : TWinControl(owner) { TabStop = true; }

void TComboBox::SetItems(const std::vector<std::string>& items) {
    items_ = items;
    // New items always drop the selection.
    itemIndex_ = -1;
    Changed(TChange::Items);
}

void TComboBox::SetItemIndex(int index) {
    // With three items, index 3 or -2 gives -1. State is reported even when the index is
    // unchanged, and no OnChange runs here.
    itemIndex_ = index >= 0 && index < int(items_.size()) ? index : -1;
    Changed(TChange::State);
}

void TComboBox::UserSelect(int index) {
    if (!UserCanUse()) return;
    Application->Dispatch([&] {
        SetFocus();
        SetItemIndex(index);
        // OnChange runs after every user selection, even when the same item is chosen again.
        if (OnChange) OnChange(this);
    });
}

bool TComboBox::SetProperty(const std::string& name, const std::string& value) {
    // Uses ToLines, so an empty Items value gives one empty item, unlike Lines on a memo.
    if (name == "Items") SetItems(ToLines(value));
    else if (name == "ItemIndex") SetItemIndex(ToInt(value));
    else if (name == "Style") {}   // always a drop-down list
    else return TWinControl::SetProperty(name, value);
    return true;
}

TNotifyEvent* TComboBox::NotifyEvent(const std::string& name) {
    return name == "OnChange" ? &OnChange : TWinControl::NotifyEvent(name);
}

TEdit::TEdit(TComponent* owner) : TWinControl(owner) { TabStop = true; }

void TEdit::SetText(const std::string& text) {
    // Comparing first keeps OnChange to real changes.
    if (text == Caption()) return;
    SetCaption(text);
    if (OnChange) OnChange(this);
}

void TEdit::UserType(const std::string& text) {
    // A read-only edit ignores typing entirely, including the focus move.
    if (!UserCanUse() || ReadOnly) return;
    Application->Dispatch([&] {
        SetFocus();
        SetText(text);
    });
}

bool TEdit::SetProperty(const std::string& name, const std::string& value) {
    // Sets the caption directly, so loading the text runs no OnChange.
    if (name == "Text") SetCaption(value);
    else if (name == "ReadOnly") ReadOnly = ToBool(value);
    else return TWinControl::SetProperty(name, value);
    return true;
}

TNotifyEvent* TEdit::NotifyEvent(const std::string& name) {
    return name == "OnChange" ? &OnChange : TWinControl::NotifyEvent(name);
}

TMemo::TMemo(TComponent* owner) : TWinControl(owner) { TabStop = true; }

void TMemo::SetLines(const std::vector<std::string>& lines) {
    // Equal lines run neither the change report nor OnChange.
    if (lines == lines_) return;
    lines_ = lines;
    Changed(TChange::Items);
    if (OnChange) OnChange(this);
}

std::string TMemo::Text() const {
    std::string s;
    // Lines {"a","b"} give "a\r\nb"; no lines give "".
    for (size_t i = 0; i < lines_.size(); ++i) s += (i ? "\r\n" : "") + lines_[i];
    return s;
}

void TMemo::SetText(const std::string& text) {
    std::vector<std::string> lines;
    // Empty text gives no lines rather than one empty line.
    if (!text.empty()) {
        size_t i = 0;
        for (;;) {
            size_t j = text.find('\n', i);
            std::string line = text.substr(i, j == std::string::npos ? std::string::npos : j - i);
            // Drops one '\r' before each '\n' and at the end, so "a\r\nb" gives {"a","b"} and
            // "a\r\n" gives {"a",""}.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
            if (j == std::string::npos) break;
            i = j + 1;
        }
    }
    SetLines(lines);
}

void TMemo::UserType(const std::string& text) {
    if (!UserCanUse() || ReadOnly) return;
    Application->Dispatch([&] {
        SetFocus();
        SetText(text);
    });
}

bool TMemo::SetProperty(const std::string& name, const std::string& value) {
    // An empty value means no lines; ToLines alone would give one empty line.
    if (name == "Lines") SetLines(value.empty() ? std::vector<std::string>{} : ToLines(value));
    else if (name == "ReadOnly") ReadOnly = ToBool(value);
    else if (name == "WordWrap") WordWrap = ToBool(value);
    else if (name == "ScrollBars") ScrollBars = value == "ssBoth";
    else if (name == "BorderStyle") Border = value != "bsNone";
    else return TWinControl::SetProperty(name, value);
    return true;
}

TNotifyEvent* TMemo::NotifyEvent(const std::string& name) {
    return name == "OnChange" ? &OnChange : TWinControl::NotifyEvent(name);
}

TProgressBar::TProgressBar(TComponent* owner) : TWinControl(owner) {}

void TProgressBar::SetMin(int value) {
    min_ = value;
    // The upper bound is max(min,max) so clamp never gets a lower bound above its upper one.
    // Example: min 0, max 100, position 50, then SetMin(120) gives position 120.
    position_ = std::clamp(position_, min_, std::max(min_, max_));
    Changed(TChange::Range);
}

void TProgressBar::SetMax(int value) {
    max_ = value;
    // Example: min 0, position 50, then SetMax(-10) gives position -10, because the lower bound
    // becomes min(0,-10).
    position_ = std::clamp(position_, std::min(min_, max_), max_);
    Changed(TChange::Range);
}

void TProgressBar::SetPosition(int value) {
    position_ = std::clamp(value, min_, std::max(min_, max_));
    Changed(TChange::State);
}

void TProgressBar::StepIt() {
    // Sums in long long, so a large step cannot overflow int.
    long long p = static_cast<long long>(position_) + step_;
    // Example: min 0, max 100, step 10: position 95 goes to 105, which is past 100, so it becomes
    // 0; position 90 goes to 100 and stays. A sum below min gives min.
    position_ = p > max_ ? min_ : int(std::max<long long>(p, min_));
    Changed(TChange::State);
}

bool TProgressBar::SetProperty(const std::string& name, const std::string& value) {
    if (name == "Min") SetMin(ToInt(value));
    else if (name == "Max") SetMax(ToInt(value));
    else if (name == "Position") SetPosition(ToInt(value));
    else if (name == "Step") SetStep(ToInt(value));
    else if (name == "Smooth") Smooth = ToBool(value);
    else return TWinControl::SetProperty(name, value);
    return true;
}

bool TStatusBar::SetProperty(const std::string& name, const std::string& value) {
    if (name == "SimplePanel") SimplePanel = ToBool(value);
    else if (name == "SimpleText") SetSimpleText(value);
    else return TWinControl::SetProperty(name, value);
    return true;
}

bool TPanel::SetProperty(const std::string& name, const std::string& value) {
    if (name == "BevelOuter") Bevel = value != "bvNone";
    else return TWinControl::SetProperty(name, value);
    return true;
}

// --- pages ------------------------------------------------------------------------------

TPageControl* TTabSheet::PageControl() const { return dynamic_cast<TPageControl*>(Parent()); }

int TTabSheet::PageIndex() const {
    TPageControl* pc = PageControl();
    if (!pc) return -1;
    // Counts only tab sheets among the parent's children, so other children do not shift the
    // index.
    for (int i = 0; i < pc->PageCount(); ++i)
        if (pc->Pages(i) == this) return i;
    return -1;
}

bool TTabSheet::SetProperty(const std::string& name, const std::string& value) {
    if (name == "TabVisible") TabVisible = ToBool(value);
    else return TWinControl::SetProperty(name, value);
    return true;
}

TNotifyEvent* TTabSheet::NotifyEvent(const std::string& name) {
    if (name == "OnShow") return &OnShow;
    if (name == "OnHide") return &OnHide;
    return TWinControl::NotifyEvent(name);
}

int TPageControl::PageCount() const {
    int n = 0;
    for (TControl* c : Controls())
        if (dynamic_cast<TTabSheet*>(c)) ++n;
    return n;
}

TTabSheet* TPageControl::Pages(int index) const {
    int n = 0;
    for (TControl* c : Controls())
        if (auto* t = dynamic_cast<TTabSheet*>(c)) {
            // Negative or too large indices fall through to null.
            if (n++ == index) return t;
        }
    return nullptr;
}

int TPageControl::ActivePageIndex() const { return active_ ? active_->PageIndex() : -1; }

void TPageControl::SetActivePageIndex(int index) { SetActivePage(Pages(index)); }

void TPageControl::SetActivePage(TTabSheet* page) {
    if (page == active_) return;
    TTabSheet* old = active_;
    // active_ changes before any handler runs, so OnHide and OnShow already see the new
    // ActivePage. The old page is hidden and its OnHide runs before the new page is shown.
    active_ = page;
    if (old) {
        old->SetVisible(false);
        if (old->OnHide) old->OnHide(old);
    }
    if (page) {
        page->SetVisible(true);
        if (page->OnShow) page->OnShow(page);
    }
}

void TPageControl::SetDesignActivePage(TTabSheet* page) {
    active_ = page;
    // Every sheet other than page is hidden, and a null page hides them all. No OnShow or OnHide
    // runs, though visibility changes are still reported.
    for (int i = 0; i < PageCount(); ++i) Pages(i)->SetVisible(Pages(i) == page);
}

bool TPageControl::SetProperty(const std::string& name, const std::string& value) {
    // Has no properties of its own; every name goes to TWinControl.
    return TWinControl::SetProperty(name, value);
}
