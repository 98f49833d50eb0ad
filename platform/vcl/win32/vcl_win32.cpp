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

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string s;
    for (size_t i = 0; i < lines.size(); ++i) s += (i ? "\r\n" : "") + lines[i];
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

RECT ControlRect(const TControl* c) {
    int w = c->Width(), hgt = c->Height();
    if (auto* l = dynamic_cast<const TLabel*>(c); l && l->AutoSize && !l->WordWrap) {
        SIZE sz = LabelExtent(c, c->Caption());
        w = sz.cx;
        hgt = std::max<int>(hgt, sz.cy);
    }
    if (dynamic_cast<const TComboBox*>(c)) hgt = 200;   // room for the drop-down list
    if (dynamic_cast<const TBevel*>(c)) hgt = 2;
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

void ApplyState(TControl* c, TChange what);
void AddTooltips(HWND tip, HWND form, TWinControl* parent);

void CreateChild(TControl* c) {
    HWND parent = H(c->Parent());
    if (!parent || H(c)) return;
    const char* cls = "STATIC";
    DWORD style = WS_CHILD | WS_CLIPSIBLINGS | (c->Visible() ? WS_VISIBLE : 0) | (c->Enabled() ? 0 : WS_DISABLED);
    DWORD ex = 0;
    std::string text = c->Caption();
    if (dynamic_cast<TPageControl*>(c) || dynamic_cast<TTabSheet*>(c) || dynamic_cast<TPanel*>(c) ||
        dynamic_cast<TGroupBox*>(c)) {
        cls = kContainerClass;
        style |= WS_CLIPCHILDREN;
        ex |= WS_EX_CONTROLPARENT;
        text.clear();
    } else if (auto* l = dynamic_cast<TLabel*>(c)) {
        style |= SS_NOTIFY | (l->Alignment == TLabel::TAlignment::taRightJustify ? SS_RIGHT
                              : l->Alignment == TLabel::TAlignment::taCenter    ? SS_CENTER
                              : l->WordWrap                                     ? SS_LEFT
                                                                                : SS_LEFTNOWORDWRAP);
    } else if (dynamic_cast<TStaticText*>(c)) {
        style |= SS_LEFTNOWORDWRAP;
    } else if (dynamic_cast<TBevel*>(c)) {
        style |= SS_ETCHEDHORZ;
        text.clear();
    } else if (dynamic_cast<TImage*>(c)) {
        style |= SS_BITMAP;
        text.clear();
    } else if (dynamic_cast<TBitBtn*>(c)) {
        cls = "BUTTON";
        style |= BS_OWNERDRAW | BS_NOTIFY | WS_TABSTOP;   // glyph and caption drawn by DrawBitBtn
    } else if (dynamic_cast<TCheckBox*>(c)) {
        cls = "BUTTON";
        style |= BS_CHECKBOX | BS_NOTIFY | WS_TABSTOP;
    } else if (dynamic_cast<TRadioButton*>(c)) {
        cls = "BUTTON";
        style |= BS_RADIOBUTTON | BS_NOTIFY | WS_TABSTOP;
    } else if (dynamic_cast<TSpinEdit*>(c)) {
        cls = "EDIT";
        style |= ES_AUTOHSCROLL | WS_TABSTOP;
        ex |= WS_EX_CLIENTEDGE;
    } else if (dynamic_cast<TComboBox*>(c)) {
        cls = "COMBOBOX";
        style |= CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
        text.clear();
    } else if (auto* e = dynamic_cast<TEdit*>(c)) {
        cls = "EDIT";
        style |= ES_AUTOHSCROLL | WS_TABSTOP | (e->ReadOnly ? ES_READONLY : 0);
        ex |= WS_EX_CLIENTEDGE;
    } else if (auto* m = dynamic_cast<TMemo*>(c)) {
        cls = "EDIT";
        style |= ES_MULTILINE | ES_AUTOVSCROLL | WS_TABSTOP | (m->ReadOnly ? ES_READONLY : 0) |
                 (m->ScrollBars ? WS_VSCROLL | WS_HSCROLL : 0) | (m->WordWrap ? 0 : ES_AUTOHSCROLL);
        if (m->Border) ex |= WS_EX_CLIENTEDGE;
        text = JoinLines(m->Lines());
    } else if (auto* p = dynamic_cast<TProgressBar*>(c)) {
        cls = PROGRESS_CLASSA;
        style |= p->Smooth ? PBS_SMOOTH : 0;
        text.clear();
    } else if (dynamic_cast<TStatusBar*>(c)) {
        cls = STATUSCLASSNAMEA;
    }
    RECT r = ControlRect(c);
    HWND h = CreateWindowExA(ex, cls, text.c_str(), style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                             parent, reinterpret_cast<HMENU>(INT_PTR(S().nextId++)), S().instance, nullptr);
    if (!h) return;
    SetPropA(h, kControlProp, c);
    c->SetHandle(h);
    SendMessageA(h, WM_SETFONT, WPARAM(FontFor(c->Font())), FALSE);
    // A memo has no maximum length: the largest limit the edit control takes (0 asks for it),
    // not its default of some 30,000 characters.
    if (dynamic_cast<TMemo*>(c)) SendMessageA(h, EM_LIMITTEXT, 0, 0);
    // A link label lies over the blanks of another label: it must be above it to be seen
    // and clicked.
    if (dynamic_cast<TLabel*>(c) && c->HandCursor) SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (auto* spin = dynamic_cast<TSpinEdit*>(c)) {
        HWND ud = CreateWindowExA(0, UPDOWN_CLASSA, "", WS_CHILD | (c->Visible() ? WS_VISIBLE : 0) | UDS_ALIGNRIGHT | UDS_ARROWKEYS,
                                  0, 0, 0, 0, parent, reinterpret_cast<HMENU>(INT_PTR(S().nextId++)), S().instance, nullptr);
        SetPropA(ud, kControlProp, spin);
        SendMessageA(ud, UDM_SETBUDDY, WPARAM(h), 0);
        SendMessageA(ud, UDM_SETRANGE32, 0, 100);
        SendMessageA(ud, UDM_SETPOS32, 0, 50);
        S().buddies[c] = ud;
    }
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
    switch (what) {
    case TChange::Bounds:
        if (!dynamic_cast<TForm*>(c)) {
            RECT r = ControlRect(c);
            MoveWindow(h, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
            if (auto it = S().buddies.find(c); it != S().buddies.end()) SendMessageA(it->second, UDM_SETBUDDY, WPARAM(h), 0);
        } else {
            SetWindowPos(h, nullptr, c->Left(), c->Top(), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        break;
    case TChange::Visible:
        if (!dynamic_cast<TForm*>(c)) {
            ShowWindow(h, c->Visible() ? SW_SHOWNA : SW_HIDE);
            if (auto it = S().buddies.find(c); it != S().buddies.end()) ShowWindow(it->second, c->Visible() ? SW_SHOWNA : SW_HIDE);
        }
        break;
    case TChange::Enabled:
        EnableWindow(h, c->Enabled());
        if (auto it = S().buddies.find(c); it != S().buddies.end()) EnableWindow(it->second, c->Enabled());
        break;
    case TChange::Caption:
        if (dynamic_cast<TComboBox*>(c) || dynamic_cast<TProgressBar*>(c)) break;
        if (!S().syncing && WindowText(h) != c->Caption()) SetWindowTextA(h, c->Caption().c_str());
        if (auto* l = dynamic_cast<TLabel*>(c); l && l->AutoSize && !l->WordWrap) ApplyState(c, TChange::Bounds);
        break;
    case TChange::Font:
        SendMessageA(h, WM_SETFONT, WPARAM(FontFor(c->Font())), TRUE);
        break;
    case TChange::State:
        if (auto* cb = dynamic_cast<TCheckBox*>(c)) SendMessageA(h, BM_SETCHECK, cb->Checked() ? BST_CHECKED : BST_UNCHECKED, 0);
        else if (auto* rb = dynamic_cast<TRadioButton*>(c)) SendMessageA(h, BM_SETCHECK, rb->Checked() ? BST_CHECKED : BST_UNCHECKED, 0);
        else if (auto* co = dynamic_cast<TComboBox*>(c)) SendMessageA(h, CB_SETCURSEL, WPARAM(co->ItemIndex()), 0);
        else if (auto* pb = dynamic_cast<TProgressBar*>(c)) SendMessageA(h, PBM_SETPOS, WPARAM(pb->Position()), 0);
        break;
    case TChange::Items:
        if (auto* co = dynamic_cast<TComboBox*>(c)) {
            SendMessageA(h, CB_RESETCONTENT, 0, 0);
            for (const std::string& s : co->Items()) SendMessageA(h, CB_ADDSTRING, 0, LPARAM(s.c_str()));
            SendMessageA(h, CB_SETCURSEL, WPARAM(co->ItemIndex()), 0);
        } else if (auto* m = dynamic_cast<TMemo*>(c); m && !S().syncing) {
            SetWindowTextA(h, JoinLines(m->Lines()).c_str());
        }
        break;
    case TChange::Range:
        if (auto* pb = dynamic_cast<TProgressBar*>(c)) {
            SendMessageA(h, PBM_SETRANGE32, WPARAM(pb->Min()), LPARAM(pb->Max()));
            SendMessageA(h, PBM_SETPOS, WPARAM(pb->Position()), 0);
        }
        break;
    case TChange::Picture:
        if (auto* img = dynamic_cast<TImage*>(c); img && !img->Picture().Empty()) {
            HANDLE bmp = LoadImageA(S().instance, img->Picture().ResourceName.c_str(), IMAGE_BITMAP, 0, 0, 0);
            if (bmp) {
                // The control hands back the bitmap it showed, which is ours to free; one
                // that keeps a copy of its own leaves the one given to it ours as well.
                auto old = reinterpret_cast<HGDIOBJ>(SendMessageA(h, STM_SETIMAGE, IMAGE_BITMAP, LPARAM(bmp)));
                if (old && old != bmp) DeleteObject(old);
                if (reinterpret_cast<HANDLE>(SendMessageA(h, STM_GETIMAGE, IMAGE_BITMAP, 0)) != bmp) DeleteObject(bmp);
            }
        }
        break;
    }
}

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

// A click of a child window, as the user's click on its control.
void Clicked(TControl* c) {
    if (auto* b = dynamic_cast<TBitBtn*>(c)) b->UserClick();
    else if (auto* cb = dynamic_cast<TCheckBox*>(c)) cb->UserClick();
    else if (auto* rb = dynamic_cast<TRadioButton*>(c)) {
        if (!S().suppressFocusClick) rb->UserClick();
    } else if (auto* l = dynamic_cast<TLabel*>(c)) l->UserClick();
}

LRESULT CALLBACK ContainerProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_COMMAND: {
        HWND child = reinterpret_cast<HWND>(lp);
        TControl* c = FromHwnd(child);
        if (!c) break;
        UINT code = HIWORD(wp);
        auto* w = dynamic_cast<TWinControl*>(c);
        bool button = dynamic_cast<TBitBtn*>(c) || dynamic_cast<TCheckBox*>(c) || dynamic_cast<TRadioButton*>(c);
        if (button && code == BN_SETFOCUS) Application->Dispatch([w] { w->FocusArrived(); });
        else if (button && code == BN_KILLFOCUS) Application->Dispatch([w] { w->FocusLeft(); });
        else if (button && code == BN_CLICKED) Clicked(c);
        else if (dynamic_cast<TLabel*>(c) && code == STN_CLICKED) Clicked(c);
        else if (auto* spin = dynamic_cast<TSpinEdit*>(c)) {
            if (code == EN_CHANGE) {
                S().syncing = true;
                spin->SetText(WindowText(child));
                S().syncing = false;
            } else if (code == EN_SETFOCUS) Application->Dispatch([w] { w->FocusArrived(); });
            else if (code == EN_KILLFOCUS) Application->Dispatch([w] { w->FocusLeft(); });
        } else if (auto* co = dynamic_cast<TComboBox*>(c)) {
            if (code == CBN_SELCHANGE) co->UserSelect(int(SendMessageA(child, CB_GETCURSEL, 0, 0)));
            else if (code == CBN_SETFOCUS) Application->Dispatch([w] { w->FocusArrived(); });
            else if (code == CBN_KILLFOCUS) Application->Dispatch([w] { w->FocusLeft(); });
        } else if (dynamic_cast<TMemo*>(c) || dynamic_cast<TEdit*>(c)) {
            if (code == EN_SETFOCUS) Application->Dispatch([w] { w->FocusArrived(); });
            else if (code == EN_KILLFOCUS) Application->Dispatch([w] { w->FocusLeft(); });
            else if (code == EN_CHANGE && !S().syncing) {
                // The user's typing: the text goes to the control, whose OnChange runs.
                std::string text = WindowText(child);
                S().syncing = true;
                Application->Dispatch([c, &text] {
                    if (auto* e = dynamic_cast<TEdit*>(c)) e->SetText(text);
                    else static_cast<TMemo*>(c)->SetText(text);
                });
                S().syncing = false;
            }
        }
        return 0;
    }
    case WM_NOTIFY: {
        auto* nm = reinterpret_cast<NMHDR*>(lp);
        if (nm->code == UDN_DELTAPOS) {
            if (auto* spin = dynamic_cast<TSpinEdit*>(FromHwnd(nm->hwndFrom))) {
                int delta = reinterpret_cast<NMUPDOWN*>(lp)->iDelta;
                spin->UserStep(delta > 0 ? 1 : -1);
            }
            return 1;   // the control's own value is not used
        }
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
        if (auto* b = dynamic_cast<TBitBtn*>(FromHwnd(di->hwndItem))) {
            DrawBitBtn(b, di);
            return TRUE;
        }
        break;
    }
    case WM_PAINT:
        if (auto* g = dynamic_cast<TGroupBox*>(FromHwnd(hwnd))) {
            PaintGroupBox(g, hwnd);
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
    std::vector<HWND> disabled;
    for (TComponent* c : Application->Components())
        if (auto* f = dynamic_cast<TForm*>(c); f && H(f) && IsWindowEnabled(H(f))) {
            EnableWindow(H(f), FALSE);
            disabled.push_back(H(f));
        }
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
    for (HWND h : disabled) EnableWindow(h, TRUE);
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
    // Modal loops nest (a modal form opening another): each loop enables again only the
    // forms that it disabled itself.
    if (!enable) {
        std::vector<HWND> disabled;
        for (TComponent* c : Application->Components())
            if (auto* f = dynamic_cast<TForm*>(c); f && f != except && H(f) && IsWindowEnabled(H(f))) {
                EnableWindow(H(f), FALSE);
                disabled.push_back(H(f));
            }
        S().modalDisabled.push_back(std::move(disabled));
    } else if (!S().modalDisabled.empty()) {
        for (HWND h : S().modalDisabled.back())
            if (IsWindow(h)) EnableWindow(h, TRUE);
        S().modalDisabled.pop_back();
    }
}

int ShowBox(const TMessageBox& box) { return RunBox(box); }

}  // namespace vclimpl
