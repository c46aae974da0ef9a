// The profile: INI values through GLib key files in $XDG_CONFIG_HOME.
#include "CProfile.h"
#include "CWinApp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// ParseInt is checked against a table: leading blanks and a plus sign are skipped, reading stops
// at the first non-digit, text with no digits gives 0, negatives wrap to unsigned, and a "0x" or
// "0X" prefix reads hex.
TEST(ProfileInt, ReadLikeIniIntegers)
{
    struct Case {
        const char* text;
        UINT expected;
    };
    // Overflow wraps modulo 2^32: 99999999999 is 23 × 4294967296 + 1215752191, 4294967296 itself
    // becomes 0, and -5 becomes 4294967296 − 5.
    const Case cases[] = {
        { "10", 10u },        { "  \t42", 42u },     { "+7", 7u },
        { "12a", 12u },       { "abc", 0u },         { "", 0u },
        { "-", 0u },          { "-5", 0xFFFFFFFBu }, { "99999999999", 1215752191u }, // modulo 2^32
        { "4294967296", 0u }, { "0x1F", 31u },       { "0XfF", 255u },
        { "0x", 0u },         { "007", 7u },
    };
    for (const Case& c : cases)
        EXPECT_EQ(CProfile::ParseInt(c.text), c.expected) << '"' << c.text << '"';
}

// Each test gets its own temporary directory, which is removed afterwards; the profile path points
// into a "sub" folder that does not exist until WriteFile or a profile write creates it.
struct ProfileFixture : ::testing::Test {
    QTemporaryDir dir;
    QString path;
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.path() + "/sub/test.ini";
    }
    // Each call builds a new CProfile on the same path, passing the path as UTF-8.
    CProfile Profile() { return CProfile(CString(path.toUtf8().toStdString())); }
    void WriteFile(const QByteArray& content)
    {
        // mkpath is needed because "sub" is not there at first; Truncate lets a loop rewrite the
        // file with shorter content.
        QDir().mkpath(dir.path() + "/sub");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }
    QByteArray ReadFile()
    {
        QFile f(path);
        // An unopenable file gives an empty array, so later contains checks fail rather than
        // abort.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(ProfileFixture, MissingFileGivesDefaults)
{
    CProfile p = Profile();
    EXPECT_EQ(p.GetInt("Update", "Period", 10), 10u);
    EXPECT_EQ(p.GetString("Recent File List", "File1", "none"), "none");
    // A null default reads back as an empty string.
    EXPECT_EQ(p.GetString("Recent File List", "File1", nullptr), "");
}

TEST_F(ProfileFixture, ValuesAndDefaults)
{
    // " 25 " checks that blanks around the value do not stop it reading as 25.
    WriteFile("[Update]\nPeriod=abc\nOther= 25 \nNeg=-5\n[Recent File List]\nFile1=/home/u/a b.quo\n");
    CProfile p = Profile();
    EXPECT_EQ(p.GetInt("Update", "Period", 10), 0u); // present, no digits
    EXPECT_EQ(p.GetInt("Update", "Other", 10), 25u);
    EXPECT_EQ(p.GetInt("Update", "Neg", 10), 0xFFFFFFFBu);
    EXPECT_EQ(p.GetInt("Update", "Missing", 10), 10u);
    EXPECT_EQ(p.GetInt("update", "Period", 10), 10u); // sections keep their case
    EXPECT_EQ(p.GetString("Recent File List", "File1", ""), "/home/u/a b.quo");
}

TEST_F(ProfileFixture, ChangesByOthersAreSeenAtTheNextRead)
{
    // Reads are served from the file as last read; an editor rewriting it
    // in place, or removing it, must still be seen.
    WriteFile("[Server]\nHost=a.example\n");
    CProfile p = Profile();
    EXPECT_EQ(p.GetString("Server", "Host", ""), "a.example");
    // The file is rewritten behind p's back, so the next read must pick up the new host.
    WriteFile("[Server]\nHost=other.example:81\n");
    EXPECT_EQ(p.GetString("Server", "Host", ""), "other.example:81");
    ASSERT_TRUE(p.WriteString("Server", "Host", "b.example"));
    EXPECT_EQ(p.GetString("Server", "Host", ""), "b.example");
    // Once the file is gone, reads fall back to the default.
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_EQ(p.GetString("Server", "Host", "none"), "none");
}

TEST_F(ProfileFixture, WritesCreateTheFolderAndKeepOtherEntries)
{
    CProfile p = Profile();
    // The first write must create "sub" and the file; the second section must survive the later
    // rewrite of Period.
    EXPECT_TRUE(p.WriteInt("Update", "Period", 15));
    EXPECT_TRUE(p.WriteString("Recent File List", "File1", "/tmp/x.quo"));
    EXPECT_TRUE(p.WriteInt("Update", "Period", -3));
    // -3 is stored as text and read back wrapped to unsigned.
    EXPECT_EQ(p.GetInt("Update", "Period", 10), static_cast<UINT>(-3));
    EXPECT_EQ(p.GetString("Recent File List", "File1", ""), "/tmp/x.quo");
    const QByteArray text = ReadFile();
    EXPECT_TRUE(text.contains("[Recent File List]"));
    EXPECT_TRUE(text.contains("Period=-3"));
    // Nothing but the profile in its folder: the temporary file was renamed.
    EXPECT_EQ(QDir(dir.path() + "/sub").entryList(QDir::Files), QStringList{ "test.ini" });
    // Writing a null string removes the key, so the default comes back.
    EXPECT_TRUE(p.WriteString("Recent File List", "File1", nullptr));
    EXPECT_EQ(p.GetString("Recent File List", "File1", "gone"), "gone");
}

TEST_F(ProfileFixture, CommentsAndStrayLinesAreReadAroundAndKept)
{
    struct Case {
        const char* name;
        QByteArray text;
    };
    const Case cases[] = {
        { "semicolon comments", "; written by hand\n[Update]\n; minutes\nPeriod=7\n" },
        { "hash comments and blank lines", "# top\n\n[Update]\n  # indented\nPeriod=7\n\n" },
        { "stray text and a key before any group", "Period=99\nhello there\n[Update]\nnot a key\nPeriod=7\n" },
        { "broken group and bracketed key", "[broken\n[Update]\nbad]key=1\nPeriod=7\n" },
        { "a line that is not UTF-8", "[Update]\nNote=caf\xe9\nPeriod=7\n" },
        { "no newline at the end", "[Update]\nPeriod=7\n;last" },
    };
    for (const Case& c : cases) {
        WriteFile(c.text);
        CProfile p = Profile();
        EXPECT_EQ(p.GetInt("Update", "Period", 10), 7u) << c.name;
        ASSERT_TRUE(p.WriteInt("Update", "Period", 8)) << c.name;
        EXPECT_EQ(p.GetInt("Update", "Period", 10), 8u) << c.name;
        ASSERT_TRUE(p.WriteString("Recent File List", "File1", "/tmp/a.quo")) << c.name;
        // Every line but the changed one is still there, in its order.
        const QByteArray written = ReadFile();
        qsizetype from = 0;
        // The text is split on newlines and each line is searched for in order.
        for (const QByteArray& line : c.text.split('\n')) {
            // Empty pieces from blank lines or the final newline are skipped, as is the one line
            // that was changed.
            if (line.isEmpty() || line == "Period=7")
                continue;
            const qsizetype at = written.indexOf(line, from);
            EXPECT_GE(at, 0) << c.name << ": " << line.toStdString() << " in\n" << written.toStdString();
            // The search moves past each match, so lines must also keep their order; a missing
            // line leaves the position unchanged so that later lines are still checked.
            from = at < 0 ? from : at + line.size();
        }
        EXPECT_TRUE(written.contains("Period=8")) << c.name;
        EXPECT_FALSE(written.contains("\x1f")) << c.name;
    }
}

TEST_F(ProfileFixture, UnreadableFileIsReadAsDefaultsAndNotOverwritten)
{
    // A folder where the file should be: nothing to read, nothing to replace.
    ASSERT_TRUE(QDir().mkpath(path));
    CProfile p = Profile();
    EXPECT_EQ(p.GetInt("Update", "Period", 10), 10u);
    // The write fails instead of replacing the folder with a file.
    EXPECT_FALSE(p.WriteInt("Update", "Period", 5));
    EXPECT_TRUE(QFileInfo(path).isDir());
}

TEST(ProfileApp, FileInXdgConfigHomeNamedByTheApplication)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The old value is saved so it can be restored; isNull tells an unset variable from one set to
    // empty.
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    {
        CWinApp app;
        app.m_pszExeName = "Tarvex";
        // With no profile name, the file is the lowercased executable name plus ".ini" in
        // XDG_CONFIG_HOME.
        EXPECT_EQ(app.GetProfilePath(), CString((dir.path() + "/tarvex.ini").toUtf8().toStdString()));
        app.m_pszProfileName = "apptest.ini";
        EXPECT_EQ(app.GetProfileInt("Update", "Period", 10), 10u);
        EXPECT_TRUE(app.WriteProfileInt("Update", "Period", 7));
        EXPECT_EQ(app.GetProfileInt("Update", "Period", 10), 7u);
        EXPECT_TRUE(QFile::exists(dir.path() + "/apptest.ini"));
        // The recent-file list goes to its section at exit.
        app.LoadStdProfileSettings(4);
        app.AddToRecentFileList("/a.quo");
        app.AddToRecentFileList("/b.quo");
        // Adding /a.quo again moves it back to the front without a duplicate, so File1 is /a.quo
        // and File2 is /b.quo.
        app.AddToRecentFileList("/a.quo");
        app.ExitInstance();
        EXPECT_EQ(app.GetProfileString("Recent File List", "File1"), "/a.quo");
        EXPECT_EQ(app.GetProfileString("Recent File List", "File2"), "/b.quo");
    }
    if (saved.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", saved);
}

} // namespace
