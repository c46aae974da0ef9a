#pragma once
// The application with its file dialog replaceable: with an answer set the
// dialog is not shown, and that answer is the user's choice ("" cancels).

#include "CString.h"
#include "CTarvexApp.h"

#include <string>
#include <vector>

class CDocTemplate;

// What the program's file dialog was asked, and what it answered.
struct FilePrompt {
    std::string proposed;
    UINT nIDSTitle = 0;
    bool open = false;
};

class TestApp : public CTarvexApp {
public:
    BOOL DoPromptFileName(CString& fileName, UINT nIDSTitle, DWORD lFlags, BOOL bOpenFileDialog,
                          CDocTemplate* pTemplate) override;

    std::vector<FilePrompt> prompts;
    // Answers for the next dialogs, in order; when none is left the real
    // dialog runs.
    std::vector<std::string> answers;
};
