// The form layer's windows, on the real window system: the spin edit's up-down.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>

#include "vcl/forms.h"

namespace {

class TTestForm : public TForm {
public:
    using TForm::TForm;
    std::string ClassName() const override { return "TTestForm"; }
};

class SpinWindow : public ::testing::Test {
protected:
    void SetUp() override {
        form = new TTestForm(Application);
        form->SetBounds(0, 0, 200, 100);
        spin = new TSpinEdit(form);
        spin->SetParent(form);
        spin->SetBounds(8, 8, 60, 22);
        other = new TBitBtn(form);
        other->SetParent(form);
        other->SetBounds(8, 40, 75, 25);
    }
    void TearDown() override { Application->DestroyForms(); }

    HWND Edit() const { return static_cast<HWND>(spin->Handle()); }
    // The up-down window whose buddy the edit is.
    HWND Buddy() const {
        HWND found = nullptr;
        for (HWND h = GetWindow(GetParent(Edit()), GW_CHILD); h && !found; h = GetWindow(h, GW_HWNDNEXT)) {
            char cls[64] = {};
            GetClassNameA(h, cls, sizeof cls);
            if (lstrcmpiA(cls, UPDOWN_CLASSA) == 0 && reinterpret_cast<HWND>(SendMessageA(h, UDM_GETBUDDY, 0, 0)) == Edit())
                found = h;
        }
        return found;
    }
    // The arrow keys in the edit, which the up-down takes as its arrows.
    void Arrow(UINT key) {
        SendMessageA(Edit(), WM_KEYDOWN, key, 1);
        SendMessageA(Edit(), WM_KEYUP, key, 0xC0000001);
    }
    std::string Text() const {
        char buf[64] = {};
        GetWindowTextA(Edit(), buf, sizeof buf);
        return buf;
    }

    TForm* form = nullptr;
    TSpinEdit* spin = nullptr;
    TBitBtn* other = nullptr;
};

// The idle priority's spin edit: 1 to 100. Both arrows report at either bound, and the
// control's own range rule decides the value.
TEST_F(SpinWindow, TheUpDownHoldsTheControlsRangeAndEveryStepIsTheControls) {
    spin->SetRange(1, 100);
    spin->SetValue(100);
    form->Show();
    HWND ud = Buddy();
    ASSERT_TRUE(ud);
    int lo = 0, hi = 0;
    SendMessageA(ud, UDM_GETRANGE32, WPARAM(&lo), LPARAM(&hi));
    EXPECT_EQ(lo, 1);
    EXPECT_EQ(hi, 100);
    Arrow(VK_UP);
    EXPECT_EQ(Text(), "100");
    Arrow(VK_DOWN);
    Arrow(VK_DOWN);
    EXPECT_EQ(Text(), "98");
    spin->SetValue(1);
    Arrow(VK_DOWN);
    EXPECT_EQ(Text(), "1");
    Arrow(VK_UP);
    EXPECT_EQ(Text(), "2");
    // Typed past the maximum: the text stays until the focus leaves; a step comes back
    // into the range.
    SetWindowTextA(Edit(), "250");
    EXPECT_EQ(spin->Text(), "250");
    Arrow(VK_DOWN);
    EXPECT_EQ(Text(), "100");
    // A new range reaches the up-down.
    spin->SetRange(10, 20);
    SendMessageA(ud, UDM_GETRANGE32, WPARAM(&lo), LPARAM(&hi));
    EXPECT_EQ(lo, 10);
    EXPECT_EQ(hi, 20);
}

// MinValue equal to MaxValue: no bounds to the steps.
TEST_F(SpinWindow, WithoutARangeTheStepsHaveNoBounds) {
    spin->SetValue(-5);
    form->Show();
    ASSERT_TRUE(Buddy());
    Arrow(VK_DOWN);
    EXPECT_EQ(Text(), "-6");
    spin->SetValue(500);
    Arrow(VK_UP);
    EXPECT_EQ(Text(), "501");
}

}  // namespace
