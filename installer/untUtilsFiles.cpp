// File copy and payload extraction with progress.
#include "untUtilsFiles.h"

#include <memory>
#include <vector>

#include "os/sys.h"
#include "untLog.h"
#include "vcl/controls.h"
#include "vcl/dialogs.h"
#include "vcl/forms.h"
#include "vcl/streams.h"

namespace {

// Copy block size; a read shorter than this ends the copy loop.
constexpr int32_t kBlock = 65536;
// Each of ExtractRcData's three pauses lasts this long, 60 ms in all.
constexpr uint32_t kPauseMs = 20;

// Names only the source's file name, upper-cased, as in GAME.DAT.
void CopyError(const std::string& source) {
    MessageDlg("An error has occured while trying to copy " + UpperCase(ExtractFileName(source)),
               TMsgDlgType::mtError, mbOK);
}

void RepaintMainForm() {
    if (Application && Application->MainForm()) Application->MainForm()->Repaint();
}

}  // namespace

bool FileHasAttr(const std::string& Path, uint16_t Mask) {
    uint32_t attributes = os::GetFileAttributes(Path);
    // A failed query counts as no attributes, so a missing path fails every nonzero mask.
    if (attributes == os::kInvalidFileAttributes) attributes = 0;
    return (attributes & Mask) == Mask;
}

void FileCopy(const std::string& Source, const std::string& Dest, TProgressBar* FileBar,
              TProgressBar* TotalBar, TLabel* FileLabel) {
    FileBar->SetPosition(0);
    if (!os::FileExists(Source)) {
        CopyError(Source);
        return;
    }
    // An existing Dest is set to the archive attribute before it is written over.
    if (os::FileExists(Dest)) FileSetAttr(Dest, os::kAttrArchive);

    int32_t size = FindFileSize(Source);
    // A 300,000-byte source gives the bar a maximum of 292; under 1024 bytes the maximum stays and
    // the position starts at 1.
    if (size < 1024)
        FileBar->SetPosition(1);
    else
        FileBar->SetMax(size / 1024);

    std::string target = ExpandFileName(Dest);
    // When Dest is an existing folder, the source keeps its name inside it: Dest D:\GAME and
    // source E:\DATA.BIN give D:\GAME\DATA.BIN.
    if (FileHasAttr(target, os::kAttrDirectory)) {
        if (target.empty() || target.back() != '\\') target += '\\';
        target += ExtractFileName(Source);
    }
    FileLabel->SetCaption(ExtractFileName(Source));

    // Whatever keeps this file from being copied is reported: a source that cannot be opened,
    // a target that cannot be created (a read-only, hidden or system file of that name, a
    // locked file, a missing folder), a read or a write that fails midway. The run goes on.
    bool failed = false;
    {
        std::vector<unsigned char> buffer(kBlock);
        try {
            TFileStream from(Source, fmOpenRead | fmShareDenyWrite);
            TFileStream to(target, fmCreate);
            int32_t got;
            do {
                got = from.Read(buffer.data(), kBlock);
                if (got < 0 || (got > 0 && to.Write(buffer.data(), got) != got)) {
                    failed = true;
                    break;
                }
                Application->ProcessMessages();
                FileBar->StepIt();
            } while (got == kBlock);
        } catch (const EStreamError&) {
            failed = true;
        }
    }
    if (failed) CopyError(Source);

    // The total bar steps once per call, also after a failed copy.
    TotalBar->StepIt();
    WriteLog("FileCopy", Source + " -> " + Dest);
}

bool ExtractRcData(const std::string& FileName, const std::string& ResName, TProgressBar* FileBar,
                   TProgressBar* TotalBar, TLabel* FileLabel) {
    FileLabel->SetCaption(ExtractFileName(FileName));
    FileBar->SetPosition(0);
    RepaintMainForm();
    if (os::FileExists(FileName)) FileSetAttr(FileName, os::kAttrArchive);

    bool result = true;
    try {
        TResourceStream resource(ResName, kRcData);
        // With a bar maximum of 100 the stages show 25, 50 and 75 before the final 100.
        FileBar->SetPosition(FileBar->Max() / 4);
        RepaintMainForm();
        // The target is created only after the resource opened, so a missing resource leaves an
        // existing file's contents as they were.
        TFileStream file(FileName, fmCreate);
        SleepMs(kPauseMs);
        FileBar->SetPosition(FileBar->Max() / 2);
        RepaintMainForm();
        SleepMs(kPauseMs);
        file.CopyFrom(resource, 0);
        FileBar->SetPosition(FileBar->Max() / 4 + FileBar->Max() / 2);
        RepaintMainForm();
        SleepMs(kPauseMs);
    } catch (...) {
        result = false;
    }

    FileBar->SetPosition(FileBar->Max());
    TotalBar->StepIt();
    RepaintMainForm();
    WriteLog("ExtractRcData", ResName + " -> " + FileName);
    return result;
}
