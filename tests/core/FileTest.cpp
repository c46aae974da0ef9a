/*
 * Exercises CFile against real files in a fresh temporary folder per test: a CStringList round
 * trip through CArchive, reading and seeking, create with and without truncation, open failures
 * mapped to CFileException causes and errno values, share modes between concurrent opens, and a
 * write that fails for lack of space. SetUp makes the folder with mkdtemp and TearDown removes it,
 * so every path built by Path lives and dies with one test. Slurp and Spit read and write whole
 * files through stdio rather than CFile, so each check compares CFile against bytes handled by a
 * separate route.
 */
#include "CArchive.h"
#include "CFile.h"
#include "CFileException.h"
#include "CStringList.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

class CFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("TMPDIR");
        // An empty TMPDIR counts as unset and falls back to /tmp; mkdtemp rewrites the six X
        // characters in place, which is why the pattern is passed as writable data and then kept
        // as the folder name.
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tarvex-cfile.XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override
    {
        // rm -rf also removes what a test leaves behind, such as a file chmod-ed to 0 or a folder
        // it created.
        const std::string cmd = "rm -rf '" + m_dir + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
    }

    std::string Path(const char* name) const { return m_dir + "/" + name; }

    // Returns the whole file as bytes, or an empty string when it cannot be opened, so callers
    // cannot tell a missing file from an empty one.
    static std::string Slurp(const std::string& path)
    {
        std::string out;
        if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
            char buf[4096];
            std::size_t n;
            // Reads 4096-byte chunks until fread returns 0 at the end of the file or on an error.
            while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
                out.append(buf, n);
            std::fclose(f);
        }
        return out;
    }

    // ASSERT_NE inside a void helper returns only from Spit, not from the calling test, so the
    // test carries on after a failed open.
    static void Spit(const std::string& path, const std::string& bytes)
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
        std::fclose(f);
    }

    std::string m_dir;
};

TEST_F(CFileTest, SavesAndOpensAQuotePageFile)
{
    const std::string path = Path("page.quo");
    {
        CStringList list;
        list.AddTail("ABC");
        list.AddTail("XYZ");
        CFile file;
        ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive));
        CArchive ar(&file, CArchive::store);
        list.Serialize(ar);
        ar.Close();
        file.Close();
    }
    // Expected file is 10 bytes: two bytes for the count 2 (low byte first), then for each string
    // one length byte 3 and its three characters, so 2 + 4 + 4 = 10.
    EXPECT_EQ(Slurp(path), std::string("\x02\x00\x03"
                                       "ABC\x03"
                                       "XYZ",
                                       10));

    CFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead | CFile::shareDenyWrite));
    // The length read back equals the 10 bytes checked above, and the path and bare file name come
    // from the string given to Open.
    EXPECT_EQ(file.GetLength(), 10u);
    EXPECT_EQ(file.GetFilePath().str(), path);
    EXPECT_EQ(file.GetFileName().str(), "page.quo");
    CArchive ar(&file, CArchive::load);
    CStringList loaded;
    loaded.Serialize(ar);
    ASSERT_EQ(loaded.GetCount(), 2);
    EXPECT_EQ(loaded.GetHead().str(), "ABC");
    EXPECT_EQ(loaded.GetTail().str(), "XYZ");
}

TEST_F(CFileTest, ReadReturnsZeroAtTheEndAndCreateTruncatesUnlessAsked)
{
    const std::string path = Path("data");
    Spit(path, "hello");
    {
        CFile file;
        ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead));
        char buf[16] = {};
        // buf is zeroed and holds 16 bytes, so after 5 bytes are read std::string(buf) stops at
        // the first zero and gives "hello".
        EXPECT_EQ(file.Read(buf, sizeof buf), 5u);
        EXPECT_EQ(std::string(buf), "hello");
        // A read at the end returns 0 rather than failing, and leaves the position at 5.
        EXPECT_EQ(file.Read(buf, sizeof buf), 0u);
        EXPECT_EQ(file.GetPosition(), 5u);
        // Seek returns the new position counted from the start, so the next two bytes read are
        // "el".
        EXPECT_EQ(file.Seek(1, CFile::begin), 1u);
        EXPECT_EQ(file.Read(buf, 2), 2u);
        EXPECT_EQ(std::string(buf, 2), "el");
    }
    {
        CFile file;
        // modeNoTruncate keeps the existing 5 bytes even though modeCreate is given.
        ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite));
        EXPECT_EQ(file.GetLength(), 5u);
    }
    {
        CFile file;
        // Without modeNoTruncate the same open empties the file, so only "new" remains afterwards.
        ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
        EXPECT_EQ(file.GetLength(), 0u);
        file.Write("new", 3);
        file.Flush();
        file.Close();
        EXPECT_FALSE(file.IsOpen());
        file.Close(); // closing twice is harmless
    }
    EXPECT_EQ(Slurp(path), "new");
}

// One row of the failure table: a label for SCOPED_TRACE, the path, the open flags, and the
// expected cause and errno.
struct OpenFailure {
    const char* name;
    std::string path;
    UINT flags;
    int cause;
    int osError;
};

TEST_F(CFileTest, OpenFailuresReportCauseErrnoAndName)
{
    Spit(Path("plain"), "x");
    ASSERT_EQ(::mkdir(Path("folder").c_str(), 0755), 0);
    // The 5000-character name is longer than a file name may be, giving ENAMETOOLONG; the empty
    // name fails with ENOENT and is expected to be reported as fileNotFound.
    const OpenFailure cases[] = {
        { "missing file", Path("missing.quo"), CFile::modeRead, CFileException::fileNotFound, ENOENT },
        { "missing folder", Path("nowhere/x.quo"), CFile::modeCreate | CFile::modeWrite, CFileException::fileNotFound,
          ENOENT },
        { "file used as folder", Path("plain/x.quo"), CFile::modeRead, CFileException::badPath, ENOTDIR },
        { "folder opened for reading", Path("folder"), CFile::modeRead, CFileException::accessDenied, EISDIR },
        { "folder opened for writing", Path("folder"), CFile::modeReadWrite, CFileException::accessDenied, EISDIR },
        { "name too long", Path(std::string(5000, 'n').c_str()), CFile::modeRead, CFileException::badPath,
          ENAMETOOLONG },
        { "empty name", "", CFile::modeRead, CFileException::fileNotFound, ENOENT },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CFile file;
        CFileException error;
        // With an error object, Open returns false and fills it in instead of throwing; the name
        // stored is exactly the path given.
        EXPECT_FALSE(file.Open(c.path.c_str(), c.flags, &error));
        EXPECT_FALSE(file.IsOpen());
        EXPECT_EQ(error.m_cause, c.cause);
        EXPECT_EQ(error.m_lOsError, c.osError);
        EXPECT_EQ(error.m_strFileName.str(), c.path);
        EXPECT_FALSE(file.Open(c.path.c_str(), c.flags)); // no error object: still no throw
    }
    // The constructor form has no way to return false, so the same failure is expected to surface
    // as a thrown CFileException.
    EXPECT_THROW(CFile(Path("missing.quo").c_str(), CFile::modeRead), CFileException);
}

TEST_F(CFileTest, UnreadableFileIsAccessDenied)
{
    // Permission bits do not stop root, so under root the chmod to 0 would not cause a denial.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    const std::string path = Path("secret.quo");
    Spit(path, "x");
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    CFile file;
    CFileException error;
    EXPECT_FALSE(file.Open(path.c_str(), CFile::modeRead, &error));
    EXPECT_EQ(error.m_cause, CFileException::accessDenied);
    EXPECT_EQ(error.m_lOsError, EACCES);
}

TEST_F(CFileTest, ExclusiveAccessShutsOutOtherOpens)
{
    const std::string path = Path("shared.quo");
    Spit(path, "x");
    {
        CFile writer;
        ASSERT_TRUE(writer.Open(path.c_str(), CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive));
        CFile reader;
        CFileException error;
        // While an exclusive holder is open, a shareDenyWrite reader is refused with
        // sharingViolation.
        EXPECT_FALSE(reader.Open(path.c_str(), CFile::modeRead | CFile::shareDenyWrite, &error));
        EXPECT_EQ(error.m_cause, CFileException::sharingViolation);
        CFile anyone;
        // The test expects a shareDenyNone open to succeed even beside the exclusive holder.
        EXPECT_TRUE(anyone.Open(path.c_str(), CFile::modeRead | CFile::shareDenyNone));
    }
    Spit(path, "x"); // the exclusive open above emptied it
    {
        CFile reader1;
        CFile reader2;
        // Two readers that both deny writing can hold the file at the same time.
        ASSERT_TRUE(reader1.Open(path.c_str(), CFile::modeRead | CFile::shareDenyWrite));
        EXPECT_TRUE(reader2.Open(path.c_str(), CFile::modeRead | CFile::shareDenyWrite));
        // A saver must not empty a file that a reader holds: the refusal
        // comes before the truncation.
        CFile writer;
        CFileException error;
        EXPECT_FALSE(
            writer.Open(path.c_str(), CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive, &error));
        EXPECT_EQ(error.m_cause, CFileException::sharingViolation);
    }
    // Reading with stdio confirms the refused exclusive open did not truncate the file.
    EXPECT_EQ(Slurp(path), "x");
}

TEST_F(CFileTest, WriteOnAFullDiskThrowsDiskFull)
{
    CFile file;
    // Opening /dev/full succeeds, but every write to it fails with ENOSPC; the test is skipped
    // where the device is missing.
    if (!file.Open("/dev/full", CFile::modeWrite))
        GTEST_SKIP() << "/dev/full is not available";
    const std::vector<char> data(100, 'x');
    // Write has no error-object form here, so a failed write can only be seen as a thrown
    // CFileException carrying the cause, errno and name.
    try {
        file.Write(data.data(), static_cast<UINT>(data.size()));
        FAIL() << "a write to a full disk must throw";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::diskFull);
        EXPECT_EQ(e.m_lOsError, ENOSPC);
        EXPECT_EQ(e.m_strFileName.str(), "/dev/full");
    }
}

TEST_F(CFileTest, ErrnoMapping)
{
    // Several errno values share one cause, such as EACCES, EPERM, EROFS and EISDIR all giving
    // accessDenied; EPROTO stands for an errno with no specific cause and is expected to give
    // genericException.
    const std::pair<int, int> cases[] = {
        { ENOENT, CFileException::fileNotFound }, { EACCES, CFileException::accessDenied },
        { EPERM, CFileException::accessDenied },  { EROFS, CFileException::accessDenied },
        { EISDIR, CFileException::accessDenied }, { ENOSPC, CFileException::diskFull },
        { EDQUOT, CFileException::diskFull },     { ENAMETOOLONG, CFileException::badPath },
        { ENOTDIR, CFileException::badPath },     { EMFILE, CFileException::tooManyOpenFiles },
        { EIO, CFileException::hardIO },          { EPROTO, CFileException::genericException },
    };
    for (const auto& [err, cause] : cases)
        EXPECT_EQ(CFileException::OsErrorToException(err), cause) << "errno " << err;
}

} // namespace
