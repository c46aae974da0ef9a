#include "StartedProgram.h"

#include "AfxWin.h"
#include "CMDIChildWnd.h"

#include <QFile>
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
    QByteArray bytes;
    bytes.append(static_cast<char>(tickers.size() & 0xFF));
    bytes.append(static_cast<char>((tickers.size() >> 8) & 0xFF));
    for (const std::string& t : tickers) {
        bytes.append(static_cast<char>(t.size()));
        bytes.append(t.data(), static_cast<int>(t.size()));
    }
    const std::string path = Path(name);
    QFile file(QString::fromStdString(path));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}
