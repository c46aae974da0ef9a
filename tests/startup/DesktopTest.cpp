// The program on the desktop: files dropped on the main window, the
// manual behind Help, and the About box.
#include "StartedProgram.h"

#include "FakeOpener.h"

#include "CDialog.h"
#include "CInstanceChannel.h"
#include "Resource.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <atomic>
#include <functional>
#include <thread>

namespace {

class Desktop : public StartedProgram {
protected:
    void SetUp() override
    {
        StartedProgram::SetUp();
        Start();
    }
    void TearDown() override
    {
        qunsetenv("TARVEX_HELP_DIR");
        StartedProgram::TearDown();
    }

    // Drags files over the main window and drops them, as the desktop does.
    void Drop(const QStringList& paths)
    {
        QWidget* target = Frame()->GetWidget();
        ASSERT_TRUE(target->acceptDrops());
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls << QUrl::fromLocalFile(path);
        data.setUrls(urls);
        const QPointF where(10, 10);
        QDragEnterEvent enter(where.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(where, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        ASSERT_TRUE(drop.isAccepted());
    }

    bool WaitFor(const std::function<bool()>& pred, int nTurns = 400)
    {
        for (int i = 0; i < nTurns && !pred(); ++i) {
            QEventLoop loop;
            QTimer::singleShot(10, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return pred();
    }
};

TEST_F(Desktop, DroppedFilesOpenAsPagesWithoutARefresh)
{
    const std::string one = WritePage("dropped.quo", { "IBM", "MSFT" });
    const std::string two = WritePage("other.QUO", { "T" });
    Drop({ QString::fromStdString(one), QString::fromStdString(two) });
    ASSERT_TRUE(WaitFor([this] { return Docs().size() == 3; }));
    EXPECT_EQ(Docs()[1]->GetPathName(), one);
    EXPECT_EQ(Tickers(Docs()[1]), Strings({ "IBM", "MSFT" }));
    EXPECT_EQ(Docs()[2]->GetTitle(), "other.QUO");
    EXPECT_EQ(ActiveDoc(), Docs()[2]);
    EXPECT_EQ(app->GetRecentFileList().front(), two);
    EXPECT_EQ(beeps.size(), 0u); // nothing asked yet
    EXPECT_TRUE(Docs()[1]->m_rowList.IsEmpty());
    // The next refresh pass takes them in.
    Command(ID_EDIT_UPDATE);
    EXPECT_EQ(beeps.size(), 2u);

    // A file that does not open: its message, and no page.
    Drop({ QString::fromStdString(Path("missing.quo")) });
    ASSERT_TRUE(WaitFor([this] { return !messages.empty(); }));
    EXPECT_EQ(messages, Strings({ Path("missing.quo") + " was not found." }));
    EXPECT_EQ(Docs().size(), 3u);
}

TEST_F(Desktop, ASecondStartWithoutArgumentsOpensANewPageHere)
{
    // The second start's side runs in a thread of its own while this
    // program's loop serves it, as two processes would.
    const QString channel = CInstanceChannel::ChannelName(AfxToQString(app->m_pszAppName));
    const auto ask = [&](const std::function<bool()>& send) {
        std::atomic<int> result{ -1 };
        std::thread sender([&] { result = send() ? 1 : 0; });
        WaitFor([&] { return result >= 0; });
        sender.join();
        WaitFor([] { return false; }, 5);
        return result.load() == 1;
    };
    ASSERT_EQ(Docs().size(), 1u);
    EXPECT_TRUE(ask([&] { return CInstanceChannel::RequestNewPage(channel, 5000); }));
    ASSERT_TRUE(WaitFor([this] { return Docs().size() == 2; }));
    EXPECT_EQ(ActiveDoc(), Docs()[1]);
    EXPECT_TRUE(Docs()[1]->GetPathName().IsEmpty());
    // Handing over nothing (the /dde form) only brings the window forward.
    EXPECT_TRUE(ask([&] { return CInstanceChannel::SendToPrimary(channel, {}, 5000); }));
    EXPECT_EQ(Docs().size(), 2u);
    EXPECT_TRUE(messages.empty());
}

TEST_F(Desktop, HelpOpensTheManualWithTheDesktopsOpener)
{
    FakeOpener opener(FakeOpener::Kind::Opens);

    // The manual from the source tree, when nothing else is installed.
    Command(ID_HELP_CONTENTS);
    ASSERT_TRUE(WaitFor([&] { return opener.Calls().size() == 1; }));
    const QString shipped = QString::fromStdString(opener.Calls()[0]);
    EXPECT_TRUE(shipped.endsWith("/app/help/index.html")) << shipped.toStdString();
    QFile manual(shipped);
    ASSERT_TRUE(manual.open(QIODevice::ReadOnly));
    EXPECT_TRUE(manual.readAll().contains("<html"));

    // A manual in the folder named by TARVEX_HELP_DIR comes first.
    const QString own = dir.path() + "/manual";
    ASSERT_TRUE(QDir().mkpath(own));
    {
        QFile page(own + "/index.html");
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        page.write("<html></html>");
    }
    qputenv("TARVEX_HELP_DIR", own.toUtf8());
    Command(ID_HELP_CONTENTS);
    ASSERT_TRUE(WaitFor([&] { return opener.Calls().size() == 2; }));
    EXPECT_EQ(QFileInfo(QString::fromStdString(opener.Calls()[1])).canonicalFilePath(),
              QFileInfo(own + "/index.html").canonicalFilePath());
    // The opener's exit is watched; a good one says nothing.
    WaitFor([] { return false; }, 30);
    EXPECT_TRUE(messages.empty());
}

TEST_F(Desktop, HelpThatCannotBeOpenedSaysSo)
{
    // An opener that finds no program for the manual exits non-zero; with
    // none at all it cannot even start. Either way the user hears of it,
    // once, from the event loop.
    for (const FakeOpener::Kind kind : { FakeOpener::Kind::Fails, FakeOpener::Kind::Missing }) {
        messages.clear();
        FakeOpener opener(kind);
        Command(ID_HELP_CONTENTS);
        EXPECT_TRUE(WaitFor([this] { return !messages.empty(); })) << static_cast<int>(kind);
        WaitFor([] { return false; }, 30);
        EXPECT_EQ(messages, Strings({ "Failed to launch help." })) << static_cast<int>(kind);
    }
}

TEST_F(Desktop, AboutBoxShowsTheVersionAndThreeNotices)
{
    QString caption;
    QStringList texts;
    QStringList cut;
    CDialog::SetShowHook([&](CDialog* d) {
        QWidget* box = d->GetWidget();
        caption = box->windowTitle();
        for (QLabel* label : box->findChildren<QLabel*>()) {
            if (label->text().isEmpty())
                continue;
            texts << label->text();
            // Each notice is one line that shows whole, inside the box.
            const int needed = label->fontMetrics().horizontalAdvance(label->text());
            if (label->width() < needed || label->geometry().right() >= box->width()
                || label->height() < label->fontMetrics().height())
                cut << label->text();
        }
        d->OnOK();
    });
    Command(ID_APP_ABOUT);
    EXPECT_EQ(caption, "About Tarvex");
    ASSERT_EQ(texts.size(), 4) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains("Tarvex Version 1.1"));
    EXPECT_TRUE(texts.contains("Quotes come from the quote server you set"));
    EXPECT_TRUE(cut.isEmpty()) << cut.join('|').toStdString();
}

} // namespace
