#include "CDesktopOpener.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

extern char** environ;

int CDesktopOpener::s_nWatchMs = 30000;

namespace {

// posix_spawn rather than QProcess: a QProcess kills its process when it
// goes, and the opener may still run (and own the browser) at exit.
pid_t SpawnOpener(const QString& pathName)
{
    const QByteArray file = QFile::encodeName(pathName);
    char program[] = "xdg-open";
    char* argv[] = { program, const_cast<char*>(file.constData()), nullptr };
    pid_t pid = -1;
    if (::posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0)
        return -1;
    return pid;
}

} // namespace

bool CDesktopOpener::Open(const QString& pathName, const std::function<void()>& onFailure)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr)
        return false;
    const pid_t pid = SpawnOpener(pathName);
    if (pid < 0) {
        QTimer::singleShot(0, app, [onFailure] {
            if (onFailure)
                onFailure();
        });
        return true;
    }
    // Polled, because a handler for SIGCHLD would be the whole program's.
    auto* poll = new QTimer(app);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    poll->setInterval(100);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, pid, clock, onFailure] {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == 0 && clock->elapsed() < s_nWatchMs)
            return;
        poll->stop();
        poll->deleteLater();
        const bool failed = done == pid && !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        if (failed && onFailure)
            onFailure();
    });
    poll->start();
    return true;
}
