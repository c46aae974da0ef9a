#pragma once
// Stands in for the desktop's opener (xdg-open) on PATH while it lives:
// one that records each file it is asked to open and exits 0, one that
// exits 3 as xdg-open does when no program takes the file, or none at all.

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

#include <string>
#include <vector>

class FakeOpener {
public:
    enum class Kind { Opens, Fails, Missing };

    explicit FakeOpener(Kind kind) : m_savedPath(qgetenv("PATH"))
    {
        const QString script = m_dir.path() + QStringLiteral("/xdg-open");
        if (kind != Kind::Missing) {
            QFile file(script);
            if (file.open(QIODevice::WriteOnly)) {
                file.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + QFile::encodeName(Log()) + "'\nexit "
                           + (kind == Kind::Opens ? "0" : "3") + "\n");
                file.close();
                file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            }
        }
        // Missing: nothing else on PATH may be found either.
        qputenv("PATH", kind == Kind::Missing ? QFile::encodeName(m_dir.path())
                                              : QFile::encodeName(m_dir.path()) + ":" + m_savedPath);
    }
    ~FakeOpener() { qputenv("PATH", m_savedPath); }
    FakeOpener(const FakeOpener&) = delete;
    FakeOpener& operator=(const FakeOpener&) = delete;

    // The files the opener was given, one entry per call.
    std::vector<std::string> Calls() const
    {
        std::vector<std::string> calls;
        QFile file(Log());
        if (!file.open(QIODevice::ReadOnly))
            return calls;
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (!line.isEmpty())
                calls.push_back(line.toStdString());
        }
        return calls;
    }

private:
    QString Log() const { return m_dir.path() + QStringLiteral("/calls.log"); }

    QTemporaryDir m_dir;
    QByteArray m_savedPath;
};
