/*
 * Connects the application to the single-instance channel and to the desktop's file-type
 * registration. ClaimInstanceChannel makes this instance the receiver of later starts' requests,
 * with handlers that open files or a new page. HandToRunningInstance is the sending side.
 * RegisterFileTypes builds a CShellRegistration::Info from the first document template and
 * m_app.m_shellNames. All work goes through m_app, and the handlers capture this.
 */
#include "CShellIntegration.h"

#include "AfxRes.h"
#include "CCommandLineInfo.h"
#include "CDocTemplate.h"
#include "CInstanceChannel.h"
#include "CShellRegistration.h"
#include "CWinApp.h"
#include "CWnd.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>

CShellIntegration::CShellIntegration(CWinApp& app) : m_app(app) {}

CShellIntegration::~CShellIntegration() = default;

void CShellIntegration::ClaimInstanceChannel()
{
    CInstanceChannel::ClaimStatus status = CInstanceChannel::ClaimStatus::Unavailable;
    QString error;
    m_pInstanceChannel = CInstanceChannel::Claim(CInstanceChannel::ChannelName(AfxToQString(m_app.m_pszAppName)),
                                                 &status, &error);
    // Only OtherRunning sets the flag. A failed claim for any other reason prints to stderr,
    // leaves the flag false and sets no handlers.
    m_bOtherInstanceRunning = status == CInstanceChannel::ClaimStatus::OtherRunning;
    if (!m_pInstanceChannel) {
        if (!m_bOtherInstanceRunning)
            std::fprintf(stderr, "%s: no single-instance service: %s\n", m_app.m_pszAppName.GetString(),
                         error.toLocal8Bit().constData());
        return;
    }
    m_pInstanceChannel->SetOpenRequestHandler([this](const QStringList& paths) {
        // Each path is opened in turn, then the window comes forward once.
        for (const QString& path : paths)
            m_app.OpenDocumentFile(path.toUtf8().constData());
        BringMainWindowToFront();
    });
    // A start without arguments has the effect here that it would have
    // had on its own: a new empty page.
    m_pInstanceChannel->SetNewPageRequestHandler([this] {
        AfxRunGuarded([this] {
            // The command goes through the normal routing first; OnFileNew is the fallback when
            // nothing takes ID_FILE_NEW.
            if (!m_app.RouteCommand(ID_FILE_NEW, CN_COMMAND, nullptr))
                m_app.OnFileNew();
        });
        BringMainWindowToFront();
    });
}

void CShellIntegration::BringMainWindowToFront()
{
    if (m_app.m_pMainWnd != nullptr) {
        if (QWidget* pWidget = m_app.m_pMainWnd->GetWidget()) {
            // A minimized window is restored first, so the calls below act on a normal window.
            if (pWidget->isMinimized())
                pWidget->showNormal();
            pWidget->show();
            pWidget->raise();
            pWidget->activateWindow();
        }
    }
}

bool CShellIntegration::HandToRunningInstance(const CCommandLineInfo& rCmdInfo)
{
    const QString channel = CInstanceChannel::ChannelName(AfxToQString(m_app.m_pszAppName));
    // A start of type FileNew asks only for a new page, with the same 3000 passed to SendToPrimary
    // below.
    if (rCmdInfo.m_nShellCommand == CCommandLineInfo::FileNew)
        return CInstanceChannel::RequestNewPage(channel, 3000);
    QStringList paths;
    if (rCmdInfo.m_nShellCommand == CCommandLineInfo::FileOpen)
        paths << QFileInfo(AfxToQString(rCmdInfo.m_strFileName)).absoluteFilePath();
    int nAccepted = 0;
    // False means the running instance did not take the request, and nothing here was opened.
    if (!CInstanceChannel::SendToPrimary(channel, paths, 3000, &nAccepted))
        return false;
    // The running instance takes only files that exist; for any other the
    // user hears why from this start, as a start of its own would say.
    if (nAccepted < paths.size())
        m_app.OpenDocumentFile(rCmdInfo.m_strFileName);
    return true;
}

// Does nothing without a template, a MIME type in m_shellNames, a type id or an extension; only
// the first template registers. The extension is lower-cased, matching the lower-case glob written
// for it.
void CShellIntegration::RegisterFileTypes()
{
    POSITION pos = m_app.GetFirstDocTemplatePosition();
    if (pos == nullptr || m_app.m_shellNames.mimeType.IsEmpty())
        return;
    CDocTemplate* pTemplate = m_app.GetNextDocTemplate(pos);
    CString typeId, typeName, extension;
    pTemplate->GetDocString(typeId, CDocTemplate::regFileTypeId);
    pTemplate->GetDocString(typeName, CDocTemplate::regFileTypeName);
    pTemplate->GetDocString(extension, CDocTemplate::filterExt);
    if (typeId.IsEmpty() || extension.IsEmpty())
        return;

    const CWinApp::ShellNames& names = m_app.m_shellNames;
    CShellRegistration::Info info;
    info.typeId = AfxToQString(typeId);
    info.typeName = AfxToQString(typeName);
    info.extension = AfxToQString(extension).toLower();
    info.mimeType = AfxToQString(names.mimeType);
    info.desktopId = AfxToQString(names.desktopId);
    info.programName = AfxToQString(m_app.m_pszAppName);
    info.executable = QCoreApplication::applicationFilePath();
    info.iconName = AfxToQString(names.iconName);
    info.typeIconName = AfxToQString(names.typeIconName);
    info.comment = AfxToQString(names.comment);
    QString error;
    if (!CShellRegistration::Register(info, &error))
        std::fprintf(stderr, "%s: file type not registered: %s\n", m_app.m_pszAppName.GetString(),
                     error.toLocal8Bit().constData());
}
