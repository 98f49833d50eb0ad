// Form description of the wizard window.
#include "untMain.form.h"

#include "untMainLinks.h"

namespace {
// The default caption of Prompt. Every sheet's prompt uses it except the finish page's, which
// passes its own text and width.
const char* const kNextPrompt = "Please click on Next button when you are ready";

using Props = std::vector<TPropDesc>;

// Every page is placed at 4,24 inside pcMain with a size of 481×229 and the component name as its
// caption. TabVisible false hides the tabs, so pages change only through SetActivePageIndex from
// the wizard's buttons.
TControlDesc Sheet(const char* name, const char* onShow) {
    return {"TTabSheet", name, "pcMain", 4, 24, 481, 229,
            {{"Caption", name}, {"TabVisible", "false"}, {"OnShow", onShow}}};
}

// A bold caption at the sheet's top-left corner, 8,8, with width 0 and height 13.
TControlDesc Heading(const char* name, const char* sheet, const char* text) {
    return {"TLabel", name, sheet, 8, 8, 0, 13, {{"Caption", text}, {"Font.Style", "fsBold"}}};
}

// The left column of each page: 141×193 at 8,32. Props defaults to empty, so imgStep0 to imgStep4
// and imgStea2a get no picture from the description. Only imgWelcome and imgGold name a picture
// resource, and imgGold also starts hidden.
TControlDesc Picture(const char* name, const char* sheet, Props props = {}) {
    return {"TImage", name, sheet, 8, 32, 141, 193, std::move(props)};
}

// A separator: the top line of a bevel across the right column.
TControlDesc Line(const char* name, const char* sheet, int top) {
    // Left 160 is the start of the right column, and the width of 305 makes the line end at 465.
    // Each page has lines at 32 and 197 and a bottom line at 221 or 223.
    return {"TBevel", name, sheet, 160, top, 305, 2, {{"Shape", "bsTopLine"}}};
}

// The bold static text at 176,204 lies between the lines at 197 and 221 or 223. A null tabOrder,
// as on the welcome page, adds no TabOrder property. Otherwise the property follows the caption
// and font style.
TControlDesc Prompt(const char* name, const char* sheet, const char* tabOrder, const char* text = kNextPrompt,
                    int width = 271) {
    TControlDesc d{"TStaticText", name, sheet, 176, 204, width, 17, {{"Caption", text}, {"Font.Style", "fsBold"}}};
    if (tabOrder) d.Props.push_back({"TabOrder", tabOrder});
    return d;
}

// Label styles: the form's font, bold, small (7 pt); wrapped labels keep their box.
enum class Style { Plain, Bold, BoldUnderline, Small };

// Builds a label whose caption is the only property always present. Style adds at most one more
// property, and Plain adds none.
TControlDesc Text(const char* name, const char* parent, int left, int top, int width, int height, Style style,
                  const std::string& text) {
    TControlDesc d{"TLabel", name, parent, left, top, width, height, {{"Caption", text}}};
    // A nonzero width turns on WordWrap and turns off AutoSize, so the text wraps inside the given
    // box. For example, lblWelcome1 wraps within 313×53. With width 0, as for lblIdlePrio, neither
    // property is set.
    if (width) d.Props.insert(d.Props.end(), {{"WordWrap", "true"}, {"AutoSize", "false"}});
    if (style == Style::Bold) d.Props.push_back({"Font.Style", "fsBold"});
    if (style == Style::BoldUnderline) d.Props.push_back({"Font.Style", "fsBold,fsUnderline"});
    if (style == Style::Small) d.Props.push_back({"Font.Height", "-9"});
    return d;
}

// A link: bold, underlined, in the hot-light colour, with the hand cursor and its address
// as the tooltip.
TControlDesc Link(const char* name, const char* sheet, int left, int top, int width, int height,
                  const std::string& text, const std::string& address, const char* onClick, bool small = false) {
    // The address becomes the Hint, so it appears as the tooltip. The onClick name is bound by
    // TfrmMain. Unlike Text, Link never sets WordWrap or AutoSize, even with a width.
    TControlDesc d{"TLabel", name, sheet, left, top, width, height,
                   {{"Caption", text}, {"Hint", address}, {"ShowHint", "true"}, {"Cursor", "crHandPoint"},
                    {"Font.Style", "fsBold,fsUnderline"}, {"Font.Color", "clHotLight"}, {"OnClick", onClick}}};
    // Only lblAudioTracks passes small. It then uses the same -9 font height as the Small text
    // label around it, lblOriginal.
    if (small) d.Props.push_back({"Font.Height", "-9"});
    return d;
}

// Radio buttons are always 17 pixels high. The bold default adds fsBold. Otherwise Font.Height -9
// is used, which only the two IRQ radios ask for. Tag "1" is given only to rbOriginal and
// rbGoldLevels.
TControlDesc Radio(const char* name, const char* parent, int left, int top, int width, const char* text,
                   const char* onClick, const char* tabOrder, bool bold = true, const char* tag = nullptr,
                   bool enabled = true) {
    TControlDesc d{"TRadioButton", name, parent, left, top, width, 17,
                   {{"Caption", text}, {"TabOrder", tabOrder}, {"OnClick", onClick}}};
    if (bold) d.Props.push_back({"Font.Style", "fsBold"});
    else d.Props.push_back({"Font.Height", "-9"});
    if (tag) d.Props.push_back({"Tag", tag});
    // rbVdmIrq7 and rbVdmIrq5 are the only radios that pass enabled false. They start disabled,
    // and neither starts checked in the description.
    if (!enabled) d.Props.push_back({"Enabled", "false"});
    return d;
}

// Every post-install check box sits on tsFinish at left 160, 305 wide. Only the top, caption and
// tab order vary, and the tops of 128, 152 and 176 are 24 pixels apart.
TControlDesc Check(const char* name, int top, const char* text, const char* tabOrder) {
    return {"TCheckBox", name, "tsFinish", 160, top, 305, 17, {{"Caption", text}, {"TabOrder", tabOrder}}};
}

// Every wizard button sits on pnlDown at top 8, 75×25, with two glyphs. The lefts are 8, 98, 208,
// 304 and 400. The tab orders are Info 0, Cancel 1, Back 2, Next 3 and Read Me 4, so tabbing does
// not follow left-to-right order.
TControlDesc Button(const char* name, int left, const char* text, const char* hint, const char* tabOrder,
                    const char* glyph, const char* onClick) {
    return {"TBitBtn", name, "pnlDown", left, 8, 75, 25,
            {{"Caption", text}, {"Hint", hint}, {"ShowHint", "true"}, {"Cursor", "crHandPoint"},
             {"TabOrder", tabOrder}, {"Glyph", glyph}, {"NumGlyphs", "2"}, {"OnClick", onClick}}};
}

// A container with no outer bevel and an empty caption. Controls listed with a panel's name as
// parent use coordinates relative to it. For example, rbVdmIrq7 at 0,1 and rbVdmIrq5 at 0,19 lie
// inside pnlIRQ's 40-pixel height.
TControlDesc Panel(const char* name, const char* parent, int left, int top, int width, int height,
                   const char* tabOrder) {
    return {"TPanel", name, parent, left, top, width, height,
            {{"BevelOuter", "bvNone"}, {"Caption", ""}, {"TabOrder", tabOrder}}};
}

// Returns n spaces; n must not be negative, since it is converted to size_t. Blanks(11) and
// Blanks(20) leave gaps in the lblWelcome3 and lblOriginal captions. The link labels lblZandor at
// 410,176 and lblAudioTracks at 321,114 are placed inside those labels' boxes.
std::string Blanks(int n) { return std::string(size_t(n), ' '); }
}  // namespace

// Built once and kept in a function-local static, so every call returns the same description. The
// controls are listed parent before child: pcMain, then its seven sheets in the order the page
// comments number them, then each page's contents, then the button bar.
const TFormDesc& FrmMainDescription() {
    // The form is 491×302 with a client area of 485×276, and BorderIcons is empty. pcMain at
    // -2,-22 puts its upper 22 pixels above the client area, and its bottom is at -22 + 257 = 235.
    // pnlDown starts at 233 and ends at 274, inside the client height of 276. The initial values
    // of spnedtIdlePrio (50, range 1 to 100) and cbxSB (ItemIndex 0) match the defaults set by
    // FormCreate. cbxSB's Items are one newline-separated string, "Stereo" first.
    static const TFormDesc desc{
        "frmMain", 0, 0, 491, 302,
        {
            {"Caption", "Vault Seeker Deluxe Setup"},
            {"ClientWidth", "485"},
            {"ClientHeight", "276"},
            {"BorderStyle", "bsDialog"},
            {"BorderIcons", ""},
            {"Position", "poScreenCenter"},
            {"Color", "clBtnFace"},
            {"Font.Name", "Tahoma"},
            {"Font.Height", "-11"},
            {"KeyPreview", "true"},
            {"OnCreate", "FormCreate"},
            {"OnShow", "FormShow"},
            {"OnKeyPress", "FormKeyPress"},
            {"OnCloseQuery", "FormCloseQuery"},
        },
        {
            {"TPageControl", "pcMain", "frmMain", -2, -22, 489, 257, {{"TabOrder", "0"}, {"ActivePage", "tsVersion"}}},
            Sheet("tsWelcome", "WelcomeShow"),
            Sheet("tsVersion", "VersionShow"),
            Sheet("tsGlidos", "GlidosShow"),
            Sheet("tsdgVoodoo", "dgVoodooShow"),
            Sheet("tsVDM", "VDMShow"),
            Sheet("tsInstall", "InstallShow"),
            Sheet("tsFinish", "FinishShow"),

            // Page 0: welcome
            Heading("lblWelcome", "tsWelcome", "Welcome"),
            Picture("imgWelcome", "tsWelcome", {{"Picture", "IMGWELCOME"}}),
            Picture("imgGold", "tsWelcome", {{"Picture", "IMGGOLD"}, {"Visible", "false"}}),
            Line("bvlWelcomeUp", "tsWelcome", 32),
            Text("lblWelcome1", "tsWelcome", 160, 38, 313, 53, Style::Plain,
                 "Hi and welcome to Vault Seeker Deluxe Setup. This program will help you to install Vault Seeker 1 "
                 "and Vault Seeker Gold on your computer. Installer may also configure the game to work with Glidos, "
                 "dgVoodoo and VDMSound."),
            Line("bvlWelcomeUpper", "tsWelcome", 96),
            Text("lblWelcome2", "tsWelcome", 160, 102, 313, 43, Style::Plain,
                 "You will need the original Vault Seeker 1 CD. Installer will copy files from the CD to "
                 "C:\\VALTSEEK directory. If you are using Glidos or VDMSound, you need to download them separately."),
            Line("bvlWelcomeMiddle", "tsWelcome", 145),
            Text("lblWelcome3", "tsWelcome", 160, 150, 313, 41, Style::Plain,
                 " You may contact the author by sending the text message using the feedback module. Just click" +
                     Blanks(11) + "."),
            Link("lblZandor", "tsWelcome", 410, 176, 28, 13, "HERE", "click here to send text message to the author",
                 "ZandorClick"),
            Line("bvlWelcomeDown", "tsWelcome", 197),
            Prompt("stxWelcome", "tsWelcome", nullptr),
            Line("bvlWelcomeBottom", "tsWelcome", 223),

            // Page 1: edition
            Heading("lblStep0", "tsVersion", "Step 1: Select Vault Seeker Version"),
            Picture("imgStep0", "tsVersion"),
            Line("bvlStep0Up", "tsVersion", 32),
            Text("lblStep0Up", "tsVersion", 160, 38, 305, 43, Style::Plain,
                 "In this step, you need to choose which version you would like to install: Vault Seeker Original or "
                 "Vault Seeker Gold (LD). For both versions you will need the Vault Seeker Original CD."),
            Line("bvlStep0Middle", "tsVersion", 80),
            Radio("rbOriginal", "tsVersion", 160, 86, 313, "Vault Seeker Original", "ChooseVersionClick", "0", true, "1"),
            Text("lblOriginal", "tsVersion", 179, 103, 299, 34, Style::Small,
                 "For this version you need to supply the VS1 CD. For some 'Thriftline' versions missing the audio "
                 "tracks" + Blanks(20) + "to learn how to include them. The link opens in new window."),
            Link("lblAudioTracks", "tsVersion", 321, 114, 48, 11, "click here", kLinkAudioTracks, "LinkClick", true),
            Radio("rbGoldLevels", "tsVersion", 160, 138, 313, "Vault Seeker Gold (Lost Depths)", "ChooseVersionClick", "1", true, "1"),
            Text("lblGoldLevels", "tsVersion", 178, 155, 295, 38, Style::Small,
                 "Installer uses free VSLD pack which works with VS1 CD. All the files are included in installer. "
                 "However, some files should be copied from VS1 CD. To play the game you must have VS1 CD in your CD "
                 "drive."),
            Line("bvlStep0Down", "tsVersion", 197),
            Prompt("stxStep0", "tsVersion", "2"),
            Line("bvlStep0Bottom", "tsVersion", 221),

            // Page 2: Glidos, dgVoodoo or neither
            Heading("lblStep1", "tsGlidos", "Step 2: Setting up Glidos or dgVoodoo"),
            Picture("imgStep1", "tsGlidos"),
            Line("bvlStep1Up", "tsGlidos", 32),
            Text("lblStep1Up", "tsGlidos", 160, 38, 305, 58, Style::Plain,
                 "If you are running Glidos or dgVoodoo, you will need the Glide version of VALT.EXE file. Installer "
                 "may copy this version instead of original VALT.EXE file. If you are going to play the game with "
                 "Glidos, download it here:"),
            Link("lblGlidosLink", "tsGlidos", 336, 78, 124, 13, kLinkGlidosSite, kLinkGlidosDownload, "LinkClick"),
            Line("bvlStep1Middle", "tsGlidos", 96),
            Radio("rbGlidosYes", "tsGlidos", 160, 100, 313, "I am using Glidos", "SettingGlideClick", "0"),
            Text("lblGlidos", "tsGlidos", 179, 117, 0, 11, Style::Small,
                 "Installer will copy Glide version of VALT.EXE that works with Glidos."),
            Radio("rbVoodooYes", "tsGlidos", 160, 133, 313, "I would like to use dgVoodoo (included in setup)",
                  "SettingGlideClick", "3"),
            Text("lblVoodoo", "tsGlidos", 178, 149, 0, 11, Style::Small,
                 "Recommended option. A Glide VALT.EXE version will be copied."),
            Radio("rbGlidosNo", "tsGlidos", 160, 166, 313, "No, I'm not using Glidos or dgVoodoo", "SettingGlideClick", "1"),
            Text("lblNoGlidos", "tsGlidos", 177, 183, 0, 11, Style::Small,
                 "Installer will copy the original version of VALT.EXE file from the CD."),
            Line("bvlStep1Down", "tsGlidos", 197),
            Prompt("stxStep1", "tsGlidos", "2"),
            Line("bvlStep1Bottom", "tsGlidos", 223),

            // Page 3: dgVoodoo build, idle priority, sound
            Heading("lblStep1a", "tsdgVoodoo", "Step 2a: Choose dgVoodoo version"),
            Picture("imgStea2a", "tsdgVoodoo"),
            Line("bvlStep1aUp", "tsdgVoodoo", 32),
            Text("lblStep1aUp", "tsdgVoodoo", 160, 38, 321, 43, Style::Plain,
                 "In this step, you need to choose which dgVoodoo version you would like to install. You may also "
                 "fine-tune audio synchronization by setting the Idle Priority value and choosing stereo or mono."),
            Line("bvlStep1aUpper", "tsdgVoodoo", 80),
            Radio("rbVoodoo131", "tsdgVoodoo", 160, 86, 313, "dgVoodoo version 1.31", "VoodooVersionClick", "0"),
            Text("lblVoodoo131", "tsdgVoodoo", 176, 103, 287, 18, Style::Small,
                 "Different colorkeying methods, may enable or emulate W-buffering."),
            Radio("rbVoodoo140", "tsdgVoodoo", 160, 122, 313, "dgVoodoo version 1.40+", "VoodooVersionClick", "1"),
            Text("lblVoodo140", "tsdgVoodoo", 176, 139, 295, 22, Style::Small,
                 "Timer boosting, may force W-buffering, auto colorkeying method."),
            Line("bvlStep1aMiddle", "tsdgVoodoo", 157),
            Text("lblIdlePrio", "tsdgVoodoo", 178, 171, 0, 13, Style::Plain, "Idle Priority:"),
            {"TSpinEdit", "spnedtIdlePrio", "tsdgVoodoo", 248, 168, 49, 22,
             {{"MinValue", "1"}, {"MaxValue", "100"}, {"Value", "50"}, {"TabOrder", "2"}}},
            Text("Label6", "tsdgVoodoo", 338, 171, 0, 13, Style::Plain, "Sound:"),
            {"TComboBox", "cbxSB", "tsdgVoodoo", 376, 168, 89, 21,
             {{"Style", "csDropDownList"}, {"Items", "Stereo\nMono"}, {"ItemIndex", "0"}, {"TabOrder", "4"}}},
            Line("bvlStep1aDown", "tsdgVoodoo", 197),
            Prompt("stxStep1a", "tsdgVoodoo", "3"),
            Line("Bevel4", "tsdgVoodoo", 221),

            // Page 4: VDMSound
            Heading("lblStep2", "tsVDM", "Step 3: Setting up VDM Sound"),
            Picture("imgStep2", "tsVDM"),
            Line("bvlStep2Up", "tsVDM", 32),
            Text("lblStep2Up", "tsVDM", 160, 38, 302, 39, Style::Plain,
                 "If you are running Windows 2000/XP, you will need VDMSound that support sound in DOS environment. "
                 "It's totally free and may be downloaded by following the link:"),
            Link("lblVDMLink", "tsVDM", 365, 64, 90, 13, "VDMSound 2.1.0", kLinkVDMSound, "LinkClick"),
            Line("bvlStep2Middle", "tsVDM", 83),
            Text("lblStep2Middle", "tsVDM", 160, 90, 0, 13, Style::BoldUnderline,
                 "Do you want that installer configure VDMSound now?"),
            Radio("rbVdmYes", "tsVDM", 160, 112, 313, "Yes, I want the installer to configure my sound card", "VDMClick", "0"),
            Panel("pnlIRQ", "tsVDM", 175, 129, 290, 40, "3"),
            Radio("rbVdmIrq7", "pnlIRQ", 0, 1, 289, "Use IRQ 7 (recommended, working on most computers)", "VDMClick", "0", false, nullptr, false),
            Radio("rbVdmIrq5", "pnlIRQ", 0, 19, 289, "Use IRQ 5 (only if there is no sound with IRQ7)", "VDMClick", "1", false, nullptr, false),
            Panel("pnlNoVDMDetected", "tsVDM", 176, 128, 297, 49, "4"),
            Text("lblVdmWarning", "pnlNoVDMDetected", 0, 2, 297, 45, Style::Small, ""),
            Radio("rbVdmNo", "tsVDM", 160, 175, 313, "No, thanks. I will configure my sound card manually", "VDMClick", "1"),
            Line("bvlStep2Down", "tsVDM", 197),
            Prompt("stxStep2", "tsVDM", "2"),
            Line("bvlStep2Bottom", "tsVDM", 223),

            // Page 5: install
            Heading("lblStep3", "tsInstall", "Step 4: Installing Vault Seeker CD files"),
            Picture("imgStep3", "tsInstall"),
            Line("bvlStep3Up", "tsInstall", 32),
            {"TMemo", "memoInstall", "tsInstall", 157, 37, 310, 69,
             {{"Lines",
               "In this step, installer will copy needed files from the CD to \n"
               "C:\\VALTSEEK directory. It will also configure it for Glidos and \n"
               "VDMSound if needed. Please insert Vault Seeker 1 CD in the \n"
               "CD-ROM drive and quit AUTORUN. Then click Next. If you have \n"
               "more than one CD-ROM drives, use the one with lower letter."},
              {"ReadOnly", "true"}, {"WordWrap", "false"}, {"BorderStyle", "bsNone"}, {"Color", "clBtnFace"},
              {"TabOrder", "3"}}},
            Line("bvlStep3Middle", "tsInstall", 109),
            Text("lblFileProgress", "tsInstall", 160, 116, 0, 13, Style::Plain, "File Progress:"),
            {"TLabel", "lblFile", "tsInstall", 224, 116, 239, 13, {{"Caption", ""}, {"AutoSize", "false"}, {"Alignment", "taRightJustify"}}},
            {"TProgressBar", "pgbarFile", "tsInstall", 160, 132, 305, 16,
             {{"Min", "0"}, {"Max", "10"}, {"Step", "64"}, {"Smooth", "true"}}},
            Text("lblTotalProgress", "tsInstall", 160, 155, 0, 13, Style::Plain, "Total Progress:"),
            {"TProgressBar", "pgbarTotal", "tsInstall", 160, 171, 305, 16,
             {{"Min", "0"}, {"Max", "10"}, {"Step", "1"}, {"Smooth", "true"}}},
            Line("bvlStep3Down", "tsInstall", 197),
            Prompt("stxStep3", "tsInstall", "0"),
            Line("bvlStep3Bottom", "tsInstall", 223),

            // Page 6: finish
            Heading("lblFinish", "tsFinish", "Step 5: Finish Installation"),
            Picture("imgStep4", "tsFinish"),
            Line("bvlFinishUp", "tsFinish", 32),
            Text("lblFinishUp", "tsFinish", 160, 38, 305, 54, Style::Plain,
                 "Installation finished! Congratulations, you are now ready to play the game. If you are running "
                 "Glidos, you will need to start the game within Glidos. If you are not using Glidos, installer may "
                 "create a desktop shortcut that enables full-screen mode."),
            Line("bvlStep4Middle", "tsFinish", 96),
            Text("lblFinishQuestion", "tsFinish", 160, 103, 0, 13, Style::BoldUnderline,
                 "Please select  one or more post-install options below:"),
            Check("cbxPif", 128, "I want that Installer create a PIF file for me.", "1"),
            Check("cbxStart", 152, "I want that Installer create a game shortcut on desktop.", "2"),
            Check("cbxGlidos", 176, "I want to start Glidos after Installer closes itself.", "3"),
            Line("bvlFinishDown", "tsFinish", 197),
            Prompt("stxFinish", "tsFinish", "0", "Please click on Finish button to close the Installer", 282),
            Line("bvlFinishBottom", "tsFinish", 223),

            // Button bar
            Panel("pnlDown", "frmMain", 0, 233, 489, 41, "1"),
            Button("btnInfo", 8, "&Info", "click here for program information", "0", "GLYPHINFO", "InfoClick"),
            Button("btnReadMe", 98, "&Read Me", "click here to open ReadMe file", "4", "GLYPHREADME", "ReadMeClick"),
            Button("btnCancel", 208, "&Cancel", "click here to exit installer", "1", "GLYPHCANCEL", "CancelClick"),
            Button("btnBack", 304, "&Back", "click here for previous step", "2", "GLYPHBACK", "BackClick"),
            Button("btnNext", 400, "&Next", "click here for next step", "3", "GLYPHNEXT", "NextClick"),
        },
    };
    // pnlNoVDMDetected at 176,128 (297×49) overlaps pnlIRQ at 175,129 (290×40) on the VDM page.
    // The lblVdmWarning inside it starts with an empty caption.
    return desc;
}
