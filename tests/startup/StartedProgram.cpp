/*
 * Helpers for the started-program fixture, all rooted in one temporary folder. SetUp checks that
 * the folder exists before the base fixture runs. The profile and every page path are built inside
 * that folder. Restart carries the profile name over to a fresh application object. ActiveDoc
 * reads the page of the frame's active MDI child.
 */
#include "StartedProgram.h"

#include "AfxWin.h"
#include "CMDIChildWnd.h"
#include "PageFile.h"

#include <QString>

#include <memory>

void StartedProgram::SetUp()
{
    ASSERT_TRUE(dir.isValid());
    ProgramFixture::SetUp();
}

CString StartedProgram::ProfileName() const
{
    return AfxFromQString(dir.path() + "/tarvex.ini");
}

void StartedProgram::Restart()
{
    const CString profile = app->m_pszProfileName;
    Stop();
    app = std::make_unique<TestApp>();
    app->m_pszProfileName = profile;
    Start();
}

CTarvexDoc* StartedProgram::ActiveDoc() const
{
    CMDIChildWnd* pChild = Frame()->MDIGetActive();
    return pChild != nullptr ? dynamic_cast<CTarvexDoc*>(pChild->GetActiveDocument()) : nullptr;
}

std::string StartedProgram::Path(const std::string& name) const
{
    return (dir.path() + "/" + QString::fromStdString(name)).toStdString();
}

std::string StartedProgram::WritePage(const std::string& name, const Strings& tickers)
{
    std::string path = Path(name);
    EXPECT_TRUE(PageFile::Write(path, tickers));
    return path;
}
