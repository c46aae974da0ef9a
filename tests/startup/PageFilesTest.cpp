// Pages in files through the File commands of the started program: Open
// (followed by a refresh of every page), Save, Save As, Close, and the
// messages of each way a file can fail.
#include "StartedProgram.h"

#include "AfxRes.h"
#include "CChildFrame.h"
#include "CDialog.h"
#include "CDocTemplate.h"
#include "CFile.h"
#include "CFileException.h"
#include "CMDIChildWnd.h"
#include "CMultiDocTemplate.h"
#include "CTarvexView.h"
#include "Resource.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QTest>
#include <QTimer>

#include <functional>
#include <stdexcept>
#include <unistd.h>

namespace {

// Runs fn on the program's file dialog once it shows (from inside its own
// loop); fn must close it.
class FileDialogScript {
public:
    // The poll starts as soon as the script is built, so it must exist before the command that
    // shows the dialog. Each 10 ms tick then runs inside the dialog's modal loop, which still
    // delivers timer events.
    explicit FileDialogScript(std::function<void(QFileDialog*)> fn) : m_fn(std::move(fn))
    {
        m_timer.setInterval(10);
        // The timer itself is the connection's context object, so the lambda cannot outlive the
        // script. Each tick scans the top-level widgets for a visible QFileDialog.
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QFileDialog*>(w);
                if (dialog != nullptr && dialog->isVisible()) {
                    // Stopped before fn runs, so only the first dialog found is scripted. Event
                    // loops that fn spins, as Listed does, cannot start a second run on the same
                    // dialog.
                    m_timer.stop();
                    ++m_runs;
                    m_fn(dialog);
                    // If fn left the dialog open, the test fails and the dialog is rejected. The
                    // command then returns instead of leaving the test stuck in the modal loop.
                    if (dialog->isVisible()) {
                        ADD_FAILURE() << "the file dialog stayed open";
                        dialog->reject();
                    }
                    return;
                }
            }
        });
        m_timer.start();
    }
    // The number of dialogs fn was run on; 0 means no file dialog was seen.
    int Runs() const { return m_runs; }

private:
    std::function<void(QFileDialog*)> m_fn;
    QTimer m_timer;
    int m_runs = 0;
};

// The names the dialog lists in folder, once it has read them.
Strings Listed(QFileDialog* dialog, const QString& folder, int expected)
{
    // The dialog's own file-system model, found among its children; without it the result is
    // empty.
    auto* model = dialog->findChild<QFileSystemModel*>();
    if (model == nullptr)
        return {};
    QStringList names;
    // The model reads folders asynchronously, so this polls up to 400 rounds of about 10 ms,
    // roughly 4 s. It stops as soon as at least expected names are listed, so a wrong filter that
    // lists extra names also stops early and the caller's comparison shows it.
    for (int i = 0; i < 400; ++i) {
        // The index is looked up again every round, because the folder's node may only appear once
        // the model has loaded it.
        const QModelIndex root = model->index(folder);
        names.clear();
        for (int row = 0; row < model->rowCount(root); ++row)
            names << model->index(row, 0, root).data().toString();
        if (names.size() >= expected)
            break;
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // Sorted without regard to case, so the result is a.quo, B.QUO, c.Quo whatever order the model
    // used.
    names.sort(Qt::CaseInsensitive);
    Strings result;
    for (const QString& name : names)
        result.push_back(name.toStdString());
    return result;
}

// The user picks a filter in the dialog's list of filters.
void PickFilter(QFileDialog* dialog, int index)
{
    // The filter combo box is recognised as the one whose entries match the dialog's name filters
    // in count and first text.
    for (QComboBox* combo : dialog->findChildren<QComboBox*>()) {
        if (combo->count() == dialog->nameFilters().size() && combo->itemText(0) == dialog->nameFilters()[0]) {
            combo->setCurrentIndex(index);
            // setCurrentIndex alone emits no activated signal, so both are emitted by hand, as a
            // user's pick would emit them.
            emit combo->activated(index);
            emit combo->textActivated(combo->itemText(index));
        }
    }
}

// Every test here starts the program after the base setup, so a main frame and the empty page
// Tarvex1 exist before the body runs.
class PageFiles : public StartedProgram {
protected:
    void SetUp() override
    {
        StartedProgram::SetUp();
        Start();
    }
};

// Opening pages sends no requests. File Open refreshes every page even when it is cancelled, so
// one.quo and two.quo beep once each (2 in all) and empty Tarvex1 sends nothing.
TEST_F(PageFiles, OpenThenCancelStillRefreshesEveryPage)
{
    // Three pages: two with symbols (each refresh of those asks the
    // refusing server and beeps), and the empty Tarvex1.
    ASSERT_NE(app->OpenDocumentFile(WritePage("one.quo", { "IBM" }).c_str()), nullptr);
    ASSERT_NE(app->OpenDocumentFile(WritePage("two.quo", { "MSFT", "AAPL" }).c_str()), nullptr);
    ASSERT_EQ(Docs().size(), 3u);
    EXPECT_EQ(beeps.size(), 0u); // opening alone does not refresh

    QStringList filters;
    QString suffix;
    QFileDialog::AcceptMode mode = QFileDialog::AcceptSave;
    // This script only records the dialog's filters, default suffix and accept mode, then cancels.
    FileDialogScript script([&](QFileDialog* d) {
        filters = d->nameFilters();
        suffix = d->defaultSuffix();
        mode = d->acceptMode();
        d->reject();
    });
    Command(ID_FILE_OPEN);
    EXPECT_EQ(script.Runs(), 1);
    EXPECT_EQ(filters, QStringList({ "Tarvex Files (*.quo)", "All Files (*.*)" }));
    // The default suffix is upper case, the same QUO that Save As proposes in a later test.
    EXPECT_EQ(suffix, "QUO");
    EXPECT_EQ(mode, QFileDialog::AcceptOpen);
    EXPECT_EQ(beeps.size(), 2u);
    EXPECT_EQ(Docs().size(), 3u);
    EXPECT_TRUE(messages.empty());
}

// Three of the five names end in .quo with different case. The page filter must list just those
// three; All Files (*.*) must list all five, including e, which has no dot.
TEST_F(PageFiles, OpenFilterMatchesTheExtensionInAnyCaseAndAllFilesListsAll)
{
    const QString folder = dir.path() + "/pages";
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const char* name : { "a.quo", "B.QUO", "c.Quo", "d.txt", "e" }) {
        QFile file(folder + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The length is passed explicitly because the bytes contain a zero byte, which would end a
        // plain C string.
        file.write(QByteArray("\x01\x00\x03IBM", 6));
    }
    Strings pageFilter;
    Strings allFiles;
    FileDialogScript script([&](QFileDialog* d) {
        d->setDirectory(folder);
        // Waits for 3 names under the page filter before switching to All Files and waiting for 5.
        pageFilter = Listed(d, folder, 3);
        PickFilter(d, 1);
        allFiles = Listed(d, folder, 5);
        // selectFile leaves a name field that has the focus as it is.
        if (QWidget* focus = QApplication::focusWidget())
            focus->clearFocus();
        d->selectFile(folder + "/B.QUO");
        static_cast<QDialog*>(d)->accept(); // as the Open or Save button does
    });
    Command(ID_FILE_OPEN);
    EXPECT_EQ(pageFilter, Strings({ "a.quo", "B.QUO", "c.Quo" }));
    EXPECT_EQ(allFiles, Strings({ "a.quo", "B.QUO", "c.Quo", "d.txt", "e" }));
    ASSERT_NE(ActiveDoc(), nullptr);
    // The title is the file name with its case kept as on disk.
    EXPECT_EQ(ActiveDoc()->GetTitle(), "B.QUO");
    EXPECT_EQ(Tickers(ActiveDoc()), Strings({ "IBM" }));
    EXPECT_EQ(beeps.size(), 1u); // the refresh after File Open, of the new page
}

// Opening a page that is already open activates that page instead of loading a second copy, and
// the refresh after File Open still runs.
TEST_F(PageFiles, OpeningAnOpenPageActivatesItAndRefreshes)
{
    const std::string path = WritePage("open.quo", { "IBM" });
    // answers holds the paths the program's file prompt returns, so no dialog appears. This Open
    // adds open.quo next to Tarvex1 and beeps once for its IBM symbol.
    app->answers = { path };
    Command(ID_FILE_OPEN);
    CTarvexDoc* page = ActiveDoc();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetTitle(), "open.quo");
    EXPECT_EQ(beeps.size(), 1u);

    Command(ID_FILE_NEW);
    ASSERT_NE(ActiveDoc(), page);
    // The new page is numbered 2 because Tarvex1 is still open.
    EXPECT_EQ(ActiveDoc()->GetTitle(), "Tarvex2");
    // Through a path that names the same file another way.
    app->answers = { Path("./open.quo") };
    Command(ID_FILE_OPEN);
    EXPECT_EQ(ActiveDoc(), page);
    // The pages are Tarvex1, open.quo and Tarvex2; no second open.quo was made.
    EXPECT_EQ(Docs().size(), 3u);
    // Only open.quo has symbols, so this Open's refresh raises the beeps from 1 to 2.
    EXPECT_EQ(beeps.size(), 2u);
    EXPECT_TRUE(messages.empty());
}

// The proposed name is the title up to its first space or special character, plus .QUO. For
// example, "My page" gives "My.QUO", and " lead", which starts with a space, gives just ".QUO".
TEST_F(PageFiles, SaveAsProposesTheTitleCutAtTheFirstSpecialCharacter)
{
    struct Case {
        const char* title;
        const char* proposed;
    };
    const Case cases[] = {
        { "Tarvex1", "Tarvex1.QUO" }, { "My page", "My.QUO" }, { "Tech#2", "Tech.QUO" },      { "50%", "50.QUO" },
        { "a;b c", "a.QUO" },         { "in/out", "in.QUO" },  { "back\\slash", "back.QUO" }, { " lead", ".QUO" },
    };
    CTarvexDoc* page = ActiveDoc();
    ASSERT_NE(page, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        page->SetTitle(c.title);
        app->prompts.clear();
        // Every case cancels, so the page keeps its title and no file name replaces it before the
        // next case.
        app->answers = { "" }; // Cancel
        Command(ID_FILE_SAVE_AS);
        ASSERT_EQ(app->prompts.size(), 1u);
        EXPECT_EQ(app->prompts[0].proposed, c.proposed);
        // The prompt is captioned with the framework's save-file string and is a save prompt, not
        // an open one.
        EXPECT_EQ(app->prompts[0].nIDSTitle, AFX_IDS_SAVEFILE);
        EXPECT_FALSE(app->prompts[0].open);
    }
    // File Save of a page never saved is Save As.
    page->SetTitle("Tarvex1");
    app->prompts.clear();
    app->answers = { "" };
    Command(ID_FILE_SAVE);
    ASSERT_EQ(app->prompts.size(), 1u);
    EXPECT_EQ(app->prompts[0].proposed, "Tarvex1.QUO");
    // The cancelled File Save leaves the page without a path.
    EXPECT_TRUE(page->GetPathName().IsEmpty());
    EXPECT_TRUE(messages.empty());
}

TEST_F(PageFiles, SavedPageReopensWithTheSameTickerList)
{
    // The list has an empty entry and a repeated IBM; both must come back in place after the round
    // trip.
    const Strings tickers = { "IBM", "MSFT", "", "IBM", "BRK.A" };
    CTarvexDoc* page = ActiveDoc();
    SetTickers(page, tickers);
    // The upper-case extension is kept exactly as given, in both the path and the title.
    const std::string path = Path("saved.QUO");
    app->answers = { path };
    Command(ID_FILE_SAVE_AS);
    EXPECT_EQ(page->GetPathName(), path);
    EXPECT_EQ(page->GetTitle(), "saved.QUO");
    EXPECT_FALSE(page->IsModified());
    // The saved path goes to the front of the recent-file list.
    EXPECT_EQ(app->GetRecentFileList().front(), path);

    // File Save now writes in place without asking.
    SetTickers(page, { "IBM", "MSFT", "", "IBM", "BRK.A", "T" });
    app->prompts.clear();
    Command(ID_FILE_SAVE);
    // There is no prompt because the page now has a path.
    EXPECT_TRUE(app->prompts.empty());

    // Close asks nothing (the list was set directly, not by Add or Delete)
    // and the page goes.
    Command(ID_FILE_CLOSE);
    // Reopening from the path must give the six symbols written by File Save, not the five written
    // by Save As.
    EXPECT_EQ(Docs().size(), 0u);
    ASSERT_NE(app->OpenDocumentFile(path.c_str()), nullptr);
    ASSERT_EQ(Docs().size(), 1u);
    EXPECT_EQ(Tickers(Docs()[0]), Strings({ "IBM", "MSFT", "", "IBM", "BRK.A", "T" }));
    // OpenDocumentFile, unlike the File Open command, triggers no refresh, so nothing beeps.
    EXPECT_EQ(beeps.size(), 0u);
    EXPECT_TRUE(messages.empty());
}

// Each of four ways to close a page is tried with each of four answers to the save prompt. The two
// ways through the main window end the program when the page goes, so the loop starts it again as
// needed.
TEST_F(PageFiles, ClosingAChangedPageAsksWhetherToSaveIt)
{
    struct Way {
        const char* name;
        std::function<void(CTarvexDoc*)> close;
        bool endsProgram;
    };
    const Way ways[] = {
        { "its close button",
          [](CTarvexDoc* page) {
              // Reaches the page's MDI sub-window through the frame of its first view and closes
              // it as its title-bar button would.
              POSITION pos = page->GetFirstViewPosition();
              static_cast<CMDIChildWnd*>(page->GetNextView(pos)->GetParentFrame())->GetSubWindow()->close();
          },
          false },
        { "File > Close", [this](CTarvexDoc*) { Command(ID_FILE_CLOSE); }, false },
        { "the main window's close", [this](CTarvexDoc*) { Frame()->GetWidget()->close(); }, true },
        { "File > Exit", [this](CTarvexDoc*) { Command(ID_APP_EXIT); }, true },
    };
    struct Answer {
        int button;
        bool titled; // the page has a file already
        bool closed; // the page went
        bool saved;  // its file holds the added symbol
    };
    // Yes on an untitled page goes through Save As, which takes the path set in answers below.
    const Answer answers[] = {
        { IDYES, true, true, true },
        { IDYES, false, true, true }, // Save As first
        { IDNO, true, true, false },
        { IDCANCEL, true, false, false },
    };
    for (const Way& way : ways) {
        for (const Answer& a : answers) {
            SCOPED_TRACE(std::string(way.name) + ", answer " + std::to_string(a.button)
                         + (a.titled ? "" : ", untitled"));
            // After a way that ended the program, a fresh application object is made if none is
            // left. It is started on this folder's profile, as Restart does.
            if (!app)
                app = std::make_unique<TestApp>();
            if (app->m_pMainWnd == nullptr) {
                app->m_pszProfileName = AfxFromQString(dir.path() + "/tarvex.ini");
                Start();
            }
            // Each case starts with no pages; FALSE closes them without asking about changes.
            app->CloseAllDocuments(FALSE);
            const std::string path = Path("changed.quo");
            CTarvexDoc* page = nullptr;
            if (a.titled) {
                WritePage("changed.quo", { "IBM" });
                page = static_cast<CTarvexDoc*>(app->OpenDocumentFile(path.c_str()));
            } else {
                // Removing any earlier file lets the reread below show whether this case's Save As
                // wrote it.
                QFile::remove(QString::fromStdString(path));
                Command(ID_FILE_NEW);
                page = ActiveDoc();
                SetTickers(page, { "IBM" });
                app->answers = { path };
            }
            ASSERT_NE(page, nullptr);
            // A symbol added through the dialog marks the page.
            CDialog::SetShowHook([](CDialog* d) {
                QTest::keyClicks(qobject_cast<QLineEdit*>(d->GetDlgItem(IDC_SYMBOL)->GetWidget()), "t");
                d->OnOK();
            });
            Command(ID_EDIT_ADD);
            CDialog::SetShowHook(nullptr);
            ASSERT_TRUE(page->IsModified());
            // Idle lets the frame update its caption, which ends in * while the page is changed.
            Idle();
            EXPECT_TRUE(Frame()->GetWidget()->windowTitle().endsWith("*"));

            const std::string title = page->GetTitle().str();
            // The title must start with changed.quo or Tarvex, so the prompt text is checked
            // against the page's real title.
            EXPECT_EQ(title.rfind(a.titled ? "changed.quo" : "Tarvex", 0), 0u);
            messages.clear();
            // The message box returns this button for the save prompt.
            boxAnswers = { a.button };
            way.close(page);
            ASSERT_FALSE(messages.empty());
            EXPECT_EQ(messages[0], "Save changes to " + title + "?");
            EXPECT_EQ(Docs().empty(), a.closed);
            const bool programEnded = app->m_pMainWnd == nullptr;
            // The program ends only when a main-window way was used and the page actually went;
            // Cancel keeps both the page and the program.
            EXPECT_EQ(programEnded, way.endsProgram && a.closed);
            if (!a.closed) {
                EXPECT_TRUE(page->IsModified());
                EXPECT_EQ(Tickers(page), Strings({ "IBM", "T" }));
            }
            // A separate document reads the file from disk. After Yes it holds IBM, T; after No it
            // still holds IBM. An untitled page that was not saved has no file, so the read fails.
            CTarvexDoc reread;
            if (reread.OnOpenDocument(path.c_str()))
                EXPECT_EQ(Tickers(&reread), a.saved ? Strings({ "IBM", "T" }) : Strings({ "IBM" }));
            else
                EXPECT_FALSE(a.saved);
            // An ended run is stopped so the next case can start it again; otherwise only the
            // pages are closed.
            if (programEnded)
                Stop();
            else
                app->CloseAllDocuments(FALSE);
        }
    }
}

// The modified flag and the * at the end of the caption follow each other, once Idle has run.
// Opening and saving clear both, and SetModifiedFlag sets both.
TEST_F(PageFiles, OpeningAndSavingLeaveThePageUnmarked)
{
    const std::string path = WritePage("plain.quo", { "IBM" });
    CTarvexDoc* page = static_cast<CTarvexDoc*>(app->OpenDocumentFile(path.c_str()));
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->IsModified());
    Idle();
    EXPECT_FALSE(Frame()->GetWidget()->windowTitle().endsWith("*"));
    page->SetModifiedFlag(TRUE);
    Idle();
    EXPECT_TRUE(Frame()->GetWidget()->windowTitle().endsWith("plain.quo*"));
    Command(ID_FILE_SAVE);
    EXPECT_FALSE(page->IsModified());
    Idle();
    // Once saved, the caption is exactly the program name and the file name.
    EXPECT_EQ(Frame()->GetWidget()->windowTitle().toStdString(), "Tarvex - plain.quo");
}

// The typed name "mine" has no extension, so the dialog adds its default QUO suffix. Picking All
// Files before that leaves the proposed name unchanged.
TEST_F(PageFiles, SaveAsDialogAddsTheDefaultExtension)
{
    SetTickers(ActiveDoc(), { "IBM" });
    QString proposed;
    std::string afterAllFiles;
    FileDialogScript script([&](QFileDialog* d) {
        // The proposed name is the dialog's first selected file, a full path ending in
        // /Tarvex1.QUO.
        proposed = d->selectedFiles().value(0);
        if (QWidget* focus = QApplication::focusWidget())
            focus->clearFocus();
        // Picking "All Files (*.*)" leaves the proposed name as it is.
        PickFilter(d, 1);
        afterAllFiles = QFileInfo(d->selectedFiles().value(0)).fileName().toStdString();
        // Moves to the temporary folder so the saved file lands at Path("mine.QUO").
        d->setDirectory(dir.path());
        d->selectFile("mine");
        static_cast<QDialog*>(d)->accept(); // as the Open or Save button does
    });
    Command(ID_FILE_SAVE_AS);
    EXPECT_TRUE(proposed.endsWith("/Tarvex1.QUO")) << proposed.toStdString();
    EXPECT_EQ(afterAllFiles, "Tarvex1.QUO");
    EXPECT_EQ(ActiveDoc()->GetPathName(), Path("mine.QUO"));
    EXPECT_TRUE(QFile::exists(QString::fromStdString(Path("mine.QUO"))));
    EXPECT_TRUE(messages.empty());
}

// A page whose file cannot be written once it is made.
class UnwritablePage : public CTarvexDoc {
protected:
    // Closes the handle it is given and returns no file, so DoSave fails after the file was made.
    // The test then expects no file to be left behind.
    std::unique_ptr<CFile> CreateSaveFile(int hFile, LPCSTR) override
    {
        ::close(hFile);
        return nullptr;
    }
};

// A page whose contents break while they are read.
class BreakingPage : public CTarvexDoc {
public:
    // Every read throws an exception that is not a file error, which is reported with the generic
    // open-failure text.
    void Serialize(CArchive&) override { throw std::runtime_error("broken"); }
};

// Each open or save failure shows exactly one message, with its own text.
TEST_F(PageFiles, EachFailureShowsItsText)
{
    const std::string missing = Path("missing.quo");
    const std::string folder = Path("folder");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    // The count promises three symbols; two follow.
    const std::string truncated = Path("short.quo");
    {
        QFile file(QString::fromStdString(truncated));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("\x03\x00\x03"
                              "ABC\x03XYZ",
                              10));
    }
    const std::string saved = WritePage("kept.quo", { "KEEP" });

    struct OpenCase {
        std::string path;
        std::string message;
    };
    const OpenCase opens[] = {
        { missing, missing + " was not found." },
        { folder, "Access to " + folder + " was denied." },
        { truncated, "Unexpected file format." },
    };
    for (const OpenCase& c : opens) {
        SCOPED_TRACE(c.path);
        messages.clear();
        // Each failed open returns null and leaves Tarvex1 as the only page.
        EXPECT_EQ(app->OpenDocumentFile(c.path.c_str()), nullptr);
        EXPECT_EQ(messages, Strings({ c.message }));
        EXPECT_EQ(Docs().size(), 1u);
    }

    // Through File Open too: the message, then the refresh all the same.
    SetTickers(ActiveDoc(), { "IBM" });
    messages.clear();
    app->answers = { truncated };
    // Tarvex1 now has IBM, so the refresh after the failed File Open beeps once.
    Command(ID_FILE_OPEN);
    EXPECT_EQ(messages, Strings({ "Unexpected file format." }));
    EXPECT_EQ(beeps.size(), 1u);

    // A failure with no text of its own.
    {
        // A separate template whose documents are BreakingPage. Even the valid kept.quo fails to
        // open through it because Serialize throws. It is destroyed at the end of the block.
        CMultiDocTemplate breaking(IDR_TARVEXTYPE, AfxFactory<BreakingPage>(), AfxFactory<CChildFrame>(),
                                   AfxFactory<CTarvexView>());
        messages.clear();
        EXPECT_EQ(breaking.OpenDocumentFile(saved.c_str()), nullptr);
        EXPECT_EQ(messages, Strings({ "Failed to open document." }));
    }

    // Saving: the page keeps its name and its file when a save fails.
    CTarvexDoc* page = app->OpenDocumentFile(saved.c_str()) != nullptr ? ActiveDoc() : nullptr;
    ASSERT_NE(page, nullptr);
    struct SaveCase {
        std::string target;
        std::string message;
    };
    // A folder is denied, a path ending in a slash names no file, and a file under a folder that
    // does not exist has an invalid path.
    const SaveCase saves[] = {
        { folder, "Access to " + folder + " was denied." },
        { folder + "/", "Invalid filename." },
        { Path("no-such-folder/x.QUO"), Path("no-such-folder/x.QUO") + " contains an invalid path." },
    };
    for (const SaveCase& c : saves) {
        SCOPED_TRACE(c.target);
        messages.clear();
        app->answers = { c.target };
        Command(ID_FILE_SAVE_AS);
        EXPECT_EQ(messages, Strings({ c.message }));
        EXPECT_EQ(page->GetPathName(), saved);
    }
    UnwritablePage unwritable;
    messages.clear();
    // DoSave is called directly on a standalone page, not through a command.
    EXPECT_FALSE(unwritable.DoSave(Path("unwritable.quo").c_str()));
    EXPECT_EQ(messages, Strings({ "Failed to save document." }));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("unwritable.quo"))));
    // The file that was there is untouched.
    QFile kept(QString::fromStdString(saved));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("\x01\x00\x04KEEP", 7));
}

} // namespace
