// The installation record C:\VALTSEEK\VSDS.DAT: one section per edition, every value written
// through its own INI-file object; and the idle priority of a VDMSound launch profile.
#include <string>

#include "os/sys.h"
#include "untLog.h"
#include "untMain.h"
#include "untUtils.h"
#include "vcl/inifiles.h"

namespace {

const std::string kRecordFile = InInstallDir("VSDS.DAT");
const char kNotConfigured[] = "Not configured";

// The keys a reset writes, in their order in the section.
const char* const kResetKeys[] = {
    "VSDSVersion", "OpticalDevice", "UseGlidos", "GlidosFolder", "UseDgVoodoo",
    "DgVoodooVersion", "DgVoodooVDDMode", "UseVDMSound", "VDMSoundVersion", "VDMSoundFolder",
    "VDMSoundType", "VDMSoundIRQ", "SetAffinity", "DesktopShortcut", "PifShortcut",
};

std::string RecordSection(bool goldLevels) { return goldLevels ? "VSLD" : "VS1"; }

}  // namespace

void TfrmMain::WriteSettings(const std::string& key, const std::string& value) {
    WriteLog("TfrmMain.WriteSettings", key + " -> " + value);
    TIniFile ini(kRecordFile);
    ini.WriteString(RecordSection(FGoldLevels), key, value.empty() ? kNotConfigured : value);
}

void TfrmMain::WriteSettingsInt(const std::string& key, int32_t value) {
    WriteSettings(key, std::to_string(value));
}

void TfrmMain::WriteSettingsBool(const std::string& key, bool value) {
    WriteSettings(key, value ? "True" : "False");
}

void TfrmMain::EraseSection() {
    TIniFile ini(kRecordFile);
    std::string section = RecordSection(FGoldLevels);
    ini.EraseSection(section);
    WriteLog("TfrmMain.EraseSection", section);
}

void TfrmMain::ResetSettings() {
    for (const char* key : kResetKeys) WriteSettings(key, kNotConfigured);
}

void TfrmMain::UpdateIdlePrio(const std::string& fileName) {
    WriteLog("TfrmMain.UpdateIdlePrio", fileName);
    // A profile that is not there stays so: the scheduling section alone would be a file the
    // launcher cannot use.
    if (!os::FileExists(fileName)) return;
    {
        TIniFile profile(fileName);
        profile.WriteInteger("winnt.scheduling", "idlePrio", FIdlePrio);
    }
    WriteSettingsInt("IdlePriority", FIdlePrio);
}
