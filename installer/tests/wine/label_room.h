#pragma once
// Whether the labels of a shown form show their whole text, judged from the screen: each
// label's window is made larger for a moment, towards where its text runs on, and any pixel
// of text that appears in the added strip was cut off before. The labels are found through
// the form's own description (place and caption), which also tells which of them size
// themselves to their text: those must show all of it; for the others, whose box is fixed,
// the test only lists those whose text needs more room than the box.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "vcl/formdesc.h"
#include "wine_util.h"

namespace label_room {

struct Label {
    const TControlDesc* desc;
    HWND window;
};

inline std::string Prop(const TControlDesc& d, const char* name) {
    for (const TPropDesc& p : d.Props)
        if (p.Name == name) return p.Value;
    return "";
}

// A control as the checks name it: "frmMain.lblZandor".
inline std::string NameOf(const TFormDesc& form, const TControlDesc& d) { return form.Name + "." + d.Name; }

inline bool SizesItself(const TControlDesc& d) {
    return d.ClassName == "TLabel" && Prop(d, "AutoSize") != "false" && Prop(d, "WordWrap") != "true";
}

// A window's place in the client area of its parent.
inline RECT InParent(HWND h) {
    RECT r;
    GetWindowRect(h, &r);
    MapWindowPoints(nullptr, GetParent(h), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// The visible labels and static texts of the form's description that the window shows now:
// a static window at the described place with the described caption (any caption, when
// the description leaves it to the program), and some text to show.
inline std::vector<Label> ShownLabels(HWND form, const TFormDesc& desc) {
    std::vector<Label> found;
    for (const TControlDesc& d : desc.Controls) {
        if (d.ClassName != "TLabel" && d.ClassName != "TStaticText") continue;
        std::string caption = Prop(d, "Caption");
        HWND h = wine_util::Descendant(form, [&](HWND w) {
            if (!IsWindowVisible(w) || lstrcmpiA(wine_util::ClassOf(w).c_str(), "Static") != 0) return false;
            LONG type = LONG(GetWindowLongPtrA(w, GWL_STYLE)) & SS_TYPEMASK;
            if (type == SS_BITMAP || type == SS_ETCHEDHORZ) return false;
            RECT r = InParent(w);
            std::string text = wine_util::Text(w);
            return r.left == d.Left && r.top == d.Top && !text.empty() && (caption.empty() || text == caption);
        });
        if (h) found.push_back({&d, h});
    }
    return found;
}

// The screen's pixels in r, row by row, as a 32-bit picture holds them: red in the third
// byte, where a COLORREF holds blue (InGrab gives a colour in that order).
inline std::vector<COLORREF> Grab(const RECT& r) {
    int w = r.right - r.left, hgt = r.bottom - r.top;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -hgt;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(mem, 0, 0, w, hgt, screen, r.left, r.top, SRCCOPY);
    GdiFlush();
    std::vector<COLORREF> pixels(static_cast<const COLORREF*>(bits), static_cast<const COLORREF*>(bits) + size_t(w) * hgt);
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return pixels;
}

inline COLORREF InGrab(COLORREF c) { return RGB(GetBValue(c), GetGValue(c), GetRValue(c)); }

// Moves and sizes a child of another process's window and waits until the screen shows it.
inline void Place(HWND h, const RECT& inParent, const RECT& dirty) {
    SetWindowPos(h, nullptr, inParent.left, inParent.top, inParent.right - inParent.left,
                 inParent.bottom - inParent.top, SWP_NOZORDER | SWP_NOACTIVATE);
    RECT d = dirty;
    MapWindowPoints(nullptr, GetParent(h), reinterpret_cast<POINT*>(&d), 2);
    RedrawWindow(GetParent(h), &d, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Sleep(120);
}

// Pixels of text that the label draws outside its window once it has room on the given
// sides: its text needs that much more room than it has.
inline int Spill(HWND h, int left, int right, int down) {
    RECT own;
    GetWindowRect(h, &own);
    RECT big{own.left - left, own.top, own.right + right, own.bottom + down};
    std::vector<COLORREF> before = Grab(big);
    RECT place = InParent(h), larger = place;
    larger.left -= left;
    larger.right += right;
    larger.bottom += down;
    Place(h, larger, big);
    std::vector<COLORREF> after = Grab(big);
    Place(h, place, big);
    // The label paints its strip in the button face (the container's answer to its colour
    // question) and its text in another colour. Other kinds of control in the strip are left
    // out: they may change meanwhile by themselves (a caret blinks).
    std::vector<RECT> others;
    for (HWND s = GetWindow(GetParent(h), GW_CHILD); s; s = GetWindow(s, GW_HWNDNEXT)) {
        RECT r;
        if (s != h && IsWindowVisible(s) && lstrcmpiA(wine_util::ClassOf(s).c_str(), "Static") != 0 &&
            GetWindowRect(s, &r))
            others.push_back(r);
    }
    COLORREF face = InGrab(GetSysColor(COLOR_BTNFACE));
    int w = big.right - big.left, n = 0;
    for (size_t i = 0; i < after.size(); ++i) {
        POINT p{big.left + int(i % size_t(w)), big.top + int(i / size_t(w))};
        if (PtInRect(&own, p) || after[i] == before[i] || (after[i] & 0xFFFFFF) == face) continue;
        bool covered = false;
        for (const RECT& r : others) covered = covered || PtInRect(&r, p);
        if (!covered) ++n;
    }
    return n;
}

// Where the text of a label runs on past its box: on to the right for a label that sizes
// itself (or a left-aligned static text), downwards for wrapped lines, to both sides or to
// the left for a centred or right-aligned one.
inline int SpillOf(const Label& l) {
    LONG type = LONG(GetWindowLongPtrA(l.window, GWL_STYLE)) & SS_TYPEMASK;
    if (type == SS_LEFT) return Spill(l.window, 0, 0, 30);
    if (type == SS_CENTER) return Spill(l.window, 40, 40, 30);
    if (type == SS_RIGHT) return Spill(l.window, 80, 0, 30);
    return Spill(l.window, 0, 60, 10);
}

// The lines of fixed boxes too small for their text, kept with the test's pictures.
inline void Note(const std::string& dir, const std::string& line) {
    static bool started = false;
    std::string file = dir + "\\labels-needing-room.txt";
    if (FILE* f = std::fopen(file.c_str(), started ? "ab" : "wb")) {
        std::fputs((line + "\r\n").c_str(), f);
        std::fclose(f);
    }
    started = true;
    std::printf("needs more room: %s\n", line.c_str());
}

// Fails for each label that sizes itself and does not show its whole text; lists the fixed
// boxes that are too small for theirs.
inline void CheckLabels(HWND form, const TFormDesc& desc, const std::string& where, const std::string& dir) {
    std::vector<Label> labels = ShownLabels(form, desc);
    EXPECT_FALSE(labels.empty()) << where << ": no label of " << desc.Name << " found";
    for (const Label& l : labels) {
        int spill = SpillOf(l);
        RECT r = InParent(l.window);
        std::string what = NameOf(desc, *l.desc) + " \"" + wine_util::Text(l.window) + "\"";
        if (SizesItself(*l.desc)) {
            EXPECT_EQ(spill, 0) << where << ": " << what << " shows only part of its text in its "
                                << r.right - r.left << " x " << r.bottom - r.top << " window";
        } else if (spill > 0) {
            Note(dir, where + ": " + what + " in its " + std::to_string(l.desc->Width) + " x " +
                          std::to_string(l.desc->Height) + " box");
        }
    }
}

// The relative luminance of a colour and the contrast ratio of two, as accessibility
// guidelines compute them: 1 for equal colours, 21 for black on white.
inline double Luminance(COLORREF c) {
    auto linear = [](int v) {
        double x = v / 255.0;
        return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(GetRValue(c)) + 0.7152 * linear(GetGValue(c)) + 0.0722 * linear(GetBValue(c));
}

inline double Contrast(COLORREF a, COLORREF b) {
    double la = Luminance(a), lb = Luminance(b);
    return la > lb ? (la + 0.05) / (lb + 0.05) : (lb + 0.05) / (la + 0.05);
}

inline bool IsLink(const TControlDesc& d) { return Prop(d, "Font.Color") == "clHotLight"; }

// The names of the form's link labels, as CheckLinks names them.
inline std::set<std::string> Links(const TFormDesc& desc) {
    std::set<std::string> names;
    for (const TControlDesc& d : desc.Controls)
        if (d.ClassName == "TLabel" && IsLink(d)) names.insert(NameOf(desc, d));
    return names;
}

inline std::string Rgb(COLORREF c) {
    return std::to_string(GetRValue(c)) + " " + std::to_string(GetGValue(c)) + " " + std::to_string(GetBValue(c));
}

// Checks the link labels the form shows now: each draws its caption in the system's
// hot-track colour, read from the screen (its ink: the pixels not in the button face), and
// that colour stands out from the face by a contrast ratio of at least 4.5. Adds the names
// of the links checked to seen.
inline void CheckLinks(HWND form, const TFormDesc& desc, const std::string& where, std::set<std::string>& seen) {
    COLORREF hot = GetSysColor(COLOR_HOTLIGHT), face = GetSysColor(COLOR_BTNFACE);
    // The pointer off the form: a link under it would show its tooltip over its neighbours.
    SetCursorPos(0, 0);
    wine_util::WaitFor([] { return !wine_util::TopWhere(0, [](HWND h) { return wine_util::ClassOf(h) == TOOLTIPS_CLASSA; }); }, 3000);
    for (const Label& l : ShownLabels(form, desc)) {
        if (!IsLink(*l.desc)) continue;
        seen.insert(NameOf(desc, *l.desc));
        std::string what = where + ": " + NameOf(desc, *l.desc) + " \"" + wine_util::Text(l.window) + "\"";
        RECT r;
        GetWindowRect(l.window, &r);
        int ink = 0, inHot = 0;
        for (COLORREF p : Grab(r)) {
            p &= 0xFFFFFF;
            if (p == InGrab(face)) continue;
            ++ink;
            if (p == InGrab(hot)) ++inHot;
        }
        // The underline alone runs the caption's width in the link colour; a smoothed edge
        // or a neighbour's text may add others.
        EXPECT_GT(ink, 0) << what << " draws no text";
        EXPECT_GE(inHot * 2, ink) << what << ": " << inHot << " of its " << ink << " text pixels in the hot-track colour "
                                   << Rgb(hot);
        EXPECT_GE(Contrast(hot, face), 4.5) << what << ": its hot-track colour " << Rgb(hot) << " on the button face "
                                           << Rgb(face) << " (contrast " << Contrast(hot, face) << ")";
    }
}

}  // namespace label_room
