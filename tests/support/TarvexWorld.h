#pragma once
// The whole program with its windows in view: the started program of
// ProgramFixture with its profile in the program's own folder, and what the
// list views show, the status bar and the Row table at hand.

#include "CTarvexDoc.h"
#include "CTarvexView.h"
#include "ProgramFixture.h"

#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

using Table = std::vector<Strings>;

// What a list control shows: its column headings and, per line, the text
// of each column.
struct ListSnapshot {
    Strings headings;
    Table lines;
    bool operator==(const ListSnapshot& o) const { return headings == o.headings && lines == o.lines; }
};
void PrintTo(const ListSnapshot& s, std::ostream* os);

class TarvexWorld : public ProgramFixture {
protected:
    CString ProfileName() const override;

    void Start(bool bKeepSchedule = false);

    CTarvexDoc* ActiveDoc() const;
    CTarvexView* ActiveView() const;
    std::vector<CTarvexView*> Views(CTarvexDoc* pDoc) const;

    // Runs the event loop (timers included) until pred holds or ms pass.
    bool RunUntil(const std::function<bool()>& pred, int ms);

    // Replaces the Row table and updates the views, as a refresh does.
    static void SetRows(CTarvexDoc* pDoc, const Table& rows);
    static Table Rows(const CTarvexDoc* pDoc);
    static ListSnapshot Snapshot(CTarvexView* pView);
    static void Select(CTarvexView* pView, const std::vector<int>& lines);
    std::string Pane(int nIndex) const;
};

// The quote reply of an HTML page whose first table holds rows.
std::string QuotePage(const Table& rows);
// The request target of a request head ("/path?query").
std::string RequestTarget(const std::string& head);
// The symbols part of a quote request target (after "TICKER="), or the
// whole target when it does not have the expected path and prefix.
std::string SymbolsOf(const std::string& head);

using Clock = std::chrono::steady_clock;
