// The form layer's pictures under Wine, in this process: a picture that replaces another
// frees the bitmap that the static control hands back. Wine counts no GDI objects per
// process (GetGuiResources is a stub there), so each bitmap the control has shown is asked
// after its replacement whether it still exists.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "vcl/controls.h"
#include "vcl/forms.h"

namespace {
class PictureForm : public TForm {
public:
    using TForm::TForm;
    std::string ClassName() const override { return "PictureForm"; }
};

HGDIOBJ Shown(TImage* img) {
    return reinterpret_cast<HGDIOBJ>(SendMessageA(static_cast<HWND>(img->Handle()), STM_GETIMAGE, IMAGE_BITMAP, 0));
}
}  // namespace

TEST(PictureRelease, TwoHundredEditionSwitchesKeepOnlyTheShownBitmaps) {
    PictureForm form(Application);
    form.ClientWidth = 320;
    form.ClientHeight = 200;
    form.BorderStyle = TBorderStyle::bsSingle;
    // The step pictures of the wizard: six images, all switched at once.
    std::vector<TImage*> images;
    for (int i = 0; i < 6; ++i) {
        auto* img = new TImage(&form);
        img->SetParent(&form);
        img->SetBounds(8 + i * 4, 8, 141, 193);
        img->SetPicture({"IMGWELCOME"});
        images.push_back(img);
    }
    form.Show();
    for (TImage* img : images) ASSERT_EQ(GetObjectType(Shown(img)), DWORD(OBJ_BITMAP)) << "no picture shown";

    int stillThere = 0;
    for (int n = 0; n < 200; ++n) {
        const char* next = n % 2 ? "IMGWELCOME" : "IMGGOLD";
        for (TImage* img : images) {
            HGDIOBJ before = Shown(img);
            img->SetPicture({next});
            HGDIOBJ now = Shown(img);
            ASSERT_EQ(GetObjectType(now), DWORD(OBJ_BITMAP)) << "switch " << n;
            ASSERT_NE(now, before);
            if (GetObjectType(before) != 0) ++stillThere;
        }
    }
    EXPECT_EQ(stillThere, 0) << "bitmaps replaced but not freed, of 1200";
    form.Hide();
}
