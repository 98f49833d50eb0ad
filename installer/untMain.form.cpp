// Form description of the wizard window.
#include "untMain.form.h"

namespace {
const char* const kNextPrompt = "Please click on Next button when you are ready";

TControlDesc Sheet(const char* name, const char* onShow) {
    return {"TTabSheet", name, "pcMain", 4, 24, 481, 229,
            {{"Caption", name}, {"TabVisible", "false"}, {"OnShow", onShow}}};
}

TControlDesc Heading(const char* name, const char* sheet, const char* text) {
    return {"TLabel", name, sheet, 8, 8, 0, 13, {{"Caption", text}, {"Font.Style", "fsBold"}}};
}

TControlDesc Prompt(const char* name, const char* sheet, const char* text = kNextPrompt, int width = 271) {
    return {"TStaticText", name, sheet, 176, 204, width, 17, {{"Caption", text}, {"Font.Style", "fsBold"}}};
}

TControlDesc Radio(const char* name, const char* parent, int left, int top, int width, const char* text,
                   const char* onClick, const char* tabOrder, bool bold = true) {
    TControlDesc d{"TRadioButton", name, parent, left, top, width, 17,
                   {{"Caption", text}, {"TabOrder", tabOrder}, {"OnClick", onClick}}};
    if (bold) d.Props.push_back({"Font.Style", "fsBold"});
    else d.Props.push_back({"Font.Height", "-9"});
    return d;
}

TControlDesc Button(const char* name, int left, const char* text, const char* hint, const char* tabOrder,
                    const char* onClick) {
    TControlDesc d{"TBitBtn", name, "pnlDown", left, 8, 75, 25,
                   {{"Caption", text}, {"Hint", hint}, {"ShowHint", "true"}, {"Cursor", "crHandPoint"},
                   {"TabOrder", tabOrder}}};
    if (onClick) d.Props.push_back({"OnClick", onClick});
    return d;
}
}  // namespace

const TFormDesc& FrmMainDescription() {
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

            // Page 0
            Heading("lblWelcome", "tsWelcome", "Welcome"),
            {"TImage", "imgWelcome", "tsWelcome", 8, 32, 141, 193, {{"Picture", "IMGWELCOME"}}},
            {"TImage", "imgGold", "tsWelcome", 8, 32, 141, 193, {{"Picture", "IMGGOLD"}, {"Visible", "false"}}},
            Prompt("stxWelcome", "tsWelcome"),

            // Page 1
            Heading("lblStep0", "tsVersion", "Step 1: Select Vault Seeker Version"),
            {"TImage", "imgStep0", "tsVersion", 8, 32, 141, 193, {}},
            Radio("rbOriginal", "tsVersion", 160, 86, 313, "Vault Seeker Original", "ChooseVersionClick", "0"),
            Radio("rbGoldLevels", "tsVersion", 160, 138, 313, "Vault Seeker Gold (Lost Depths)", "ChooseVersionClick", "1"),
            Prompt("stxStep0", "tsVersion"),

            // Page 2
            Heading("lblStep1", "tsGlidos", "Step 2: Setting up Glidos or dgVoodoo"),
            {"TImage", "imgStep1", "tsGlidos", 8, 32, 141, 193, {}},
            Radio("rbGlidosYes", "tsGlidos", 160, 100, 313, "I am using Glidos", "SettingGlideClick", "0"),
            Radio("rbVoodooYes", "tsGlidos", 160, 133, 313, "I would like to use dgVoodoo (included in setup)", "SettingGlideClick", "3"),
            Radio("rbGlidosNo", "tsGlidos", 160, 166, 313, "No, I'm not using Glidos or dgVoodoo", "SettingGlideClick", "1"),
            Prompt("stxStep1", "tsGlidos"),

            // Page 3
            Heading("lblStep1a", "tsdgVoodoo", "Step 2a: Choose dgVoodoo version"),
            Radio("rbVoodoo131", "tsdgVoodoo", 160, 86, 313, "dgVoodoo version 1.31", "VoodooVersionClick", "0"),
            Radio("rbVoodoo140", "tsdgVoodoo", 160, 122, 313, "dgVoodoo version 1.40+", "VoodooVersionClick", "1"),
            {"TLabel", "lblIdlePrio", "tsdgVoodoo", 178, 171, 0, 13, {{"Caption", "Idle Priority:"}}},
            {"TSpinEdit", "spnedtIdlePrio", "tsdgVoodoo", 248, 168, 49, 22,
             {{"MinValue", "1"}, {"MaxValue", "100"}, {"Value", "50"}, {"TabOrder", "2"}}},
            {"TLabel", "Label6", "tsdgVoodoo", 338, 171, 0, 13, {{"Caption", "Sound:"}}},
            {"TComboBox", "cbxSB", "tsdgVoodoo", 376, 168, 89, 21,
             {{"Style", "csDropDownList"}, {"Items", "Stereo\nMono"}, {"ItemIndex", "0"}, {"TabOrder", "4"}}},
            Prompt("stxStep1a", "tsdgVoodoo"),

            // Page 4
            Heading("lblStep2", "tsVDM", "Step 3: Setting up VDM Sound"),
            Radio("rbVdmYes", "tsVDM", 160, 112, 313, "Yes, I want the installer to configure my sound card", "VDMClick", "0"),
            {"TPanel", "pnlIRQ", "tsVDM", 175, 129, 290, 40, {{"BevelOuter", "bvNone"}, {"Caption", ""}, {"TabOrder", "3"}}},
            Radio("rbVdmIrq7", "pnlIRQ", 0, 1, 289, "Use IRQ 7 (recommended, working on most computers)", "VDMClick", "0", false),
            Radio("rbVdmIrq5", "pnlIRQ", 0, 19, 289, "Use IRQ 5 (only if there is no sound with IRQ7)", "VDMClick", "1", false),
            Radio("rbVdmNo", "tsVDM", 160, 175, 313, "No, thanks. I will configure my sound card manually", "VDMClick", "1"),
            Prompt("stxStep2", "tsVDM"),

            // Page 5
            Heading("lblStep3", "tsInstall", "Step 4: Installing Vault Seeker CD files"),
            {"TLabel", "lblFileProgress", "tsInstall", 160, 116, 0, 13, {{"Caption", "File Progress:"}}},
            {"TLabel", "lblFile", "tsInstall", 224, 116, 239, 13, {{"Caption", ""}, {"AutoSize", "false"}, {"Alignment", "taRightJustify"}}},
            {"TProgressBar", "pgbarFile", "tsInstall", 160, 132, 305, 16,
             {{"Min", "0"}, {"Max", "10"}, {"Step", "64"}, {"Smooth", "true"}}},
            {"TLabel", "lblTotalProgress", "tsInstall", 160, 155, 0, 13, {{"Caption", "Total Progress:"}}},
            {"TProgressBar", "pgbarTotal", "tsInstall", 160, 171, 305, 16,
             {{"Min", "0"}, {"Max", "10"}, {"Step", "1"}, {"Smooth", "true"}}},
            Prompt("stxStep3", "tsInstall"),

            // Page 6
            Heading("lblFinish", "tsFinish", "Step 5: Finish Installation"),
            {"TCheckBox", "cbxPif", "tsFinish", 160, 128, 305, 17,
             {{"Caption", "I want that Installer create a PIF file for me."}, {"TabOrder", "1"}}},
            {"TCheckBox", "cbxStart", "tsFinish", 160, 152, 305, 17,
             {{"Caption", "I want that Installer create a game shortcut on desktop."}, {"TabOrder", "2"}}},
            {"TCheckBox", "cbxGlidos", "tsFinish", 160, 176, 305, 17,
             {{"Caption", "I want to start Glidos after Installer closes itself."}, {"TabOrder", "3"}}},
            Prompt("stxFinish", "tsFinish", "Please click on Finish button to close the Installer", 282),

            // Button bar
            {"TPanel", "pnlDown", "frmMain", 0, 233, 489, 41, {{"BevelOuter", "bvNone"}, {"Caption", ""}, {"TabOrder", "1"}}},
            Button("btnInfo", 8, "&Info", "click here for program information", "0", nullptr),
            Button("btnReadMe", 98, "&Read Me", "click here to open ReadMe file", "4", nullptr),
            Button("btnCancel", 208, "&Cancel", "click here to exit installer", "1", "CancelClick"),
            Button("btnBack", 304, "&Back", "click here for previous step", "2", "BackClick"),
            Button("btnNext", 400, "&Next", "click here for next step", "3", "NextClick"),
        },
    };
    return desc;
}
