#pragma once
// The process-wide map from widgets to the CWnd objects they were made
// for (or attached to). One widget belongs to at most one window; a window
// is in the map while it has its widget.

#include <QPointer>

#include <vector>

class CWnd;
class QWidget;

class CWndMap {
public:
    // The window of a widget, nullptr when it has none.
    static CWnd* Find(const QWidget* pWidget);
    static bool Contains(const QWidget* pWidget);
    static void Add(const QWidget* pWidget, CWnd* pWnd);
    static void Remove(const QWidget* pWidget);
    // Every entry of pWnd, whichever widget it is under.
    static void RemoveWindow(const CWnd* pWnd);

    // The child windows directly below pWidget: widgets in the map found
    // without passing through another one that is.
    static std::vector<QPointer<QWidget>> DirectChildWindows(QWidget* pWidget);
};
