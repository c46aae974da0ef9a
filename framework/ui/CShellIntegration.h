#pragma once
// The application's side of the desktop services: the single-instance
// channel (CInstanceChannel) with the handlers that open a later start's
// files in this one, the hand-off of this start's file to a running
// instance, and the document type's registration (CShellRegistration)
// from the first document template and CWinApp::m_shellNames.

#include <memory>

class CCommandLineInfo;
class CInstanceChannel;
class CWinApp;

class CShellIntegration {
public:
    explicit CShellIntegration(CWinApp& app);
    ~CShellIntegration();
    CShellIntegration(const CShellIntegration&) = delete;
    CShellIntegration& operator=(const CShellIntegration&) = delete;

    // Claims the program's channel: a later start's files open here (as
    // pages, the main window brought to the front), a start without one
    // makes a new page. When another instance holds the channel, this one
    // notes it (IsOtherInstanceRunning); without the service at all the
    // reason goes to stderr and every start runs on its own.
    void ClaimInstanceChannel();
    bool IsOtherInstanceRunning() const { return m_bOtherInstanceRunning; }
    // Hands the command line's file (or a new page) to the running
    // instance; true when it took the request.
    bool HandToRunningInstance(const CCommandLineInfo& rCmdInfo);

    // Registers the first template's file type with the desktop; a
    // failure goes to stderr and never stops start-up.
    void RegisterFileTypes();

private:
    void BringMainWindowToFront();

    CWinApp& m_app;
    std::unique_ptr<CInstanceChannel> m_pInstanceChannel;
    bool m_bOtherInstanceRunning = false;
};
