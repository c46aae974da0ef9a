#pragma once
// The command and resource ids a quote page and its view answer to. They
// live here, below the views and the application, so that every layer that
// handles them can name them; the application's own ids are in its
// Resource.h, and the standard ids in the framework's AfxRes.h.

#include "AfxRes.h"

// The Add Symbol dialog and its one edit field.
constexpr UINT IDD_ADD_SYMBOL = 130;
constexpr UINT IDC_SYMBOL = 1000;

// The Edit menu's own commands.
constexpr UINT ID_EDIT_ADD = 32773;
constexpr UINT ID_EDIT_UPDATE = 32774;
constexpr UINT ID_EDIT_DELETE = 32776;
