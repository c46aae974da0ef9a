/*
 * Keeps one process-wide table from widget pointers to their CWnd, created on first use, with
 * lookup, insertion, removal by widget or by window, and a walk that finds the nearest mapped
 * widgets below a given one.
 */
#include "CWndMap.h"

#include <QWidget>

#include <unordered_map>

namespace {

std::unordered_map<const QWidget*, CWnd*>& WidgetMap()
{
    static std::unordered_map<const QWidget*, CWnd*> map;
    return map;
}

} // namespace

CWnd* CWndMap::Find(const QWidget* pWidget)
{
    auto it = WidgetMap().find(pWidget);
    return it == WidgetMap().end() ? nullptr : it->second;
}

bool CWndMap::Contains(const QWidget* pWidget)
{
    return WidgetMap().count(pWidget) != 0;
}

void CWndMap::Add(const QWidget* pWidget, CWnd* pWnd)
{
    // Assigning through operator[] replaces any earlier window for this widget.
    WidgetMap()[pWidget] = pWnd;
}

void CWndMap::Remove(const QWidget* pWidget)
{
    WidgetMap().erase(pWidget);
}

void CWndMap::RemoveWindow(const CWnd* pWnd)
{
    // erase hands back the next iterator, so the scan stays valid while removing.
    for (auto it = WidgetMap().begin(); it != WidgetMap().end();) {
        if (it->second == pWnd)
            it = WidgetMap().erase(it);
        else
            ++it;
    }
}

std::vector<QPointer<QWidget>> CWndMap::DirectChildWindows(QWidget* pWidget)
{
    std::vector<QPointer<QWidget>> result;
    std::vector<QWidget*> pending{ pWidget };
    while (!pending.empty()) {
        QWidget* w = pending.back();
        pending.pop_back();
        for (QObject* o : w->children()) {
            auto* child = qobject_cast<QWidget*>(o);
            if (child == nullptr)
                continue;
            // A mapped child is collected and its subtree skipped; for
            // A→B(unmapped)→C(mapped)→D(mapped), only C returns.
            if (Contains(child))
                result.emplace_back(child);
            else
                pending.push_back(child);
        }
    }
    return result;
}
