// The form layer over Win32: each control's window mirrors its state, and what the user does
// in a window comes back as the control's User* call. No C++ exception leaves a window
// procedure: the User* calls run their handlers through Application->Dispatch.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <map>
#include <string>
#include <tuple>

#include "vcl/vclimpl.h"

namespace {

const char* const kFormClass = "VsForm";
const char* const kContainerClass = "VsContainer";
const char* const kBoxClass = "VsMessageBox";
const char* const kControlProp = "VsControl";

struct State {
    HINSTANCE instance = nullptr;
    bool ready = false;
    int nextId = 100;
    bool suppressFocusClick = false;   // focus moved by Tab or by code: a radio button stays as it is
    bool syncing = false;              // text copied from a window into its control
    std::map<std::tuple<std::string, int, bool, bool>, HFONT> fonts;
    std::map<TControl*, HWND> buddies;   // the up-down window of a spin edit
    std::map<std::string, HBITMAP> glyphs;   // button glyphs by resource name
    TCursor cursor = TCursor::crDefault;
    std::vector<std::vector<HWND>> modalDisabled;   // forms disabled by each running modal loop
};

State& S() {
    static State* s = new State;   // outlives every form, also during exit
    return *s;
}

TControl* FromHwnd(HWND h) { return h ? static_cast<TControl*>(GetPropA(h, kControlProp)) : nullptr; }
HWND H(const TControl* c) { return c ? static_cast<HWND>(c->Handle()) : nullptr; }

COLORREF ToColorRef(TColor c) {
    return (c & 0x80000000u) ? GetSysColor(int(c & 0xFF)) : COLORREF(c);
}

HFONT FontFor(const TFont& f) {
    auto key = std::make_tuple(f.Name, f.Height, f.Bold, f.Underline);
    auto it = S().fonts.find(key);
    if (it != S().fonts.end()) return it->second;
    HFONT h = CreateFontA(f.Height, 0, 0, 0, f.Bold ? FW_BOLD : FW_NORMAL, FALSE, f.Underline, FALSE,
                          DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                          DEFAULT_PITCH | FF_DONTCARE, f.Name.c_str());
    S().fonts[key] = h;
    return h;
}

std::string WindowText(HWND h) {
    int n = GetWindowTextLengthA(h);
    std::string s(size_t(n) + 1, '\0');
    GetWindowTextA(h, s.data(), n + 1);
    s.resize(size_t(n));
    return s;
}

LRESULT CALLBACK ContainerProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK BoxProc(HWND, UINT, WPARAM, LPARAM);

void EnsureReady() {
    if (S().ready) return;
    S().ready = true;
    S().instance = GetModuleHandleA(nullptr);
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_PROGRESS_CLASS | ICC_UPDOWN_CLASS | ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&icc);
    WNDCLASSA wc{};
    wc.lpfnWndProc = ContainerProc;
    wc.hInstance = S().instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kFormClass;
    wc.hIcon = LoadIcon(S().instance, MAKEINTRESOURCE(1));
    RegisterClassA(&wc);
    wc.lpszClassName = kContainerClass;
    wc.hIcon = nullptr;
    RegisterClassA(&wc);
    wc.lpfnWndProc = BoxProc;
    wc.lpszClassName = kBoxClass;
    RegisterClassA(&wc);
}

// Size of a label's one-line caption as its static control draws it (DrawText, the format
// of SS_LEFTNOWORDWRAP). Wine places the drawn glyphs by their rendered advances, a few per
// cent wider than the text extent that DrawText's own measure reports, so the width is
// that of the ink of the caption drawn the same way into a bitmap.
SIZE LabelExtent(const TControl* c, const std::string& text) {
    const UINT format = DT_LEFT | DT_EXPANDTABS;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    HGDIOBJ oldFont = SelectObject(dc, FontFor(c->Font()));
    RECT r{0, 0, 0, 0};
    DrawTextA(dc, text.empty() ? " " : text.c_str(), -1, &r, format | DT_CALCRECT);
    SIZE sz{text.empty() ? 0 : r.right, r.bottom};
    if (!text.empty() && r.right > 0 && r.bottom > 0) {
        int w = r.right + r.right / 4 + 16, hgt = r.bottom;
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = w;
        bi.bmiHeader.biHeight = -hgt;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        if (HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0)) {
            HGDIOBJ oldBmp = SelectObject(dc, bmp);
            auto* px = static_cast<DWORD*>(bits);
            std::fill(px, px + size_t(w) * hgt, 0xFFFFFFu);
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, RGB(0, 0, 0));
            RECT dr{0, 0, w, hgt};
            DrawTextA(dc, text.c_str(), -1, &dr, format);
            GdiFlush();
            int ink = 0;
            for (int y = 0; y < hgt; ++y)
                for (int x = w - 1; x >= ink; --x)
                    if ((px[size_t(y) * w + x] & 0xFFFFFFu) != 0xFFFFFFu) {
                        ink = x + 1;
                        break;
                    }
            sz.cx = std::max<LONG>(sz.cx, ink);
            SelectObject(dc, oldBmp);
            DeleteObject(bmp);
        }
    }
    SelectObject(dc, oldFont);
    DeleteDC(dc);
    return sz;
}

void ApplyState(TControl* c, TChange what);

// --- drawing ------------------------------------------------------------------------------

HBITMAP Glyph(const std::string& name) {
    auto it = S().glyphs.find(name);
    if (it != S().glyphs.end()) return it->second;
    auto bmp = static_cast<HBITMAP>(LoadImageA(S().instance, name.c_str(), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    S().glyphs[name] = bmp;
    return bmp;
}

// Draws width x height of src at sx, 0 onto dc at x, y, leaving the pixels of the colour
// key as they were.
void DrawTransparent(HDC dc, int x, int y, HDC src, int sx, int width, int height, COLORREF key) {
    HDC mdc = CreateCompatibleDC(dc);
    HBITMAP mask = CreateBitmap(width, height, 1, 1, nullptr);
    HGDIOBJ oldMask = SelectObject(mdc, mask);
    COLORREF oldBk = SetBkColor(src, key);
    BitBlt(mdc, 0, 0, width, height, src, sx, 0, SRCCOPY);   // 1 where the key colour is
    SetBkColor(src, oldBk);
    COLORREF bk = SetBkColor(dc, RGB(255, 255, 255)), fg = SetTextColor(dc, RGB(0, 0, 0));
    BitBlt(dc, x, y, width, height, src, sx, 0, SRCINVERT);
    BitBlt(dc, x, y, width, height, mdc, 0, 0, SRCAND);
    BitBlt(dc, x, y, width, height, src, sx, 0, SRCINVERT);
    SetBkColor(dc, bk);
    SetTextColor(dc, fg);
    SelectObject(mdc, oldMask);
    DeleteObject(mask);
    DeleteDC(mdc);
}

// A bitmap button: the glyph (its disabled image when the button is disabled) left of the
// caption, both centred; pressed, the content moves one pixel down and right.
void DrawBitBtn(TBitBtn* b, const DRAWITEMSTRUCT* di) {
    HDC dc = di->hDC;
    RECT r = di->rcItem;
    bool pushed = di->itemState & ODS_SELECTED, disabled = di->itemState & ODS_DISABLED;
    bool focus = (di->itemState & ODS_FOCUS) && !(di->itemState & ODS_NOFOCUSRECT);
    DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0));
    HGDIOBJ oldFont = SelectObject(dc, FontFor(b->Font()));
    const std::string& text = b->Caption();
    RECT tr{0, 0, 0, 0};
    DrawTextA(dc, text.c_str(), int(text.size()), &tr, DT_CALCRECT | DT_SINGLELINE);
    HBITMAP bmp = b->Glyph.empty() ? nullptr : Glyph(b->Glyph);
    BITMAP bm{};
    if (bmp) GetObject(bmp, sizeof bm, &bm);
    int images = std::max(1, b->NumGlyphs);
    int gw = bmp ? bm.bmWidth / images : 0, gh = bmp ? bm.bmHeight : 0;
    int spacing = gw && !text.empty() ? 4 : 0;
    int shift = pushed ? 1 : 0;
    int x = (r.right - r.left - (gw + spacing + tr.right)) / 2 + shift;
    int cy = (r.bottom - r.top) / 2 + shift;
    if (bmp) {
        HDC src = CreateCompatibleDC(dc);
        HGDIOBJ oldBmp = SelectObject(src, bmp);
        int image = disabled && images > 1 ? 1 : 0;
        COLORREF key = GetPixel(src, image * gw, gh - 1);
        DrawTransparent(dc, x, cy - gh / 2, src, image * gw, gw, gh, key);
        SelectObject(src, oldBmp);
        DeleteDC(src);
    }
    RECT txt{x + gw + spacing, cy - tr.bottom / 2, x + gw + spacing + tr.right, cy - tr.bottom / 2 + tr.bottom};
    SetBkMode(dc, TRANSPARENT);
    UINT fmt = DT_SINGLELINE | DT_LEFT | DT_TOP | ((di->itemState & ODS_NOACCEL) ? DT_HIDEPREFIX : 0);
    if (disabled) {
        RECT lit = txt;
        OffsetRect(&lit, 1, 1);
        SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
        DrawTextA(dc, text.c_str(), int(text.size()), &lit, fmt);
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    } else {
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    }
    DrawTextA(dc, text.c_str(), int(text.size()), &txt, fmt);
    if (focus) {
        RECT fr = r;
        InflateRect(&fr, -4, -4);
        DrawFocusRect(dc, &fr);
    }
    SelectObject(dc, oldFont);
}

// A group box: an etched frame with the caption in its top edge.
void PaintGroupBox(TGroupBox* g, HWND hwnd) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT cr;
    GetClientRect(hwnd, &cr);
    HGDIOBJ oldFont = SelectObject(dc, FontFor(g->Font()));
    SIZE sz{0, 0};
    const std::string& text = g->Caption();
    GetTextExtentPoint32A(dc, text.empty() ? " " : text.c_str(), int(text.empty() ? 1 : text.size()), &sz);
    RECT fr{cr.left, cr.top + sz.cy / 2, cr.right, cr.bottom};
    DrawEdge(dc, &fr, EDGE_ETCHED, BF_RECT);
    if (!text.empty()) {
        SetBkMode(dc, OPAQUE);
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        SetTextColor(dc, ToColorRef(g->Font().Color));
        TextOutA(dc, 8, 0, text.c_str(), int(text.size()));
    }
    SelectObject(dc, oldFont);
    EndPaint(hwnd, &ps);
}

// --- the kinds of control -----------------------------------------------------------------
// Everything that differs between kinds of control is in the kind's row of kKinds: its
// window class and styles, what its window text shows, a window size of its own, which
// notifications reach which of its handlers, and how the state it holds beyond the common
// properties goes to its window. The common properties (bounds, visibility, enabling,
// caption, font) are ApplyState's.

// What a kind's window text shows.
enum class Shows { Caption, Nothing, Lines };

// A notification of WM_COMMAND (its code) and the handler it reaches.
struct Notice {
    UINT code;
    void (*handler)(TControl* c, HWND h);
};

struct Kind {
    bool (*is)(const TControl* c) = nullptr;
    const char* windowClass = nullptr;   // null: the layer's container window, which holds children
    DWORD style = 0, exStyle = 0;        // beyond the common WS_CHILD, visibility and enabling
    // Styles from properties.
    void (*styles)(const TControl* c, DWORD& style, DWORD& exStyle) = nullptr;
    Shows text{};
    // Where the window's size is not the control's.
    void (*size)(const TControl* c, int& width, int& height) = nullptr;
    void (*created)(TControl* c, HWND h) = nullptr;               // once its window exists
    void (*apply)(TControl* c, HWND h, TChange what) = nullptr;   // after the common properties
    Notice notices[3]{};                                          // unused ones have no handler
    void (*draw)(TControl* c, const DRAWITEMSTRUCT* di) = nullptr;   // an owner-drawn window
    void (*paint)(TControl* c, HWND h) = nullptr;                    // paints its own window
    LRESULT (*notify)(TControl* c, const NMHDR* nm) = nullptr;       // WM_NOTIFY of a window of its
};

template <class T>
bool Is(const TControl* c) {
    return dynamic_cast<const T*>(c) != nullptr;
}

// Notification handlers.
void FocusIn(TControl* c, HWND) {
    auto* w = static_cast<TWinControl*>(c);
    Application->Dispatch([w] { w->FocusArrived(); });
}

void FocusOut(TControl* c, HWND) {
    auto* w = static_cast<TWinControl*>(c);
    Application->Dispatch([w] { w->FocusLeft(); });
}

template <class T>
void Click(TControl* c, HWND) {
    static_cast<T*>(c)->UserClick();
}

// A radio button that the focus reaches by Tab or by code stays as it is.
void ClickRadio(TControl* c, HWND) {
    if (!S().suppressFocusClick) static_cast<TRadioButton*>(c)->UserClick();
}

// The user's typing: the text goes to the control, whose OnChange runs.
template <class T>
void Typed(TControl* c, HWND h) {
    if (S().syncing) return;
    std::string text = WindowText(h);
    S().syncing = true;
    Application->Dispatch([c, &text] { static_cast<T*>(c)->SetText(text); });
    S().syncing = false;
}

// A spin edit's text is taken as it is; the range is its rule when the focus leaves.
void SpinTyped(TControl* c, HWND h) {
    S().syncing = true;
    static_cast<TSpinEdit*>(c)->SetText(WindowText(h));
    S().syncing = false;
}

void ComboPicked(TControl* c, HWND h) {
    static_cast<TComboBox*>(c)->UserSelect(int(SendMessageA(h, CB_GETCURSEL, 0, 0)));
}

// Styles from properties.
void LabelStyles(const TControl* c, DWORD& style, DWORD&) {
    auto* l = static_cast<const TLabel*>(c);
    style |= l->Alignment == TLabel::TAlignment::taRightJustify ? SS_RIGHT
           : l->Alignment == TLabel::TAlignment::taCenter       ? SS_CENTER
           : l->WordWrap                                        ? SS_LEFT
                                                                : SS_LEFTNOWORDWRAP;
}

void EditStyles(const TControl* c, DWORD& style, DWORD&) {
    if (static_cast<const TEdit*>(c)->ReadOnly) style |= ES_READONLY;
}

void MemoStyles(const TControl* c, DWORD& style, DWORD& exStyle) {
    auto* m = static_cast<const TMemo*>(c);
    style |= (m->ReadOnly ? ES_READONLY : 0) | (m->ScrollBars ? WS_VSCROLL | WS_HSCROLL : 0) |
             (m->WordWrap ? 0 : ES_AUTOHSCROLL);
    if (m->Border) exStyle |= WS_EX_CLIENTEDGE;
}

void ProgressStyles(const TControl* c, DWORD& style, DWORD&) {
    if (static_cast<const TProgressBar*>(c)->Smooth) style |= PBS_SMOOTH;
}

// Window sizes.
bool LabelFitsCaption(const TControl* c) {
    auto* l = static_cast<const TLabel*>(c);
    return l->AutoSize && !l->WordWrap;
}

void LabelSize(const TControl* c, int& width, int& height) {
    if (!LabelFitsCaption(c)) return;
    SIZE sz = LabelExtent(c, c->Caption());
    width = sz.cx;
    height = std::max<int>(height, sz.cy);
}

void ComboSize(const TControl*, int&, int& height) { height = 200; }   // room for the drop-down list
void BevelSize(const TControl*, int&, int& height) { height = 2; }

// Once the window exists.
// A link label lies over the blanks of another label: it must be above it to be seen and
// clicked.
void LabelCreated(TControl* c, HWND h) {
    if (c->HandCursor) SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// A memo has no maximum length: the largest limit the edit control takes (0 asks for it),
// not its default of some 30,000 characters.
void MemoCreated(TControl*, HWND h) { SendMessageA(h, EM_LIMITTEXT, 0, 0); }

// A spin edit's arrows are an up-down window beside the edit, its buddy.
void SpinCreated(TControl* c, HWND h) {
    HWND ud = CreateWindowExA(0, UPDOWN_CLASSA, "", WS_CHILD | (c->Visible() ? WS_VISIBLE : 0) | UDS_ALIGNRIGHT | UDS_ARROWKEYS,
                              0, 0, 0, 0, GetParent(h), reinterpret_cast<HMENU>(INT_PTR(S().nextId++)), S().instance, nullptr);
    SetPropA(ud, kControlProp, c);
    SendMessageA(ud, UDM_SETBUDDY, WPARAM(h), 0);
    S().buddies[c] = ud;
}

// State to messages.
template <class T>
void ApplyChecked(TControl* c, HWND h, TChange what) {
    if (what == TChange::State) SendMessageA(h, BM_SETCHECK, static_cast<T*>(c)->Checked() ? BST_CHECKED : BST_UNCHECKED, 0);
}

void ApplyLabel(TControl* c, HWND, TChange what) {
    if (what == TChange::Caption && LabelFitsCaption(c)) ApplyState(c, TChange::Bounds);
}

void ApplyImage(TControl* c, HWND h, TChange what) {
    auto* img = static_cast<TImage*>(c);
    if (what != TChange::Picture || img->Picture().Empty()) return;
    HANDLE bmp = LoadImageA(S().instance, img->Picture().ResourceName.c_str(), IMAGE_BITMAP, 0, 0, 0);
    if (!bmp) return;
    // The control hands back the bitmap it showed, which is ours to free; one that keeps a
    // copy of its own leaves the one given to it ours as well.
    auto old = reinterpret_cast<HGDIOBJ>(SendMessageA(h, STM_SETIMAGE, IMAGE_BITMAP, LPARAM(bmp)));
    if (old && old != bmp) DeleteObject(old);
    if (reinterpret_cast<HANDLE>(SendMessageA(h, STM_GETIMAGE, IMAGE_BITMAP, 0)) != bmp) DeleteObject(bmp);
}

void ApplyCombo(TControl* c, HWND h, TChange what) {
    auto* co = static_cast<TComboBox*>(c);
    if (what == TChange::Items) {
        SendMessageA(h, CB_RESETCONTENT, 0, 0);
        for (const std::string& s : co->Items()) SendMessageA(h, CB_ADDSTRING, 0, LPARAM(s.c_str()));
    }
    if (what == TChange::Items || what == TChange::State) SendMessageA(h, CB_SETCURSEL, WPARAM(co->ItemIndex()), 0);
}

void ApplyMemo(TControl* c, HWND h, TChange what) {
    if (what == TChange::Items && !S().syncing) SetWindowTextA(h, static_cast<TMemo*>(c)->Text().c_str());
}

void ApplyProgress(TControl* c, HWND h, TChange what) {
    auto* pb = static_cast<TProgressBar*>(c);
    if (what == TChange::Range) SendMessageA(h, PBM_SETRANGE32, WPARAM(pb->Min()), LPARAM(pb->Max()));
    if (what == TChange::Range || what == TChange::State) SendMessageA(h, PBM_SETPOS, WPARAM(pb->Position()), 0);
}

// The up-down follows its spin edit. It holds the spin edit's range (a spin edit without
// one, MinValue equal to MaxValue, has the up-down's widest) with its own position in the
// middle: every step is the spin edit's (UDN_DELTAPOS is answered 1), so the up-down never
// moves and both arrows always report.
void ApplySpin(TControl* c, HWND h, TChange what) {
    auto it = S().buddies.find(c);
    if (it == S().buddies.end()) return;
    HWND ud = it->second;
    auto* spin = static_cast<TSpinEdit*>(c);
    switch (what) {
    case TChange::Bounds: SendMessageA(ud, UDM_SETBUDDY, WPARAM(h), 0); break;
    case TChange::Visible: ShowWindow(ud, c->Visible() ? SW_SHOWNA : SW_HIDE); break;
    case TChange::Enabled: EnableWindow(ud, c->Enabled()); break;
    case TChange::Range: {
        int lo = spin->MinValue(), hi = spin->MaxValue();
        if (lo >= hi) lo = UD_MINVAL, hi = UD_MAXVAL;
        SendMessageA(ud, UDM_SETRANGE32, WPARAM(lo), LPARAM(hi));
        SendMessageA(ud, UDM_SETPOS32, 0, LPARAM(lo + int((static_cast<long long>(hi) - lo) / 2)));
        break;
    }
    default: break;
    }
}

LRESULT SpinNotify(TControl* c, const NMHDR* nm) {
    if (nm->code != UDN_DELTAPOS) return 0;
    int delta = reinterpret_cast<const NMUPDOWN*>(nm)->iDelta;
    static_cast<TSpinEdit*>(c)->UserStep(delta > 0 ? 1 : -1);
    return 1;   // the up-down's own position is not used
}

// Owner drawing and painting.
void DrawBitBtnItem(TControl* c, const DRAWITEMSTRUCT* di) { DrawBitBtn(static_cast<TBitBtn*>(c), di); }
void PaintGroupBoxWindow(TControl* c, HWND h) { PaintGroupBox(static_cast<TGroupBox*>(c), h); }

const Kind kKinds[] = {
    {.is = Is<TPageControl>, .text = Shows::Nothing},
    {.is = Is<TTabSheet>, .text = Shows::Nothing},
    {.is = Is<TPanel>, .text = Shows::Nothing},
    {.is = Is<TGroupBox>, .text = Shows::Nothing, .paint = PaintGroupBoxWindow},
    {.is = Is<TLabel>, .windowClass = "STATIC", .style = SS_NOTIFY, .styles = LabelStyles, .size = LabelSize,
     .created = LabelCreated, .apply = ApplyLabel, .notices = {{STN_CLICKED, Click<TLabel>}}},
    {.is = Is<TStaticText>, .windowClass = "STATIC", .style = SS_LEFTNOWORDWRAP},
    {.is = Is<TBevel>, .windowClass = "STATIC", .style = SS_ETCHEDHORZ, .text = Shows::Nothing, .size = BevelSize},
    {.is = Is<TImage>, .windowClass = "STATIC", .style = SS_BITMAP, .text = Shows::Nothing, .apply = ApplyImage},
    // Glyph and caption drawn by DrawBitBtn.
    {.is = Is<TBitBtn>, .windowClass = "BUTTON", .style = BS_OWNERDRAW | BS_NOTIFY | WS_TABSTOP,
     .notices = {{BN_SETFOCUS, FocusIn}, {BN_KILLFOCUS, FocusOut}, {BN_CLICKED, Click<TBitBtn>}},
     .draw = DrawBitBtnItem},
    {.is = Is<TCheckBox>, .windowClass = "BUTTON", .style = BS_CHECKBOX | BS_NOTIFY | WS_TABSTOP,
     .apply = ApplyChecked<TCheckBox>,
     .notices = {{BN_SETFOCUS, FocusIn}, {BN_KILLFOCUS, FocusOut}, {BN_CLICKED, Click<TCheckBox>}}},
    {.is = Is<TRadioButton>, .windowClass = "BUTTON", .style = BS_RADIOBUTTON | BS_NOTIFY | WS_TABSTOP,
     .apply = ApplyChecked<TRadioButton>,
     .notices = {{BN_SETFOCUS, FocusIn}, {BN_KILLFOCUS, FocusOut}, {BN_CLICKED, ClickRadio}}},
    {.is = Is<TSpinEdit>, .windowClass = "EDIT", .style = ES_AUTOHSCROLL | WS_TABSTOP, .exStyle = WS_EX_CLIENTEDGE,
     .created = SpinCreated, .apply = ApplySpin,
     .notices = {{EN_SETFOCUS, FocusIn}, {EN_KILLFOCUS, FocusOut}, {EN_CHANGE, SpinTyped}},
     .notify = SpinNotify},
    {.is = Is<TComboBox>, .windowClass = "COMBOBOX", .style = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP,
     .text = Shows::Nothing, .size = ComboSize, .apply = ApplyCombo,
     .notices = {{CBN_SETFOCUS, FocusIn}, {CBN_KILLFOCUS, FocusOut}, {CBN_SELCHANGE, ComboPicked}}},
    {.is = Is<TEdit>, .windowClass = "EDIT", .style = ES_AUTOHSCROLL | WS_TABSTOP, .exStyle = WS_EX_CLIENTEDGE,
     .styles = EditStyles, .notices = {{EN_SETFOCUS, FocusIn}, {EN_KILLFOCUS, FocusOut}, {EN_CHANGE, Typed<TEdit>}}},
    {.is = Is<TMemo>, .windowClass = "EDIT", .style = ES_MULTILINE | ES_AUTOVSCROLL | WS_TABSTOP, .styles = MemoStyles,
     .text = Shows::Lines, .created = MemoCreated, .apply = ApplyMemo,
     .notices = {{EN_SETFOCUS, FocusIn}, {EN_KILLFOCUS, FocusOut}, {EN_CHANGE, Typed<TMemo>}}},
    {.is = Is<TProgressBar>, .windowClass = PROGRESS_CLASSA, .styles = ProgressStyles, .text = Shows::Nothing,
     .apply = ApplyProgress},
    {.is = Is<TStatusBar>, .windowClass = STATUSCLASSNAMEA},
};

// Any other control (a form among them) is a plain static window showing its caption.
const Kind kPlain{.windowClass = "STATIC"};

const Kind& KindOf(const TControl* c) {
    for (const Kind& k : kKinds)
        if (k.is(c)) return k;
    return kPlain;
}
RECT ControlRect(const TControl* c) {
    int w = c->Width(), hgt = c->Height();
    if (auto size = KindOf(c).size) size(c, w, hgt);
    RECT r{c->Left(), c->Top(), c->Left() + w, c->Top() + hgt};
    return r;
}

// Places the controls aligned to the bottom and to the client area of a parent.
void Realign(TWinControl* parent) {
    HWND ph = H(parent);
    if (!ph) return;
    RECT cr;
    GetClientRect(ph, &cr);
    int bottom = cr.bottom;
    for (TControl* c : parent->Controls())
        if (c->Align() == TAlign::alBottom && H(c)) {
            RECT wr;
            GetWindowRect(H(c), &wr);
            int hgt = wr.bottom - wr.top;
            bottom -= hgt;
            MoveWindow(H(c), 0, bottom, cr.right, hgt, TRUE);
        }
    for (TControl* c : parent->Controls())
        if (c->Align() == TAlign::alClient && H(c)) MoveWindow(H(c), 0, 0, cr.right, bottom, TRUE);
}

void AddTooltips(HWND tip, HWND form, TWinControl* parent);

void CreateChild(TControl* c) {
    HWND parent = H(c->Parent());
    if (!parent || H(c)) return;
    const Kind& k = KindOf(c);
    const char* cls = k.windowClass ? k.windowClass : kContainerClass;
    DWORD style = WS_CHILD | WS_CLIPSIBLINGS | (c->Visible() ? WS_VISIBLE : 0) | (c->Enabled() ? 0 : WS_DISABLED) | k.style;
    DWORD ex = k.exStyle;
    if (!k.windowClass) {
        style |= WS_CLIPCHILDREN;
        ex |= WS_EX_CONTROLPARENT;
    }
    if (k.styles) k.styles(c, style, ex);
    std::string text = k.text == Shows::Caption ? c->Caption()
                     : k.text == Shows::Lines   ? static_cast<const TMemo*>(c)->Text()
                                                : std::string();
    RECT r = ControlRect(c);
    HWND h = CreateWindowExA(ex, cls, text.c_str(), style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                             parent, reinterpret_cast<HMENU>(INT_PTR(S().nextId++)), S().instance, nullptr);
    if (!h) return;
    SetPropA(h, kControlProp, c);
    c->SetHandle(h);
    SendMessageA(h, WM_SETFONT, WPARAM(FontFor(c->Font())), FALSE);
    if (k.created) k.created(c, h);
    for (TChange w : {TChange::State, TChange::Items, TChange::Range, TChange::Picture}) ApplyState(c, w);
    if (auto* wc = dynamic_cast<TWinControl*>(c)) {
        for (TControl* child : wc->Controls()) CreateChild(child);
        Realign(wc);
    }
}

// Windows' tab order follows the windows' order: put the focusable children in TabOrder.
void OrderTabs(TWinControl* parent) {
    std::vector<TWinControl*> tabs;
    for (TControl* c : parent->Controls())
        if (auto* w = dynamic_cast<TWinControl*>(c)) {
            if (H(w) && w->TabOrder >= 0) tabs.push_back(w);
            OrderTabs(w);
        }
    std::stable_sort(tabs.begin(), tabs.end(), [](TWinControl* a, TWinControl* b) { return a->TabOrder < b->TabOrder; });
    HWND after = HWND_TOP;
    for (TWinControl* w : tabs) {
        SetWindowPos(H(w), after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        after = H(w);
    }
}

void CreateForm(TForm* f) {
    EnsureReady();
    DWORD style = WS_CLIPCHILDREN, ex = 0;
    switch (f->BorderStyle) {
    case TBorderStyle::bsNone: style |= WS_POPUP; break;
    case TBorderStyle::bsDialog: style |= WS_POPUP | WS_CAPTION; ex |= WS_EX_DLGMODALFRAME; break;
    case TBorderStyle::bsSingle: style |= WS_OVERLAPPED | WS_CAPTION; break;
    case TBorderStyle::bsSizeable: style |= WS_OVERLAPPED | WS_CAPTION | WS_THICKFRAME; break;
    case TBorderStyle::bsToolWindow: style |= WS_POPUP | WS_CAPTION; ex |= WS_EX_TOOLWINDOW; break;
    case TBorderStyle::bsSizeToolWin: style |= WS_POPUP | WS_CAPTION | WS_THICKFRAME; ex |= WS_EX_TOOLWINDOW; break;
    }
    if (f->BorderStyle != TBorderStyle::bsNone && f->BorderIcons.SystemMenu) {
        style |= WS_SYSMENU;
        if (f->BorderStyle != TBorderStyle::bsDialog) {
            if (f->BorderIcons.Minimize) style |= WS_MINIMIZEBOX;
            if (f->BorderIcons.Maximize) style |= WS_MAXIMIZEBOX;
        }
    }
    if (f->StayOnTop) ex |= WS_EX_TOPMOST;
    ex |= WS_EX_CONTROLPARENT;
    int w = f->Width(), hgt = f->Height();
    if (f->ClientWidth > 0 && f->ClientHeight > 0) {
        RECT r{0, 0, f->ClientWidth, f->ClientHeight};
        AdjustWindowRectEx(&r, style, FALSE, ex);
        w = r.right - r.left;
        hgt = r.bottom - r.top;
    }
    int x = f->Left(), y = f->Top();
    if (f->Position == TPosition::poScreenCenter) {
        x = (GetSystemMetrics(SM_CXSCREEN) - w) / 2;
        y = (GetSystemMetrics(SM_CYSCREEN) - hgt) / 2;
    }
    HWND h = CreateWindowExA(ex, kFormClass, f->Caption().c_str(), style, x, y, w, hgt, nullptr, nullptr,
                             S().instance, nullptr);
    if (!h) return;
    SetPropA(h, kControlProp, f);
    f->SetHandle(h);
    for (TControl* child : f->Controls()) CreateChild(child);
    OrderTabs(f);
    Realign(f);
    HWND tip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, h, nullptr, S().instance, nullptr);
    if (tip) AddTooltips(tip, h, f);
}

TForm* FormOf(HWND h) {
    HWND root = h ? GetAncestor(h, GA_ROOT) : nullptr;
    return dynamic_cast<TForm*>(FromHwnd(root));
}

void ApplyState(TControl* c, TChange what) {
    HWND h = H(c);
    if (!h) return;
    const Kind& k = KindOf(c);
    switch (what) {
    case TChange::Bounds:
        if (!dynamic_cast<TForm*>(c)) {
            RECT r = ControlRect(c);
            MoveWindow(h, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
        } else {
            SetWindowPos(h, nullptr, c->Left(), c->Top(), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        break;
    case TChange::Visible:
        if (!dynamic_cast<TForm*>(c)) ShowWindow(h, c->Visible() ? SW_SHOWNA : SW_HIDE);
        break;
    case TChange::Enabled:
        EnableWindow(h, c->Enabled());
        break;
    case TChange::Caption:
        if (k.text == Shows::Caption && !S().syncing && WindowText(h) != c->Caption()) SetWindowTextA(h, c->Caption().c_str());
        break;
    case TChange::Font:
        SendMessageA(h, WM_SETFONT, WPARAM(FontFor(c->Font())), TRUE);
        break;
    default: break;   // the kind's own state
    }
    if (k.apply) k.apply(c, h, what);
}

// Tooltips: the hint of every control that shows one, on a tooltip window of the form.
void AddTooltips(HWND tip, HWND form, TWinControl* parent) {
    for (TControl* c : parent->Controls()) {
        if (c->ShowHint && !c->Hint.empty() && H(c)) {
            TOOLINFOA ti{};
            ti.cbSize = sizeof ti;
            ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
            ti.hwnd = form;
            ti.uId = reinterpret_cast<UINT_PTR>(H(c));
            ti.lpszText = const_cast<char*>(c->Hint.c_str());   // copied by the tooltip
            SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
        }
        if (auto* w = dynamic_cast<TWinControl*>(c)) AddTooltips(tip, form, w);
    }
}

LRESULT CALLBACK ContainerProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_COMMAND: {
        // A child's notification, to the handler its kind names for it.
        HWND child = reinterpret_cast<HWND>(lp);
        TControl* c = FromHwnd(child);
        if (!c) break;
        UINT code = HIWORD(wp);
        for (const Notice& n : KindOf(c).notices)
            if (n.handler && n.code == code) {
                n.handler(c, child);
                break;
            }
        return 0;
    }
    case WM_NOTIFY: {
        auto* nm = reinterpret_cast<NMHDR*>(lp);
        if (TControl* c = FromHwnd(nm->hwndFrom))
            if (auto notify = KindOf(c).notify) return notify(c, nm);
        break;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
        HDC dc = reinterpret_cast<HDC>(wp);
        TControl* c = FromHwnd(reinterpret_cast<HWND>(lp));
        SetTextColor(dc, ToColorRef(c ? c->Font().Color : clWindowText));
        SetBkMode(dc, TRANSPARENT);
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_SETCURSOR: {
        if (S().cursor == TCursor::crHourGlass) {
            SetCursor(LoadCursor(nullptr, IDC_WAIT));
            return TRUE;
        }
        TControl* c = FromHwnd(reinterpret_cast<HWND>(wp));
        if (c && c->HandCursor && LOWORD(lp) == HTCLIENT) {
            SetCursor(LoadCursor(nullptr, IDC_HAND));
            return TRUE;
        }
        break;
    }
    case WM_DRAWITEM: {
        auto* di = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
        if (TControl* c = FromHwnd(di->hwndItem))
            if (auto draw = KindOf(c).draw) {
                draw(c, di);
                return TRUE;
            }
        break;
    }
    case WM_PAINT:
        if (TControl* c = FromHwnd(hwnd))
            if (auto paint = KindOf(c).paint) {
                paint(c, hwnd);
                return 0;
            }
        break;
    case WM_SIZE:
        if (auto* w = dynamic_cast<TWinControl*>(FromHwnd(hwnd))) Realign(w);
        break;
    case WM_ACTIVATE:
        if (LOWORD(wp) != WA_INACTIVE) {
            if (auto* f = dynamic_cast<TForm*>(FromHwnd(hwnd)); f && H(f->ActiveControl())) {
                S().suppressFocusClick = true;
                SetFocus(H(f->ActiveControl()));
                S().suppressFocusClick = false;
                return 0;
            }
        }
        break;
    case WM_CLOSE:
        if (auto* f = dynamic_cast<TForm*>(FromHwnd(hwnd))) {
            f->UserCloseWindow();
            return 0;
        }
        break;
    default: break;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

void DispatchOne(MSG& msg) {
    TForm* form = FormOf(msg.hwnd);
    if (form && msg.message == WM_CHAR) {
        char key = char(msg.wParam);
        Application->Dispatch([&] { key = form->KeyPress(key); });
        if (key == 0) return;
        msg.wParam = static_cast<unsigned char>(key);
        if (key == 27) return;   // Esc is the form's, not a control's
    }
    if (form && msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) {
        // The dialog manager would turn Esc into a Cancel command: let it become a character.
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
        return;
    }
    if (form && msg.message == WM_KEYDOWN && msg.wParam == VK_TAB) {
        form->SelectNext(GetKeyState(VK_SHIFT) >= 0);   // the form's tab order, into every page
        return;
    }
    if (form && H(form) && (msg.message == WM_KEYDOWN || msg.message == WM_CHAR || msg.message == WM_SYSCHAR)) {
        if (IsDialogMessageA(H(form), &msg)) return;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
}

// Modal loops nest (a modal form opening another, a message box over a modal form): each
// loop enables again only the forms that it disabled itself.
void DisableForms(TForm* except) {
    std::vector<HWND> disabled;
    for (TComponent* c : Application->Components())
        if (auto* f = dynamic_cast<TForm*>(c); f && f != except && H(f) && IsWindowEnabled(H(f))) {
            EnableWindow(H(f), FALSE);
            disabled.push_back(H(f));
        }
    S().modalDisabled.push_back(std::move(disabled));
}

void EnableFormsAgain() {
    if (S().modalDisabled.empty()) return;
    for (HWND h : S().modalDisabled.back())
        if (IsWindow(h)) EnableWindow(h, TRUE);
    S().modalDisabled.pop_back();
}

// --- the message box ----------------------------------------------------------------------

struct BoxRun {
    const TMessageBox* box;
    int result = 0;
};

LRESULT CALLBACK BoxProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* run = reinterpret_cast<BoxRun*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    switch (msg) {
    case WM_COMMAND:
        if (run && (HIWORD(wp) == BN_CLICKED)) {
            int id = LOWORD(wp);
            // IDCANCEL is also what the dialog manager makes of Esc.
            run->result = id == IDCANCEL ? run->box->EscapeResult : id;
        }
        return 0;
    case WM_CLOSE:
        if (run) run->result = run->box->EscapeResult;
        return 0;
    case WM_CTLCOLORSTATIC:
        SetBkMode(reinterpret_cast<HDC>(wp), TRANSPARENT);
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    default: break;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

int RunBox(const TMessageBox& box) {
    EnsureReady();
    TFont font;
    font.Name = "MS Sans Serif";
    font.Height = -11;
    HFONT hf = FontFor(font);
    // Measure the text.
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, hf);
    RECT tr{0, 0, 360, 0};
    DrawTextA(dc, box.Text.c_str(), int(box.Text.size()), &tr, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    struct Btn { unsigned bit; int id; const char* text; };
    const Btn all[] = {{mbYes, IDYES, "&Yes"}, {mbNo, IDNO, "&No"}, {mbOK, IDOK, "OK"}, {mbCancel, IDCANCEL, "Cancel"}};
    std::vector<Btn> btns;
    for (const Btn& b : all)
        if (box.Buttons & b.bit) btns.push_back(b);
    if (btns.empty()) btns.push_back(all[2]);
    const int bw = 75, bh = 23, gap = 6, margin = 12, icon = box.Icon == TMsgIcon::None ? 0 : 32 + 12;
    int textH = std::max<int>(tr.bottom, icon ? 32 : 0);
    int buttonsW = int(btns.size()) * bw + int(btns.size() - 1) * gap;
    int clientW = std::max(margin * 2 + icon + int(tr.right), margin * 2 + buttonsW);
    int clientH = margin + textH + margin + bh + margin;
    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN, ex = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT | WS_EX_TOPMOST;
    RECT wr{0, 0, clientW, clientH};
    AdjustWindowRectEx(&wr, style, FALSE, ex);
    int w = wr.right - wr.left, hgt = wr.bottom - wr.top;
    HWND owner = GetActiveWindow();
    HWND hb = CreateWindowExA(ex, kBoxClass, box.Title.c_str(), style, (GetSystemMetrics(SM_CXSCREEN) - w) / 2,
                              (GetSystemMetrics(SM_CYSCREEN) - hgt) / 2, w, hgt, owner, nullptr, S().instance, nullptr);
    if (!hb) return box.EscapeResult;
    BoxRun run{&box};
    SetWindowLongPtrA(hb, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&run));
    if (icon) {
        LPCSTR id = box.Icon == TMsgIcon::Question ? IDI_QUESTION
                  : box.Icon == TMsgIcon::Exclamation ? IDI_EXCLAMATION
                  : box.Icon == TMsgIcon::Stop ? IDI_HAND : IDI_ASTERISK;
        HWND hi = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_ICON, margin, margin, 32, 32, hb,
                                  nullptr, S().instance, nullptr);
        SendMessageA(hi, STM_SETICON, WPARAM(LoadIcon(nullptr, id)), 0);
    }
    HWND ht = CreateWindowExA(0, "STATIC", box.Text.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX,
                              margin + icon, margin + (textH - tr.bottom) / 2, tr.right, tr.bottom, hb, nullptr,
                              S().instance, nullptr);
    SendMessageA(ht, WM_SETFONT, WPARAM(hf), FALSE);
    int x = (clientW - buttonsW) / 2;
    HWND focus = nullptr;
    for (const Btn& b : btns) {
        bool def = b.id == box.DefaultResult;
        HWND hbtn = CreateWindowExA(0, "BUTTON", b.text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | (def ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON),
                                    x, margin + textH + margin, bw, bh, hb, reinterpret_cast<HMENU>(INT_PTR(b.id)),
                                    S().instance, nullptr);
        SendMessageA(hbtn, WM_SETFONT, WPARAM(hf), FALSE);
        if (def) focus = hbtn;
        x += bw + gap;
    }
    // Modal: the forms take no input while the box is open.
    DisableForms(nullptr);
    ShowWindow(hb, SW_SHOW);
    SetForegroundWindow(hb);
    if (focus) SetFocus(focus);
    bool quit = false;
    MSG msg;
    while (!run.result) {
        BOOL r = GetMessageA(&msg, nullptr, 0, 0);
        if (r <= 0) {
            quit = r == 0;
            run.result = box.EscapeResult;
            break;
        }
        if (!IsDialogMessageA(hb, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    EnableFormsAgain();
    DestroyWindow(hb);
    if (owner && IsWindow(owner)) SetActiveWindow(owner);
    if (quit) PostQuitMessage(int(msg.wParam));
    return run.result;
}

}  // namespace

namespace vclimpl {

void ControlChanged(TControl* control, TChange what) { ApplyState(control, what); }

void ControlDestroyed(TControl* control) {
    if (auto it = S().buddies.find(control); it != S().buddies.end()) {
        if (IsWindow(it->second)) DestroyWindow(it->second);
        S().buddies.erase(it);
    }
    HWND h = H(control);
    if (h && IsWindow(h)) {
        RemovePropA(h, kControlProp);
        DestroyWindow(h);
    }
    control->SetHandle(nullptr);
}

void FormShowing(TForm* form, bool visible) {
    if (visible && !H(form)) CreateForm(form);
    HWND h = H(form);
    if (!h) return;
    if (visible) {
        ShowWindow(h, SW_SHOW);
        UpdateWindow(h);
        if (HWND fh = H(form->ActiveControl())) {
            S().suppressFocusClick = true;
            SetFocus(fh);
            S().suppressFocusClick = false;
        }
    } else {
        ShowWindow(h, SW_HIDE);
    }
}

void FormRepaint(TForm* form) {
    if (HWND h = H(form)) RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void FocusChanged(TWinControl* control) {
    if (HWND h = H(control)) {
        S().suppressFocusClick = true;
        SetFocus(h);
        S().suppressFocusClick = false;
    }
}

void SetTitle(const std::string&) {}

void SetCursor(TCursor cursor) {
    S().cursor = cursor;
    ::SetCursor(LoadCursor(nullptr, cursor == TCursor::crHourGlass ? IDC_WAIT : IDC_ARROW));
}

TPump PumpMessages(bool wait) {
    MSG msg;
    bool any = false;
    if (wait) {
        BOOL r = GetMessageA(&msg, nullptr, 0, 0);
        if (r == 0) return TPump::Quit;
        if (r < 0) return TPump::Idle;
        DispatchOne(msg);
        any = true;
    }
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) return TPump::Quit;
        DispatchOne(msg);
        any = true;
    }
    return any ? TPump::Processed : TPump::Idle;
}

void PostQuit() { PostQuitMessage(0); }

void EnableOtherForms(TForm* except, bool enable) {
    if (enable) EnableFormsAgain();
    else DisableForms(except);
}

int ShowBox(const TMessageBox& box) { return RunBox(box); }

}  // namespace vclimpl
