/*
 * SetUp installs hooks that collect message boxes and beeps into the fixture's vectors. It then
 * creates the TestApp with a fresh profile and points the host at the refusing port. Tests call
 * Start, drive the program through Command and Idle, and TearDown stops it and removes the hooks.
 */
#include "ProgramFixture.h"

#include "AfxWin.h"
#include "CDialog.h"
#include "CDocTemplate.h"

#include <cstdio>

void ProgramFixture::SetUp()
{
    // Each box takes the next queued answer, and IDOK once the queue is empty.
    AfxSetMessageBoxHook([this](const CString& text, UINT) {
        messages.push_back(text.str());
        if (boxAnswers.empty())
            return IDOK;
        const int answer = boxAnswers.front();
        boxAnswers.erase(boxAnswers.begin());
        return answer;
    });
    AfxSetMessageBeepHook([this](UINT uType) { beeps.push_back(uType); });
    app = std::make_unique<TestApp>();
    app->m_pszProfileName = ProfileName();
    // Deletes a profile left by an earlier test; if there is no file, the call just fails.
    std::remove(app->GetProfilePath());
    // Written after the removal, so InitInstance reads this host.
    SetHost("127.0.0.1:" + std::to_string(refusing.Port()));
}

void ProgramFixture::TearDown()
{
    CDialog::SetShowHook(nullptr);
    Stop();
    // Fails the test if an application object is still registered after Stop.
    EXPECT_EQ(AfxGetApp(), nullptr);
    AfxSetMessageBoxHook(nullptr);
    AfxSetMessageBeepHook(nullptr);
}

void ProgramFixture::Start(bool bKeepSchedule)
{
    ASSERT_TRUE(app->InitInstance());
    ASSERT_NE(Frame(), nullptr);
    if (!bKeepSchedule)
        Frame()->KillTimer(Frame()->m_nTimerId);
}

void ProgramFixture::Stop()
{
    // Stop can run twice, from a test and from TearDown; the second call does nothing.
    if (!app)
        return;
    app->ExitInstance();
    if (app->m_pMainWnd != nullptr)
        app->m_pMainWnd->DestroyWindow();
    app.reset();
}

CMainFrame* ProgramFixture::Frame() const
{
    return dynamic_cast<CMainFrame*>(app->m_pMainWnd);
}

CDocTemplate* ProgramFixture::Template() const
{
    POSITION pos = app->GetFirstDocTemplatePosition();
    return pos != nullptr ? app->GetNextDocTemplate(pos) : nullptr;
}

std::vector<CTarvexDoc*> ProgramFixture::Docs() const
{
    std::vector<CTarvexDoc*> docs;
    CDocTemplate* pTemplate = Template();
    // Without a template the list is empty.
    for (POSITION pos = pTemplate != nullptr ? pTemplate->GetFirstDocPosition() : nullptr; pos != nullptr;)
        docs.push_back(dynamic_cast<CTarvexDoc*>(pTemplate->GetNextDoc(pos)));
    return docs;
}

void ProgramFixture::Command(UINT nID)
{
    // A notification code of 0 makes the message look like a menu choice.
    Frame()->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(nID), 0), 0);
}

void ProgramFixture::Idle()
{
    app->OnIdle(0);
}

void ProgramFixture::SetHost(const std::string& host)
{
    WriteProfile("Server", "Host", host);
}

void ProgramFixture::WriteProfile(const char* section, const char* key, const std::string& value)
{
    ASSERT_TRUE(app->WriteProfileString(section, key, value.c_str()));
}

std::string ProgramFixture::ReadProfile(const char* section, const char* key)
{
    return app->GetProfileString(section, key, "<none>").str();
}

Strings ProgramFixture::Tickers(const CTarvexDoc* pDoc)
{
    Strings out;
    for (POSITION pos = pDoc->m_tickerList.GetHeadPosition(); pos != nullptr;)
        out.push_back(pDoc->m_tickerList.GetNext(pos).str());
    return out;
}

void ProgramFixture::SetTickers(CTarvexDoc* pDoc, const Strings& tickers)
{
    // Replaces the list rather than appending to it.
    pDoc->m_tickerList.RemoveAll();
    for (const std::string& t : tickers)
        pDoc->m_tickerList.AddTail(CString(t));
}
