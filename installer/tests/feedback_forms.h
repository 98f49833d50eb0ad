/*
 * Resets the simulated machine, the window layer, the scripted HTTP client and the recorded
 * pauses, and gives the setup program the file version 1.0.6.92. It then creates the forms and
 * sends every log call into log. Logged filters that log by routine, and Statuses reads from it
 * the texts of the progress window. A test can set onLog, which sees each record after it is
 * stored, so it can sample state or throw. TearDown removes the sink before it clears the form
 * globals.
 */
#pragma once
// The five forms of the wizard program, created as its entry creates them, on a simulated
// machine, with every log call recorded: the fixture of the feedback module's host tests.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "http/host/http_host.h"
#include "os/host/sys_host.h"
#include "os/host/sys_start_host.h"
#include "untAbout.h"
#include "untFeedback.h"
#include "untLog.h"
#include "untMain.h"
#include "untProgress.h"
#include "vcl/host/streams_host.h"
#include "vcl/host/vcl_host.h"

class FeedbackModule : public ::testing::Test {
protected:
    void SetUp() override {
        os::host::Reset();
        os::host::ClearStarts();
        vclhost::Reset();
        http_host::Reset();
        vcl::host::ClearPauses();
        os::host::SetVersionBlock("C:\\SETUP\\VS1SETUP.EXE", {{"\\StringFileInfo\\040904E4\\FileVersion", "1.0.6.92"}});
        Application->Initialize();
        Application->CreateForm(frmMain);
        Application->CreateForm(frmAbout);
        Application->CreateForm(frmFeedback);
        Application->CreateForm(frmProgress);
        Application->CreateForm(frmLog);
        SetLogSink([this](const std::string& r, const std::string& d) {
            log.emplace_back(r, d);
            if (onLog) onLog(r, d);
        });
    }
    void TearDown() override {
        SetLogSink(nullptr);
        vcl::host::ClearPauses();
        http_host::Reset();
        vclhost::Reset();
        // The form globals are cleared so that no test starts with pointers left by the test
        // before it.
        frmMain = nullptr;
        frmAbout = nullptr;
        frmFeedback = nullptr;
        frmProgress = nullptr;
        frmLog = nullptr;
    }

    // The details logged by routine, oldest first.
    std::vector<std::string> Logged(const std::string& routine) const {
        std::vector<std::string> out;
        for (const auto& [r, d] : log)
            if (r == routine) out.push_back(d);
        return out;
    }
    std::vector<std::string> Statuses() const { return Logged("TfrmProgress.SetStatus"); }

    std::vector<std::pair<std::string, std::string>> log;
    std::function<void(const std::string& routine, const std::string& detail)> onLog;
};
