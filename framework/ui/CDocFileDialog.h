#pragma once
// The file dialog of File Open and Save As. The filter list is a
// template's filter (its text as the document string gives it; its
// extension matched in either letter case) and "All Files (*.*)" (every
// file). Saving, a name without an extension gets the template's.

#include "AfxTypes.h"
#include "CString.h"

class CDocTemplate;
class QWidget;

class CDocFileDialog {
public:
    // Runs the dialog modally over pParent. fileName: the name to propose
    // (Save As), and the chosen file on return. pTemplate may be nullptr
    // (only "All Files"). Returns FALSE on Cancel.
    static BOOL Prompt(QWidget* pParent, CString& fileName, UINT nIDSTitle, BOOL bOpenFileDialog,
                       CDocTemplate* pTemplate);
};
