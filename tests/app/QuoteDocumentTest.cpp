/*
 * Tests the quote page document in four areas: the table of rows it owns and frees, the stored
 * form of its ticker list, how opening and saving report errors and leave the disk, and how it
 * notifies attached views. Helpers turn ticker lists into standard strings and back, make a
 * private temporary folder that is removed afterwards, and write or read raw file bytes so each
 * case can compare the exact stored form. Save tests reach the temporary file the save writes
 * through by overriding CreateSaveFile, either to inject failing writes or to inspect the
 * descriptor. CountedRow's static counter is shared by all tests and must be back at zero after
 * each.
 */
#include "CArchive.h"
#include "CFile.h"
#include "CFileException.h"
#include "CMemFile.h"
#include "CRowList.h"
#include "CStringList.h"
#include "CTarvexDoc.h"
#include "CView.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

// A Quote row that counts its living instances, so a leak or a double
// delete shows without a sanitizer too.
class CountedRow : public CStringList {
public:
    // The counter rises on every construction, so tests can compare it with the number of rows
    // they made.
    CountedRow() : CStringList(10) { ++s_nAlive; }
    // This runs when the row list deletes a row through a base pointer, so a row freed twice would
    // push the count below zero.
    ~CountedRow() override { --s_nAlive; }
    static int s_nAlive;
};
// Every test that makes CountedRow objects expects the count back at zero, so a leak in one test
// also shows in later checks.
int CountedRow::s_nAlive = 0;

// Copies the ticker list from head to tail into standard strings so whole lists can be compared
// with EXPECT_EQ; an empty list gives an empty vector.
std::vector<std::string> Tickers(const CTarvexDoc& doc)
{
    std::vector<std::string> out;
    for (POSITION pos = doc.m_tickerList.GetHeadPosition(); pos;)
        out.push_back(doc.m_tickerList.GetNext(pos).str());
    return out;
}

// Appends in order and keeps empty and repeated symbols, so tests can build lists the serializer
// must keep exactly as given.
void AddTickers(CTarvexDoc& doc, const std::vector<std::string>& tickers)
{
    for (const std::string& t : tickers)
        doc.m_tickerList.AddTail(CString(t));
}

class TempDir {
public:
    // Uses TMPDIR unless it is unset or empty, and falls back to /tmp otherwise. mkdtemp replaces
    // the six X characters in place, and a failure throws so no test runs without its folder.
    TempDir()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tarvex-doc.XXXXXX";
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
    }
    // Removes the folder and everything in it; the error_code overload keeps a failed removal from
    // throwing out of a destructor.
    ~TempDir()
    {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    // Copying is forbidden because each copy would remove the same folder.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // Joins a name onto the folder, so dir / "page.quo" gives "<folder>/page.quo"; a name with a
    // slash, such as "real/page.quo", gives a nested path.
    std::string operator/(const std::string& name) const { return (m_path / name).string(); }
    // Lists only the top-level names, sorted, so tests can assert that a save left nothing beside
    // the target.
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(m_path))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    fs::path m_path;
};

// Truncates any existing file so each case sees exactly these bytes; a path that cannot be opened
// reports no error here.
void WriteBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Reads the whole file as raw bytes; a missing file gives an empty vector.
Bytes ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The row list owns its rows. DeleteAll frees all 25, and the destructor frees the two added
// afterwards, each exactly once.
TEST(RowList, DeleteAllAndDestructorFreeEveryRowOnce)
{
    {
        CRowList rows;
        for (int i = 0; i < 25; ++i) { // more than two node blocks
            auto* pRow = new CountedRow;
            pRow->AddTail("CELL");
            rows.AddTail(pRow);
        }
        EXPECT_EQ(CountedRow::s_nAlive, 25);
        rows.DeleteAll();
        EXPECT_EQ(CountedRow::s_nAlive, 0);
        EXPECT_TRUE(rows.IsEmpty());

        rows.DeleteAll(); // emptying an empty table is harmless
        rows.AddTail(new CountedRow);
        rows.AddTail(new CountedRow);
    }
    // Checked after the scope ends, so the list destructor has already run on the two remaining
    // rows.
    EXPECT_EQ(CountedRow::s_nAlive, 0);
}

// Each row holds one cell, so reading each row's head while walking from the list head must give
// the cells in insertion order.
TEST(RowList, GetNextWalksQuoteRowsInOrder)
{
    CRowList rows;
    for (const char* cell : { "A", "B", "C" }) {
        auto* pRow = new CStringList(10);
        pRow->AddTail(cell);
        rows.AddTail(pRow);
    }
    std::string seen;
    for (POSITION pos = rows.GetHeadPosition(); pos;)
        seen += rows.GetNext(pos)->GetHead().str();
    EXPECT_EQ(seen, "ABC");
}

TEST(QuoteDocument, NewPageIsEmpty)
{
    // Made the way the document template makes it.
    const CRuntimeClass* pClass = RUNTIME_CLASS(CTarvexDoc);
    EXPECT_STREQ(pClass->m_lpszClassName, "CTarvexDoc");
    // CreateObject returns a heap object that the unique_ptr frees; the dynamic_cast confirms that
    // the runtime class builds a CTarvexDoc.
    std::unique_ptr<CObject> pObject(pClass->CreateObject());
    auto* pDoc = dynamic_cast<CTarvexDoc*>(pObject.get());
    ASSERT_NE(pDoc, nullptr);
    EXPECT_TRUE(pDoc->IsKindOf(RUNTIME_CLASS(CDocument)));
    CTarvexDoc& doc = *pDoc;
    EXPECT_EQ(doc.m_bBusy, FALSE);
    // OnNewDocument must succeed and leave the lists, page text, busy flag, modified flag, path
    // and error message empty or cleared.
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_TRUE(doc.m_tickerList.IsEmpty());
    EXPECT_TRUE(doc.m_rowList.IsEmpty());
    EXPECT_TRUE(doc.m_strPage.IsEmpty());
    EXPECT_EQ(doc.m_bBusy, FALSE);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_TRUE(doc.GetPathName().IsEmpty());
    EXPECT_TRUE(doc.GetErrorMessage().IsEmpty());
}

TEST(QuoteDocument, DestroyingAPageFreesItsRows)
{
    {
        // Rows put on the document's row list are freed with the document, so the counter is zero
        // once the scope ends.
        CTarvexDoc doc;
        doc.m_rowList.AddTail(new CountedRow);
        doc.m_rowList.AddTail(new CountedRow);
    }
    EXPECT_EQ(CountedRow::s_nAlive, 0);
}

TEST(QuoteDocument, SerializeStoresOnlyTheTickerList)
{
    // The page text and the row list are filled too, to show that neither of them reaches the
    // archive.
    CTarvexDoc doc;
    AddTickers(doc, { "ABC", "XYZ" });
    doc.m_strPage = "<table>";
    doc.m_rowList.AddTail(new CStringList(10));

    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        doc.Serialize(ar);
        ar.Close();
    }
    // A two-byte count with the low byte first (2, 0), then each string as a one-byte length
    // followed by its characters: 3 ABC, 3 XYZ, ten bytes in all.
    const std::vector<BYTE> expected = { 0x02, 0x00, 0x03, 'A', 'B', 'C', 0x03, 'X', 'Y', 'Z' };
    EXPECT_EQ(file.GetBuffer(), expected);
}

TEST(QuoteDocument, SerializeRoundTripKeepsEmptyAndDuplicateSymbols)
{
    // An empty symbol, a repeated one and one of 300 characters, too long for a one-byte length,
    // must all come back unchanged and in order.
    const std::vector<std::string> tickers = { "ABC", "", "XYZ", "ABC", std::string(300, 'Q') };
    CTarvexDoc out;
    AddTickers(out, tickers);
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        out.Serialize(ar);
        ar.Close();
    }
    // The reading file is built from what Detach returns from the written one, so the load sees
    // the bytes the store produced.
    CMemFile in(file.Detach());
    CTarvexDoc doc;
    {
        CArchive ar(&in, CArchive::load);
        doc.Serialize(ar);
        ar.Close();
    }
    EXPECT_EQ(Tickers(doc), tickers);
}

// One open case: a name for the trace, the file bytes, whether OnOpenDocument should succeed, and
// the tickers expected afterwards, which are empty on failure.
struct OpenCase {
    const char* name;
    Bytes bytes;
    bool ok;
    std::vector<std::string> tickers;
};

TEST(QuoteDocument, OpenDocumentLoadsOrRefusesWholeFiles)
{
    // An empty file and a zero count both load as an empty list, and a byte after the last string
    // is ignored. The wide case has the marker FF FE FF, then length 3 and two bytes per
    // character. The refusals cover a count larger than the strings present, a string or count cut
    // short, oversized length or count values, and a second wide marker.
    const OpenCase cases[] = {
        { "empty file", {}, true, {} },
        { "empty list", { 0x00, 0x00 }, true, {} },
        { "two symbols", { 0x02, 0x00, 0x03, 'A', 'B', 'C', 0x03, 'X', 'Y', 'Z' }, true, { "ABC", "XYZ" } },
        { "a byte after the last string", { 0x01, 0x00, 0x01, 'A', 0x7F }, true, { "A" } },
        { "wide string", { 0x01, 0x00, 0xFF, 0xFE, 0xFF, 0x03, 'A', 0, 'B', 0, 'C', 0 }, true, { "ABC" } },
        { "count promises more strings", { 0x03, 0x00, 0x03, 'A', 'B', 'C', 0x03, 'X', 'Y', 'Z' }, false, {} },
        { "string cut short", { 0x01, 0x00, 0x05, 'A', 'B' }, false, {} },
        { "count cut short", { 0x01 }, false, {} },
        { "huge length", { 0x02, 0x00, 0x01, 'A', 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'B' }, false, {} },
        { "huge count", { 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 'A' }, false, {} },
        { "two wide markers", { 0x02, 0x00, 0x01, 'A', 0xFF, 0xFE, 0xFF, 0xFF, 0xFE, 0xFF, 0x01, 'B', 0 }, false, {} },
    };
    TempDir dir;
    // Each case uses a fresh document and overwrites the same path.
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / "page.quo";
        WriteBytes(path, c.bytes);
        CTarvexDoc doc;
        // Every refusal must give the same format message, leave no partly loaded tickers, and
        // keep the modified flag clear and the rows empty.
        EXPECT_EQ(doc.OnOpenDocument(path.c_str()), c.ok ? TRUE : FALSE);
        EXPECT_EQ(Tickers(doc), c.tickers);
        EXPECT_EQ(doc.GetErrorMessage().str(), c.ok ? "" : "Unexpected file format.");
        EXPECT_FALSE(doc.IsModified());
        EXPECT_TRUE(doc.m_rowList.IsEmpty());
    }
}

TEST(QuoteDocument, OpenDocumentNamesTheFileThatCannotBeOpened)
{
    TempDir dir;
    CTarvexDoc doc;
    // The message includes the full path, so a missing file and a folder are told apart by their
    // text.
    const std::string missing = dir / "missing.quo";
    EXPECT_FALSE(doc.OnOpenDocument(missing.c_str()));
    EXPECT_EQ(doc.GetErrorMessage().str(), missing + " was not found.");

    const std::string folder = dir / "folder.quo";
    fs::create_directory(folder);
    EXPECT_FALSE(doc.OnOpenDocument(folder.c_str()));
    EXPECT_EQ(doc.GetErrorMessage().str(), "Access to " + folder + " was denied.");

    const std::string good = dir / "good.quo";
    WriteBytes(good, { 0x01, 0x00, 0x01, 'A' });
    // The same document is reused, so a success must clear the message left by the folder attempt.
    EXPECT_TRUE(doc.OnOpenDocument(good.c_str()));
    EXPECT_TRUE(doc.GetErrorMessage().IsEmpty()); // no stale text after success
}

// A page whose Serialize fails in a way no file error explains.
class ThrowingDoc : public CTarvexDoc {
public:
    // Throws a standard exception rather than a file exception, on both load and store.
    void Serialize(CArchive&) override { throw std::runtime_error("boom"); }
};

TEST(QuoteDocument, NoExceptionLeavesOpenOrSave)
{
    TempDir dir;
    const std::string path = dir / "page.quo";
    WriteBytes(path, { 0x01, 0x00, 0x01, 'A' });
    ThrowingDoc doc;
    // Any exception from Serialize is caught inside open and save, which then return FALSE with a
    // generic message.
    EXPECT_FALSE(doc.OnOpenDocument(path.c_str()));
    EXPECT_EQ(doc.GetErrorMessage().str(), "Failed to open document.");
    EXPECT_FALSE(doc.OnSaveDocument(path.c_str()));
    EXPECT_EQ(doc.GetErrorMessage().str(), "Failed to save document.");
    // The failed save must keep the existing file's bytes and add no other entry to the folder.
    EXPECT_EQ(ReadBytes(path), Bytes({ 0x01, 0x00, 0x01, 'A' }));
    EXPECT_EQ(dir.Entries(), std::vector<std::string>({ "page.quo" }));
}

TEST(QuoteDocument, SaveThenOpenGivesTheSameList)
{
    TempDir dir;
    const std::string path = dir / "page.quo";
    CTarvexDoc doc;
    // An empty symbol is stored as length 0 and a repeat is stored again: count 4, then 4 MSFT, 0,
    // 3 IBM, 3 IBM.
    AddTickers(doc, { "MSFT", "", "IBM", "IBM" });
    doc.SetModifiedFlag(TRUE);
    ::umask(022);
    ASSERT_TRUE(doc.OnSaveDocument(path.c_str())) << doc.GetErrorMessage().str();
    // A successful save clears both the modified flag and the error message.
    EXPECT_FALSE(doc.IsModified());
    EXPECT_TRUE(doc.GetErrorMessage().IsEmpty());
    EXPECT_EQ(ReadBytes(path),
              Bytes({ 0x04, 0x00, 0x04, 'M', 'S', 'F', 'T', 0x00, 0x03, 'I', 'B', 'M', 0x03, 'I', 'B', 'M' }));
    // A file newly created by the save must get rw-r--r--, the mode expected with the 022 umask
    // set above.
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    // Only the target remains, so the save left no temporary file behind.
    EXPECT_EQ(dir.Entries(), std::vector<std::string>({ "page.quo" }));

    CTarvexDoc reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(path.c_str()));
    EXPECT_EQ(Tickers(reopened), Tickers(doc));

    // Saving over it again keeps the file's own permission bits.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    CTarvexDoc empty;
    // An empty document stores only the zero count, 00 00, over the old contents.
    ASSERT_TRUE(empty.OnSaveDocument(path.c_str()));
    EXPECT_EQ(ReadBytes(path), Bytes({ 0x00, 0x00 }));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The 0640 set before this save survives it, so an existing file keeps its mode rather than
    // getting a fresh one.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// A file whose writes fail, as on a full disk or a broken device.
class FailingFile : public CFile {
public:
    // The descriptor goes to the CFile base unchanged, and only Write is replaced.
    FailingFile(int hFile, int cause) : CFile(hFile), m_cause(cause) {}
    // Every write throws a file exception that carries the chosen cause, as a full disk would.
    void Write(const void*, UINT) override { CFileException::Throw(m_cause, -1, nullptr); }

private:
    int m_cause;
};

class FailingWriteDoc : public CTarvexDoc {
public:
    explicit FailingWriteDoc(int cause) : m_cause(cause) {}

protected:
    // Replaces the hook that wraps the save's temporary file descriptor, so every write of that
    // save fails.
    std::unique_ptr<CFile> CreateSaveFile(int hFile, LPCSTR) override
    {
        return std::make_unique<FailingFile>(hFile, m_cause);
    }

private:
    int m_cause;
};

TEST(QuoteDocument, FailedWriteLeavesTheOldFileAsItWas)
{
    struct Case {
        int cause;
        const char* message;
    };
    // A disk-full cause has its own message, while another file exception cause falls back to the
    // generic save message.
    const Case cases[] = {
        { CFileException::diskFull, "There is not enough space on the disk." },
        { CFileException::genericException, "Failed to save document." },
    };
    TempDir dir;
    const std::string path = dir / "page.quo";
    const Bytes old = { 0x01, 0x00, 0x03, 'O', 'L', 'D' };
    WriteBytes(path, old);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        FailingWriteDoc doc(c.cause);
        AddTickers(doc, { "NEW", "NEWER" });
        doc.SetModifiedFlag(TRUE);
        // Each case builds a new document, so the message and modified flag come from this one
        // failed save only.
        EXPECT_FALSE(doc.OnSaveDocument(path.c_str()));
        EXPECT_EQ(doc.GetErrorMessage().str(), c.message);
        EXPECT_TRUE(doc.IsModified()); // the changes are still unsaved
        EXPECT_EQ(ReadBytes(path), old);
        EXPECT_EQ(dir.Entries(), std::vector<std::string>({ "page.quo" })); // no temporary file left
    }
}

// Notes whether the save's temporary file would outlive an exec.
class DescriptorCheckingDoc : public CTarvexDoc {
public:
    // Starts at -1, so a save that never reaches CreateSaveFile fails the >= 0 check below.
    int m_nDescriptorFlags = -1;

protected:
    std::unique_ptr<CFile> CreateSaveFile(int hFile, LPCSTR lpszTempName) override
    {
        // Reads the flags first and then defers to the base hook, so the real save still runs and
        // must succeed.
        m_nDescriptorFlags = ::fcntl(hFile, F_GETFD);
        return CTarvexDoc::CreateSaveFile(hFile, lpszTempName);
    }
};

TEST(QuoteDocument, SaveTemporaryFileIsClosedOnExec)
{
    // A program started while a save runs (the help opener) must not
    // inherit the half-written file.
    TempDir dir;
    DescriptorCheckingDoc doc;
    AddTickers(doc, { "ABC" });
    ASSERT_TRUE(doc.OnSaveDocument((dir / "page.quo").c_str()));
    ASSERT_GE(doc.m_nDescriptorFlags, 0);
    // FD_CLOEXEC must be set on the descriptor of the save's temporary file.
    EXPECT_NE(doc.m_nDescriptorFlags & FD_CLOEXEC, 0);
}

TEST(QuoteDocument, SaveIntoMissingFolderFailsAndCreatesNothing)
{
    TempDir dir;
    // The parent folder does not exist, so the save is refused with the invalid-path message and
    // creates nothing.
    const std::string path = dir / "no-such-folder/page.quo";
    CTarvexDoc doc;
    AddTickers(doc, { "ABC" });
    EXPECT_FALSE(doc.OnSaveDocument(path.c_str()));
    EXPECT_EQ(doc.GetErrorMessage().str(), path + " contains an invalid path.");
    EXPECT_TRUE(dir.Entries().empty());

    const std::string folder = dir / "folder.quo";
    fs::create_directory(folder);
    // Saving onto a folder is refused with the access message, and the folder is left in place.
    EXPECT_FALSE(doc.OnSaveDocument(folder.c_str()));
    EXPECT_EQ(doc.GetErrorMessage().str(), "Access to " + folder + " was denied.");
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(dir.Entries(), std::vector<std::string>({ "folder.quo" }));
}

TEST(QuoteDocument, SaveThroughSymlinkUpdatesTheTargetAndKeepsTheLink)
{
    TempDir dir;
    fs::create_directory(dir / "real");
    const std::string target = dir / "real/page.quo";
    WriteBytes(target, { 0x00, 0x00 });
    const std::string link = dir / "link.quo";
    // The link target is relative, so it resolves from the link's own folder.
    fs::create_symlink("real/page.quo", link);
    const std::string dangling = dir / "later.quo";
    // This link dangles because its target does not exist yet.
    fs::create_symlink("real/later.quo", dangling);

    CTarvexDoc doc;
    AddTickers(doc, { "ABC" });
    ASSERT_TRUE(doc.OnSaveDocument(link.c_str())) << doc.GetErrorMessage().str();
    // After the save, the link is still a link and its target holds the new bytes.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadBytes(target), Bytes({ 0x01, 0x00, 0x03, 'A', 'B', 'C' }));

    // A link to a file not made yet gets its target created.
    ASSERT_TRUE(doc.OnSaveDocument(dangling.c_str())) << doc.GetErrorMessage().str();
    EXPECT_TRUE(fs::is_symlink(dangling));
    EXPECT_EQ(ReadBytes(dir / "real/later.quo"), Bytes({ 0x01, 0x00, 0x03, 'A', 'B', 'C' }));

    // No temporary file or replacement file is left at the top level, and real holds just the two
    // targets.
    EXPECT_EQ(dir.Entries(), std::vector<std::string>({ "later.quo", "link.quo", "real" }));
    std::vector<std::string> inReal;
    for (const auto& e : fs::directory_iterator(dir / "real"))
        inReal.push_back(e.path().filename().string());
    std::sort(inReal.begin(), inReal.end());
    EXPECT_EQ(inReal, std::vector<std::string>({ "later.quo", "page.quo" }));
}

// A view without a window that records what it is told.
class RecordingView : public CView {
public:
    RecordingView(std::string name, std::vector<std::string>& log) : m_name(std::move(name)), m_log(log)
    {
        // Auto-delete is turned off because these views live on the stack.
        m_bAutoDelete = FALSE;
    }
    // Logs one line per call, naming the receiver, the sender (or nobody), the hint number and
    // whether an object came along.
    void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override
    {
        const auto* pFrom = dynamic_cast<RecordingView*>(pSender);
        m_log.push_back(m_name + " from " + (pFrom ? pFrom->m_name : "nobody") + " hint " + std::to_string(lHint)
                        + (pHint ? " with object" : ""));
    }

private:
    std::string m_name;
    // A reference to a log owned by the test, which must outlive the view.
    std::vector<std::string>& m_log;
};

TEST(QuoteDocument, UpdateAllViewsTellsEveryViewButTheSender)
{
    std::vector<std::string> log;
    CTarvexDoc doc;
    RecordingView a("A", log), b("B", log), c("C", log);
    doc.AddView(&a);
    doc.AddView(&b);
    doc.AddView(&c);
    // AddView attaches the view, so its GetDocument returns this document.
    EXPECT_EQ(b.GetDocument(), &doc);

    std::vector<CView*> order;
    for (POSITION pos = doc.GetFirstViewPosition(); pos;)
        order.push_back(doc.GetNextView(pos));
    // Views are kept in the order they were added.
    EXPECT_EQ(order, std::vector<CView*>({ &a, &b, &c }));

    // A null sender reaches every view. With b as sender, b is skipped, which gives three lines
    // and then two.
    doc.UpdateAllViews(nullptr, 0, nullptr);
    CStringList hint(10);
    doc.UpdateAllViews(&b, 7, &hint);
    EXPECT_EQ(log, std::vector<std::string>({ "A from nobody hint 0", "B from nobody hint 0", "C from nobody hint 0",
                                              "A from B hint 7 with object", "C from B hint 7 with object" }));

    log.clear();
    // After RemoveView the view no longer points to any document.
    doc.RemoveView(&a);
    EXPECT_EQ(a.GetDocument(), nullptr);
    {
        RecordingView shortLived("D", log);
        doc.AddView(&shortLived);
    } // a view that goes away leaves the document
    // The default arguments send hint 0 and no object; A, which was removed, and D, which was
    // destroyed, get nothing.
    doc.UpdateAllViews(nullptr);
    EXPECT_EQ(log, std::vector<std::string>({ "B from nobody hint 0", "C from nobody hint 0" }));
    EXPECT_EQ(doc.GetViewCount(), 2);
}

} // namespace
