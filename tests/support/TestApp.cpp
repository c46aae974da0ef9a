/*
 * Replays queued file-dialog answers in order, recording every prompt and running the real dialog
 * once no answer is left; an empty answer cancels.
 */
#include "TestApp.h"

BOOL TestApp::DoPromptFileName(CString& fileName, UINT nIDSTitle, DWORD lFlags, BOOL bOpenFileDialog,
                               CDocTemplate* pTemplate)
{
    // Recorded before any answer is chosen, so prompts also lists the dialogs that ran for real.
    prompts.push_back({ fileName.str(), nIDSTitle, bOpenFileDialog != FALSE });
    if (answers.empty())
        return CTarvexApp::DoPromptFileName(fileName, nIDSTitle, lFlags, bOpenFileDialog, pTemplate);
    const std::string answer = answers.front();
    answers.erase(answers.begin());
    if (answer.empty())
        return FALSE;
    fileName = answer;
    return TRUE;
}
