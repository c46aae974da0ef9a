// The recent-file list: kept across runs in the profile, at most four
// entries newest first, shown in the File menu, and opened from there.
#include "StartedProgram.h"

#include "AfxRes.h"
#include "CRecentFileList.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>

namespace {

// Starts the program before each test, with helpers that read the recent-file list and the File
// menu.
class RecentFiles : public StartedProgram {
protected:
    void SetUp() override
    {
        StartedProgram::SetUp();
        Start();
    }

    // The recent-file list as plain strings, newest first.
    Strings List() const
    {
        Strings names;
        for (const CString& name : app->GetRecentFileList())
            names.push_back(name.str());
        return names;
    }

    // The recent-file items of the File menu now shown: text and enabled
    // state of the visible ones.
    std::vector<std::pair<std::string, bool>> MenuItems()
    {
        // Idle first, so the menu's items reflect the current list before they are read.
        Idle();
        std::vector<std::pair<std::string, bool>> items;
        QMenuBar* bar = Frame()->GetMenuBar();
        if (bar == nullptr || bar->actions().isEmpty())
            return items;
        // The File menu is taken to be the first menu of the bar.
        QMenu* file = bar->actions().front()->menu();
        for (QAction* a : file->actions()) {
            const UINT nID = a->data().toUInt();
            // Only visible items with a command id in the recent-file range count, so hidden
            // unused slots are skipped.
            if (a->isVisible() && nID >= ID_FILE_MRU_FIRST && nID <= ID_FILE_MRU_LAST)
                items.emplace_back(a->text().toStdString(), a->isEnabled());
        }
        return items;
    }
};

// After five files are opened, only the last four are kept, newest first. A restart reads the same
// list back from the profile.
TEST_F(RecentFiles, SurviveARestartAtMostFourNewestFirst)
{
    std::vector<std::string> paths;
    for (const char* name : { "a.quo", "b.quo", "c.quo", "d.quo", "e.quo" })
        paths.push_back(WritePage(name, { "IBM" }));
    for (const std::string& path : paths)
        ASSERT_NE(app->OpenDocumentFile(path.c_str()), nullptr);
    EXPECT_EQ(List(), Strings({ paths[4], paths[3], paths[2], paths[1] }));

    // Restart ends the run, which stores the list in the profile, then starts a new application
    // object on that profile.
    Restart();
    EXPECT_EQ(List(), Strings({ paths[4], paths[3], paths[2], paths[1] }));
    // Opened again, an entry moves to the front and is not listed twice.
    ASSERT_NE(app->OpenDocumentFile(paths[2].c_str()), nullptr);
    // paths[2] moves from third to first and the others shift down, with no duplicate.
    EXPECT_EQ(List(), Strings({ paths[2], paths[4], paths[3], paths[1] }));

    // A relative name is kept as the absolute path of the file.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    // Opened by the relative name "a.quo", it is listed as the absolute paths[0], which pushes
    // paths[1] off the list.
    EXPECT_NE(app->OpenDocumentFile("a.quo"), nullptr);
    QDir::setCurrent(previous);
    EXPECT_EQ(List().front(), paths[0]);

    Restart();
    EXPECT_EQ(List(), Strings({ paths[0], paths[2], paths[4], paths[3] }));
}

// Each item is "&n " followed by the name shortened to 30 characters, with every & in the name
// doubled so it is not read as a shortcut mark.
TEST_F(RecentFiles, TheFileMenuShowsTheListAbbreviated)
{
    // Empty: the grayed placeholder only.
    using Items = std::vector<std::pair<std::string, bool>>;
    EXPECT_EQ(MenuItems(), Items({ { "Recent File", false } }));

    const std::string shortName = WritePage("R&D.quo", { "IBM" });
    const std::string longName = WritePage("a-page-with-a-rather-long-name.quo", { "IBM" });
    ASSERT_NE(app->OpenDocumentFile(shortName.c_str()), nullptr);
    ASSERT_NE(app->OpenDocumentFile(longName.c_str()), nullptr);
    // Both menus (with and without an active page) show the same list.
    for (int closed = 0; closed < 2; ++closed) {
        SCOPED_TRACE(closed);
        const Items items = MenuItems();
        ASSERT_EQ(items.size(), 2u);
        // The long name alone is 34 characters, more than 30, so it is shown without its folders.
        EXPECT_EQ(items[0], std::make_pair(std::string("&1 a-page-with-a-rather-long-name.quo"), true));
        const std::string second = CRecentFileList::AbbreviateName(shortName.c_str(), 30).str();
        EXPECT_LE(second.size(), 30u);
        // Whatever the temporary folder's path, the shortened name ends with the 8 characters
        // "/R&D.quo".
        EXPECT_EQ(second.substr(second.size() - 8), "/R&D.quo");
        std::string escaped = second;
        escaped.replace(escaped.find('&'), 1, "&&");
        EXPECT_EQ(items[1], std::make_pair("&2 " + escaped, true));
        while (ActiveDoc() != nullptr)
            Command(ID_FILE_CLOSE);
    }
}

TEST_F(RecentFiles, ChoosingAnEntryOpensOrActivatesItAndDropsOneThatIsGone)
{
    const std::string kept = WritePage("kept.quo", { "IBM" });
    const std::string gone = WritePage("gone.quo", { "MSFT" });
    ASSERT_NE(app->OpenDocumentFile(kept.c_str()), nullptr);
    ASSERT_NE(app->OpenDocumentFile(gone.c_str()), nullptr);
    while (ActiveDoc() != nullptr)
        Command(ID_FILE_CLOSE);
    // gone.quo was opened last, so it is first.
    ASSERT_EQ(List(), Strings({ gone, kept }));

    // The second entry is kept.quo; opening it moves it to the front.
    Command(ID_FILE_MRU_FILE2);
    ASSERT_NE(ActiveDoc(), nullptr);
    CTarvexDoc* page = ActiveDoc();
    EXPECT_EQ(page->GetPathName(), kept);
    EXPECT_EQ(Tickers(page), Strings({ "IBM" }));
    EXPECT_EQ(List(), Strings({ kept, gone }));
    Command(ID_FILE_NEW);
    Command(ID_FILE_MRU_FILE1);
    // Choosing the entry of a page that is already open activates that page and opens no second
    // copy.
    EXPECT_EQ(ActiveDoc(), page); // open already: activated
    EXPECT_EQ(Docs().size(), 2u);
    EXPECT_EQ(beeps.size(), 0u); // no refresh until the next pass

    ASSERT_TRUE(QFile::remove(QString::fromStdString(gone)));
    // Choosing a deleted file's entry shows the not-found text and removes the entry from the
    // list.
    Command(ID_FILE_MRU_FILE2);
    EXPECT_EQ(messages, Strings({ gone + " was not found." }));
    EXPECT_EQ(List(), Strings({ kept }));
    EXPECT_EQ(Docs().size(), 2u);
    // A place beyond the list does nothing.
    messages.clear();
    // With only one entry left, the third place is empty.
    Command(ID_FILE_MRU_FILE3);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(Docs().size(), 2u);
}

// Paths of at most 30 characters are shown whole. A longer path keeps as many trailing folders as
// fit after "/..." ("..." for a relative path); for example, "/.../" (5) + "documents/" (10) +
// "quotes/" (7) + "tech.quo" (8) = 30. A file name that is too long on its own is shown alone.
TEST(RecentFileNames, AbbreviatedToThirtyCharacters)
{
    struct Case {
        const char* path;
        const char* shown;
    };
    const Case cases[] = {
        { "/tmp/tech.quo", "/tmp/tech.quo" },
        { "/home/user/pages/2024/tech.quo", "/home/user/pages/2024/tech.quo" }, // 30: fits
        { "/home/user/documents/quotes/tech.quo", "/.../documents/quotes/tech.quo" },
        { "/home/user/a-very-long-folder-name/tech.quo", "/.../tech.quo" },
        { "/srv/a-page-whose-name-alone-is-too-long.quo", "a-page-whose-name-alone-is-too-long.quo" },
        { "relative/folders/leading/to/tech.quo", ".../leading/to/tech.quo" },
        { "/home/user/documents/quotes/\xc3\xa9t\xc3\xa9.quo", "/.../documents/quotes/\xc3\xa9t\xc3\xa9.quo" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(CRecentFileList::AbbreviateName(c.path, 30), c.shown);
    }
}

} // namespace
