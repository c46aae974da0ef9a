#pragma once
// The whole program in one test: a TestApp started with InitInstance
// (Internet handle, resources, main frame, the page "Tarvex1"), its own
// profile, message boxes, beeps and file dialogs captured, and torn down
// again after the test. Requests go to a port that refuses them until a
// test names another host, so each refresh of a page with symbols shows as
// one beep.

#include "CMainFrame.h"
#include "CString.h"
#include "CTarvexDoc.h"
#include "RefusingPort.h"
#include "TestApp.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class CDocTemplate;

using Strings = std::vector<std::string>;

class ProgramFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The profile the program reads and writes: a name in its profile
    // folder, or a path. Each test starts without one.
    virtual CString ProfileName() const = 0;

    // Runs InitInstance; profile values written before are read by it. The
    // refresh timer is stopped unless a test asks for the schedule, so that
    // no pass of its own disturbs what a server counts.
    void Start(bool bKeepSchedule = false);
    // Ends the program as a run ends (ExitInstance, window gone).
    void Stop();

    CMainFrame* Frame() const;
    CDocTemplate* Template() const;
    std::vector<CTarvexDoc*> Docs() const;
    // Sends a command to the main window as a menu item would.
    void Command(UINT nID);
    void Idle();

    void SetHost(const std::string& host);
    void WriteProfile(const char* section, const char* key, const std::string& value);
    std::string ReadProfile(const char* section, const char* key);

    static Strings Tickers(const CTarvexDoc* pDoc);
    static void SetTickers(CTarvexDoc* pDoc, const Strings& tickers);

    std::unique_ptr<TestApp> app;
    std::vector<std::string> messages;
    // The buttons pressed in the next message boxes, in order; IDOK after.
    std::vector<int> boxAnswers;
    std::vector<UINT> beeps;
    // A port nobody answers on: the host until a test sets its own.
    RefusingPort refusing;
};
