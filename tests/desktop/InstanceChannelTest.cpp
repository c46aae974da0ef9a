// The single-instance channel: who becomes primary, what reaches the
// primary's handler, and what a hostile or broken client cannot do to it.
#include "CInstanceChannel.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <future>
#include <string>

#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using ClaimStatus = CInstanceChannel::ClaimStatus;

// Writes v most significant byte first; for example 70000 becomes the bytes 00 01 11 70.
void AppendU32(QByteArray& out, quint32 v)
{
    out.append(static_cast<char>(v >> 24)).append(static_cast<char>(v >> 16));
    out.append(static_cast<char>(v >> 8)).append(static_cast<char>(v));
}

// Frame layout: the magic "TVX1", a 4-byte payload length, then a payload holding a 4-byte path
// count followed by each path's 4-byte length and bytes; one path of 5 bytes gives a 13-byte
// payload and a 21-byte frame.
QByteArray Frame(const QList<QByteArray>& paths)
{
    QByteArray payload;
    AppendU32(payload, static_cast<quint32>(paths.size()));
    for (const QByteArray& p : paths) {
        AppendU32(payload, static_cast<quint32>(p.size()));
        payload += p;
    }
    QByteArray frame("TVX1");
    AppendU32(frame, static_cast<quint32>(payload.size()));
    return frame + payload;
}

// Runs a blocking client off the main thread while the main thread keeps
// the primary's event loop turning.
template <class F>
auto RunAside(F f) -> decltype(f())
{
    // The client runs on its own thread while qWaitFor keeps processing the main thread's events
    // for up to 30 s, so the primary can accept and answer; future.get then returns the result or
    // rethrows the client's exception.
    auto future = std::async(std::launch::async, f);
    EXPECT_TRUE(QTest::qWaitFor([&]() { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                                30000));
    return future.get();
}

// connected reports whether the connect succeeded, closedByPeer whether the socket had left the
// connected state by the end, and reply holds every byte received.
struct Exchange {
    bool connected = false;
    bool closedByPeer = false;
    QByteArray reply;
};

// Sends raw bytes, then reads until the primary closes or the time is up.
Exchange RawExchange(const QString& path, const QByteArray& bytes, int timeoutMs)
{
    Exchange result;
    QLocalSocket socket;
    socket.connectToServer(path);
    // If no connection is made within 2 s, the result says not connected and nothing is sent.
    if (!socket.waitForConnected(2000))
        return result;
    result.connected = true;
    if (!bytes.isEmpty()) {
        socket.write(bytes);
        // Blocks until every byte has been handed to the socket or a 2 s wait fails.
        while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(2000)) {
        }
    }
    const QDeadlineTimer deadline(timeoutMs);
    // The loop ends when the peer closes, the deadline passes, or no data arrives within the time
    // left.
    while (socket.state() == QLocalSocket::ConnectedState && !deadline.hasExpired()) {
        if (!socket.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            break;
        result.reply += socket.readAll();
    }
    // The last readAll collects bytes that arrived together with the close.
    result.reply += socket.readAll();
    // Any state other than connected counts, so a reset or error also reads as closed by the peer.
    result.closedByPeer = socket.state() != QLocalSocket::ConnectedState;
    return result;
}

class InstanceChannelTest : public ::testing::Test {
protected:
    // Each test points XDG_RUNTIME_DIR at its own fresh folder, so socket and lock files never
    // meet those of another test; the previous values are saved for TearDown.
    void SetUp() override
    {
        ASSERT_TRUE(m_runtime.isValid());
        ASSERT_TRUE(m_files.isValid());
        m_savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        m_savedTmp = qgetenv("TMPDIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
        // The process id plus a counter gives each test a channel name unique within this run and
        // among test processes running at the same time.
        static int counter = 0;
        m_name = QStringLiteral("chan-%1-%2").arg(QCoreApplication::applicationPid()).arg(++counter);
    }
    void TearDown() override
    {
        Restore("XDG_RUNTIME_DIR", m_savedRuntime);
        Restore("TMPDIR", m_savedTmp);
    }
    // qgetenv returns a null array for an unset variable, so restoring one unsets it rather than
    // setting it to an empty value.
    static void Restore(const char* name, const QByteArray& value)
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }

    // Each file holds "3\n" and is closed when the QFile goes out of scope; the path is returned
    // even if the open failed, leaving the EXPECT to report it.
    QString MakeFile(const QString& relative)
    {
        QString path = m_files.filePath(relative);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("3\n");
        return path;
    }

    // Claims the channel and installs a handler that appends every received path list to
    // m_requests, which tests then poll.
    std::unique_ptr<CInstanceChannel> ClaimPrimary()
    {
        ClaimStatus status = ClaimStatus::Unavailable;
        QString error;
        auto channel = CInstanceChannel::Claim(m_name, &status, &error);
        EXPECT_TRUE(channel) << qPrintable(error);
        EXPECT_EQ(status, ClaimStatus::Primary);
        if (channel)
            channel->SetOpenRequestHandler([this](const QStringList& paths) { m_requests << paths; });
        return channel;
    }

    // The socket is expected at the runtime folder joined with the channel name and ".socket".
    QString SocketFile() const { return m_runtime.filePath(m_name + QStringLiteral(".socket")); }

    QTemporaryDir m_runtime;
    QTemporaryDir m_files;
    QByteArray m_savedRuntime;
    QByteArray m_savedTmp;
    QString m_name;
    QList<QStringList> m_requests;
};

TEST_F(InstanceChannelTest, OnlyTheFirstClaimBecomesPrimaryUntilItEnds)
{
    auto primary = ClaimPrimary();
    ASSERT_TRUE(primary);
    EXPECT_EQ(primary->SocketPath(), SocketFile());

    // Only this user may reach the socket.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(SocketFile()).constData(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    // Masking with 077 keeps the group and other bits, which must all be clear.
    EXPECT_EQ(st.st_mode & 077, 0u);

    ClaimStatus status = ClaimStatus::Primary;
    QString error;
    // A second claim in the same process gives no channel and OtherRunning, with no error text
    // because nothing failed.
    EXPECT_FALSE(CInstanceChannel::Claim(m_name, &status, &error));
    EXPECT_EQ(status, ClaimStatus::OtherRunning);
    EXPECT_TRUE(error.isEmpty());
    // The rejected claim did not disturb the primary.
    EXPECT_TRUE(RunAside([this]() { return CInstanceChannel::SendToPrimary(m_name, {}, 5000); }));

    // Destroying the primary removes its socket file, after which a fresh claim becomes primary
    // again.
    primary.reset();
    EXPECT_FALSE(QFile::exists(SocketFile()));
    auto next = ClaimPrimary();
    EXPECT_TRUE(next);
}

TEST_F(InstanceChannelTest, OnlyAbsolutePathsOfExistingRegularFilesArePassedOn)
{
    auto primary = ClaimPrimary();
    ASSERT_TRUE(primary);
    const QString plain = MakeFile(QStringLiteral("plain.quo"));
    const QString spaced = MakeFile(QStringLiteral("with space \"q\".quo"));
    ASSERT_TRUE(QDir(m_files.path()).mkdir(QStringLiteral("folder.quo")));
    const QString link = m_files.filePath(QStringLiteral("link.quo"));
    ASSERT_TRUE(QFile::link(plain, link));
    const QString fifo = m_files.filePath(QStringLiteral("fifo.quo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    // Of the eight paths, four are expected through: plain, spaced, the cleaned
    // "folder.quo/../plain.quo" delivered as plain, and the link delivered under its own name
    // rather than its target.
    const QStringList sent = {
        plain,
        QStringLiteral("plain.quo"),                     // relative
        m_files.filePath(QStringLiteral("folder.quo")),  // a folder
        m_files.filePath(QStringLiteral("missing.quo")), // nothing there
        fifo,                                            // not a regular file
        spaced,
        m_files.filePath(QStringLiteral("folder.quo/../plain.quo")), // cleaned
        link,                                                        // a link to a file is fine
    };
    int accepted = -1;
    EXPECT_TRUE(RunAside([&]() { return CInstanceChannel::SendToPrimary(m_name, sent, 5000, &accepted); }));
    // accepted is the count the primary reports back, matching the four paths delivered to the
    // handler.
    EXPECT_EQ(accepted, 4);
    ASSERT_TRUE(QTest::qWaitFor([this]() { return !m_requests.isEmpty(); }, 5000));
    EXPECT_EQ(m_requests.value(0), QStringList({ plain, spaced, plain, link }));

    // No paths: the primary is asked only to come to the front.
    EXPECT_TRUE(RunAside([&]() { return CInstanceChannel::SendToPrimary(m_name, {}, 5000, &accepted); }));
    EXPECT_EQ(accepted, 0);
    ASSERT_TRUE(QTest::qWaitFor([this]() { return m_requests.size() == 2; }, 5000));
    EXPECT_TRUE(m_requests.value(1).isEmpty());
}

TEST_F(InstanceChannelTest, SendingWithoutPrimaryOrBeyondTheLimitsFails)
{
    const QString file = MakeFile(QStringLiteral("a.quo"));
    // With no primary listening, sending fails even for a valid file.
    EXPECT_FALSE(CInstanceChannel::SendToPrimary(m_name, { file }, 1000));

    auto primary = ClaimPrimary();
    ASSERT_TRUE(primary);
    QStringList many;
    // The loop runs kMaxPaths + 1 times, one path over the limit.
    for (int i = 0; i <= CInstanceChannel::kMaxPaths; ++i)
        many << file;
    EXPECT_FALSE(CInstanceChannel::SendToPrimary(m_name, many, 1000));
    // A 5001-character path, an empty path and a channel name containing "../" are each expected
    // to fail.
    EXPECT_FALSE(
        CInstanceChannel::SendToPrimary(m_name, { QStringLiteral("/") + QString(5000, QLatin1Char('a')) }, 1000));
    EXPECT_FALSE(CInstanceChannel::SendToPrimary(m_name, { QString() }, 1000));
    EXPECT_FALSE(CInstanceChannel::SendToPrimary(QStringLiteral("../escape"), { file }, 1000));
    // The short wait lets any wrongly delivered request reach the handler before the check.
    QTest::qWait(50);
    EXPECT_TRUE(m_requests.isEmpty());
}

TEST_F(InstanceChannelTest, MalformedMessagesAreDroppedAndThePrimaryKeepsServing)
{
    auto primary = ClaimPrimary();
    ASSERT_TRUE(primary);
    const QByteArray file = QFile::encodeName(MakeFile(QStringLiteral("a.quo")));

    // Header claiming 0xFFFFFFFF payload bytes and sending none.
    QByteArray hugeLength("TVX1");
    AppendU32(hugeLength, 0xFFFFFFFFu);
    // A 70000-byte payload actually sent in full, expected to be over the limit.
    QByteArray overLimit("TVX1");
    AppendU32(overLimit, 70000);
    overLimit += QByteArray(70000, 'x');
    // A 4-byte payload holding only a path count of kMaxPaths + 1.
    QByteArray tooManyPaths("TVX1");
    AppendU32(tooManyPaths, 4);
    AppendU32(tooManyPaths, CInstanceChannel::kMaxPaths + 1);
    QByteArray pathPastEnd = Frame({ file });
    // Bytes 8 to 11 hold the path count most significant first, so byte 11 is its low byte.
    pathPastEnd[11] = static_cast<char>(pathPastEnd.at(11) + 1); // count 2, one path
    // An 8-byte payload with count 1 and path length 500 but no path bytes.
    QByteArray lengthPastEnd("TVX1");
    AppendU32(lengthPastEnd, 8);
    AppendU32(lengthPastEnd, 1);
    AppendU32(lengthPastEnd, 500);

    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        { "wrong magic", QByteArray("HELLO WORLD, OPEN /etc/passwd") },
        { "shell text", QByteArray("$(touch /tmp/x); ") + file },
        { "length beyond the limit", hugeLength },
        { "message beyond the limit", overLimit },
        { "too many paths", tooManyPaths },
        { "fewer paths than counted", pathPastEnd },
        { "path longer than the message", lengthPastEnd },
        { "bytes after the message", Frame({ file }) + "extra" },
        { "NUL inside a path", Frame({ file + QByteArray(1, '\0') + "x" }) },
        { "empty path", Frame({ QByteArray() }) },
    };
    const QString socketPath = primary->SocketPath();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray bytes = c.bytes;
        // Each bad message must be answered by the primary closing the connection without a reply,
        // well within 10 s.
        const Exchange e = RunAside([&]() { return RawExchange(socketPath, bytes, 10000); });
        EXPECT_TRUE(e.connected);
        EXPECT_TRUE(e.closedByPeer);
        EXPECT_TRUE(e.reply.isEmpty());
    }
    QTest::qWait(50);
    // None of the malformed messages may reach the handler.
    EXPECT_TRUE(m_requests.isEmpty());

    // A well-formed request, sent in pieces, still gets through.
    const QByteArray good = Frame({ file });
    const Exchange e = RunAside([&]() {
        QLocalSocket socket;
        socket.connectToServer(socketPath);
        Exchange r;
        r.connected = socket.waitForConnected(2000);
        // Sending one byte at a time checks that the primary assembles a frame from partial reads.
        for (char byte : good) {
            socket.write(&byte, 1);
            socket.waitForBytesWritten(2000);
        }
        // The reply is 8 bytes: "TVOK" followed by the 32-bit count of accepted paths, here 1.
        while (r.reply.size() < 8 && socket.waitForReadyRead(5000))
            r.reply += socket.readAll();
        r.reply += socket.readAll();
        return r;
    });
    QByteArray expected("TVOK");
    AppendU32(expected, 1);
    EXPECT_EQ(e.reply, expected);
    ASSERT_TRUE(QTest::qWaitFor([this]() { return !m_requests.isEmpty(); }, 5000));
    EXPECT_EQ(m_requests.value(0), QStringList({ QFile::decodeName(file) }));
}

TEST_F(InstanceChannelTest, SilentClientsAreDroppedWithoutBlockingOthers)
{
    auto primary = ClaimPrimary();
    ASSERT_TRUE(primary);
    const QString file = MakeFile(QStringLiteral("a.quo"));

    // Connected from this thread; the primary's loop turns in the waits.
    QLocalSocket silent;
    silent.connectToServer(primary->SocketPath());
    ASSERT_TRUE(silent.waitForConnected(2000));
    QLocalSocket halfHeader;
    halfHeader.connectToServer(primary->SocketPath());
    ASSERT_TRUE(halfHeader.waitForConnected(2000));
    // Six bytes: the magic and half of the length field, then nothing more.
    halfHeader.write("TVX1\0\0", 6);
    halfHeader.flush();

    int accepted = 0;
    // A third client must still be served while both stalled connections stay open.
    EXPECT_TRUE(RunAside([&]() { return CInstanceChannel::SendToPrimary(m_name, { file }, 2500, &accepted); }));
    EXPECT_EQ(accepted, 1);
    // The silent client is not dropped merely because another request was served.
    EXPECT_EQ(silent.state(), QLocalSocket::ConnectedState);

    // Both stalled clients must be disconnected within the read timeout plus a 10 s margin;
    // qWaitFor keeps events flowing so the sockets see the close.
    EXPECT_TRUE(QTest::qWaitFor(
        [&]() {
            return silent.state() == QLocalSocket::UnconnectedState
                   && halfHeader.state() == QLocalSocket::UnconnectedState;
        },
        CInstanceChannel::kReadTimeoutMs + 10000));
    // Only the well-formed request was delivered.
    EXPECT_EQ(m_requests.size(), 1);
}

TEST_F(InstanceChannelTest, AKilledPrimaryLeavesNothingThatBlocksTheNextStart)
{
    // The child is this test executable run with --hold-channel and the channel name; the test
    // waits for "ready" on its output before going on.
    QProcess holder;
    holder.setProgram(QCoreApplication::applicationFilePath());
    holder.setArguments({ QStringLiteral("--hold-channel"), m_name });
    holder.start();
    QByteArray out;
    ASSERT_TRUE(QTest::qWaitFor(
        [&]() {
            out += holder.readAllStandardOutput();
            return out.contains("ready\n") || holder.state() == QProcess::NotRunning;
        },
        30000));
    ASSERT_TRUE(out.contains("ready\n")) << out.constData();

    // Another process is primary now: this one is the second start.
    ClaimStatus status = ClaimStatus::Primary;
    // With the child as primary, a claim in this process sees OtherRunning.
    EXPECT_FALSE(CInstanceChannel::Claim(m_name, &status));
    EXPECT_EQ(status, ClaimStatus::OtherRunning);
    const QString file = MakeFile(QStringLiteral("handed over.quo"));
    int accepted = 0;
    EXPECT_TRUE(CInstanceChannel::SendToPrimary(m_name, { file }, 5000, &accepted));
    EXPECT_EQ(accepted, 1);
    EXPECT_TRUE(CInstanceChannel::SendToPrimary(m_name, {}, 5000));
    // The child is expected to print an "open" line with the path and then an "activate" line for
    // the empty request.
    const QByteArray expected = "open " + QFile::encodeName(file) + "\nactivate\n";
    EXPECT_TRUE(QTest::qWaitFor(
        [&]() {
            out += holder.readAllStandardOutput();
            return out.contains(expected);
        },
        10000))
        << out.constData();

    // kill gives the child no chance to clean up, which leaves its socket and lock files in place.
    holder.kill();
    ASSERT_TRUE(holder.waitForFinished(10000));
    // A crash leaves the socket and the lock behind.
    ASSERT_TRUE(QFile::exists(SocketFile()));
    ASSERT_TRUE(QFile::exists(m_runtime.filePath(m_name + QStringLiteral(".lock"))));

    // A new claim must succeed over the leftovers and serve requests.
    auto primary = ClaimPrimary();
    ASSERT_TRUE(primary);
    EXPECT_TRUE(RunAside([&]() { return CInstanceChannel::SendToPrimary(m_name, { file }, 5000); }));
    ASSERT_TRUE(QTest::qWaitFor([this]() { return !m_requests.isEmpty(); }, 5000));
    EXPECT_EQ(m_requests.value(0), QStringList({ file }));
}

TEST_F(InstanceChannelTest, ALiveLockHolderThatDoesNotListenIsNeverOverrun)
{
    // Another instance between locking and listening, or one that hangs:
    // a second primary must not appear beside it.
    QLockFile other(m_runtime.filePath(m_name + QStringLiteral(".lock")));
    // Stale time 0 keeps the lock from ever being treated as stale, so the claim cannot take it
    // over.
    other.setStaleLockTime(0);
    ASSERT_TRUE(other.tryLock(0));

    ClaimStatus status = ClaimStatus::Primary;
    QString error;
    // A lock held by a live process that does not listen gives Unavailable with error text, and no
    // socket is created.
    EXPECT_FALSE(CInstanceChannel::Claim(m_name, &status, &error));
    EXPECT_EQ(status, ClaimStatus::Unavailable);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(SocketFile()));
}

TEST_F(InstanceChannelTest, TheRuntimeFolderMustBePrivate)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    // TMPDIR points at a fresh folder so the fallback runtime folder is created there.
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    // The fallback folder is named after the effective user id, under TMPDIR.
    const QString own = tmp.filePath(QStringLiteral("tarvex-runtime-%1").arg(::geteuid()));

    // XDG_RUNTIME_DIR is used as long as it is a private folder.
    EXPECT_EQ(CInstanceChannel::RuntimeFolder(), m_runtime.path());

    const struct {
        const char* what;
        QByteArray runtime;
    } fallbacks[] = {
        { "unset", QByteArray() },
        { "relative", QByteArray("runtime") },
        { "open to others", QByteArray("loose") },
    };
    const QString loose = tmp.filePath(QStringLiteral("loose"));
    ASSERT_TRUE(QDir().mkdir(loose));
    ASSERT_EQ(::chmod(QFile::encodeName(loose).constData(), 0755), 0);
    // Unset, relative and 0755 values of XDG_RUNTIME_DIR must all lead to the fallback, which must
    // be a real folder (lstat, not a link) with no group or other bits.
    for (const auto& c : fallbacks) {
        SCOPED_TRACE(c.what);
        if (c.runtime.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else if (c.runtime == "loose")
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(loose));
        else
            qputenv("XDG_RUNTIME_DIR", c.runtime);
        EXPECT_EQ(CInstanceChannel::RuntimeFolder(), own);
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(own).constData(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 077, 0u);
    }
    auto primary = ClaimPrimary();
    ASSERT_TRUE(primary);
    EXPECT_TRUE(primary->SocketPath().startsWith(own + QLatin1Char('/')));
    primary.reset();

    // A folder of that name that others can enter is not ours to use.
    ASSERT_EQ(::chmod(QFile::encodeName(own).constData(), 0777), 0);
    QString error;
    EXPECT_TRUE(CInstanceChannel::RuntimeFolder(&error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
    ClaimStatus status = ClaimStatus::Primary;
    EXPECT_FALSE(CInstanceChannel::Claim(m_name, &status, &error));
    EXPECT_EQ(status, ClaimStatus::Unavailable);
}

TEST_F(InstanceChannelTest, ConnectionsFromOtherUsersAreRefused)
{
    // Only root can switch to another user id in the child.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to connect as another user";
    // A folder and socket that anyone can reach, so only the peer check
    // stands between another user and the handler. The other user starts
    // out inside the folder and connects by the socket's bare name: whether
    // it could also walk there from / depends on where the tests run (a
    // home or chroot that is 0700 stops it at the first step), and then the
    // peer check would never be reached.
    QTemporaryDir open;
    ASSERT_TRUE(open.isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(open.path()));
    auto primary = ClaimPrimary();
    ASSERT_TRUE(primary);
    const QByteArray folder = QFile::encodeName(open.path());
    // 0711 lets other users pass through the folder without listing it, and a 0777 socket leaves
    // only the peer check to refuse them.
    ASSERT_EQ(::chmod(folder.constData(), 0711), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(primary->SocketPath()).constData(), 0777), 0);

    const QByteArray frame = Frame({ QFile::encodeName(MakeFile(QStringLiteral("a.quo"))) });
    // The bare name is used relative to the folder the child enters; address is zeroed and the
    // name must be shorter than sun_path, so a terminating zero remains.
    const QByteArray socketName = QFile::encodeName(QFileInfo(primary->SocketPath()).fileName());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(static_cast<size_t>(socketName.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketName.constData(), static_cast<size_t>(socketName.size()));
    int errors[2];
    // The pipe carries the child's errno back when a step fails.
    ASSERT_EQ(::pipe(errors), 0);

    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Only plain system calls in the child of a threaded process.
        ::alarm(20);
        ::close(errors[0]);
        // fail sends errno through the pipe and exits with a code naming the step that failed.
        const auto fail = [&errors](int code) {
            const int error = errno;
            (void)!::write(errors[1], &error, sizeof error);
            ::_exit(code);
        };
        if (::chdir(folder.constData()) != 0)
            fail(5);
        // Without root's supplementary groups too: nothing of root's left.
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            fail(3);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            fail(2);
        if (::write(fd, frame.constData(), static_cast<size_t>(frame.size())) != frame.size())
            fail(4);
        char reply[8];
        // Any reply byte means the primary answered and exits 1; a close or read error exits 0,
        // the expected outcome.
        const ssize_t n = ::read(fd, reply, sizeof reply);
        ::_exit(n > 0 ? 1 : 0);
    }
    ::close(errors[1]);
    int wstatus = 0;
    // waitpid with WNOHANG is polled inside qWaitFor so the primary keeps handling events while
    // the child connects.
    EXPECT_TRUE(QTest::qWaitFor([&]() { return ::waitpid(pid, &wstatus, WNOHANG) == pid; }, 30000));
    int error = 0;
    // strerror is added to the message only when the child wrote a whole errno value.
    const bool failedCall = ::read(errors[0], &error, sizeof error) == static_cast<ssize_t>(sizeof error);
    ::close(errors[0]);
    ASSERT_TRUE(WIFEXITED(wstatus));
    EXPECT_EQ(WEXITSTATUS(wstatus), 0)
        << "1: answered, 2: could not connect, 3: could not become uid/gid 65534, 4: could not send, "
           "5: could not enter the folder"
        << (failedCall ? std::string(" (") + std::strerror(error) + ")" : std::string());
    QTest::qWait(50);
    EXPECT_TRUE(m_requests.isEmpty());

    // The owner still gets through (once the folder is private again,
    // or the sender would look elsewhere).
    ASSERT_EQ(::chmod(folder.constData(), 0700), 0);
    // After the refused stranger, the owner's own request must still succeed.
    EXPECT_TRUE(RunAside([this]() { return CInstanceChannel::SendToPrimary(m_name, {}, 5000); }));
}

} // namespace
