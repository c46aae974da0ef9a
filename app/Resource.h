#pragma once
// The application's own resource and command ids. The ids the pages and
// their views handle are in TarvexIds.h; every other id is one of the
// framework's standard ids (AfxRes.h).

#include "TarvexIds.h"

constexpr UINT IDD_ABOUTBOX = 100;
constexpr UINT IDR_MAINFRAME = 128;
constexpr UINT IDR_TARVEXTYPE = 129;
constexpr UINT IDD_UPDATE_RATE = 131;

constexpr UINT IDC_UPDATE_RATE = 1001;

constexpr UINT ID_SETUP_UPDATE_RATE = 32775;
constexpr UINT ID_HELP_CONTENTS = 32777;

constexpr UINT ID_INDICATOR_TEXT = 59142; // 0xE706
