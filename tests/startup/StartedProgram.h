#pragma once
// The program started as its main() starts it, minus the message loop:
// ProgramFixture with its profile in a temporary folder that also holds
// the page files a test writes.

#include "CTarvexDoc.h"
#include "ProgramFixture.h"

#include <QTemporaryDir>

#include <string>

class StartedProgram : public ProgramFixture {
protected:
    void SetUp() override;
    CString ProfileName() const override;

    // Ends the program as a run ends and starts a new application object
    // on the same profile.
    void Restart();

    CTarvexDoc* ActiveDoc() const;

    // A page file in the temporary folder, written byte for byte in the
    // page format; returns its path.
    std::string WritePage(const std::string& name, const Strings& tickers);
    std::string Path(const std::string& name) const;

    QTemporaryDir dir;
};
