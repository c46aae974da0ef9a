/*
 * Builds a frame's top-level QMenus from a menu resource. It walks the item tree recursively, and
 * each command item becomes its command record's shared QAction. Each menu is hooked so that
 * opening it asks the frame to update the states of its items, and closing it returns the prompt
 * pane to its idle text.
 */
#include "CFrameMenuBuilder.h"

#include "AfxResources.h"
#include "CCmdRecord.h"
#include "CFrameWnd.h"
#include "CStatusTipRelay.h"

#include <QAction>
#include <QMenu>

#include <functional>

std::vector<QMenu*> CFrameMenuBuilder::Build(CFrameWnd& frame, UINT nIDResource)
{
    std::vector<QMenu*> result;
    const AfxMenuResource* res = AfxResources::Get().FindMenu(nIDResource);
    QWidget* owner = frame.GetWidget();
    if (res == nullptr || owner == nullptr)
        return result;

    // Popups recurse into a submenu named by their text. Items whose record cannot be had are left
    // out; for example, ID_SEPARATOR always gives nullptr.
    std::function<void(QMenu*, const std::vector<AfxMenuItem>&)> fill = [&](QMenu* menu,
                                                                            const std::vector<AfxMenuItem>& items) {
        for (const AfxMenuItem& item : items) {
            switch (item.kind) {
            case AfxMenuItem::Separator: menu->addSeparator(); break;
            case AfxMenuItem::Popup: fill(menu->addMenu(AfxToQString(item.text)), item.items); break;
            case AfxMenuItem::Item: {
                CCmdRecord* record = frame.GetCommandRecord(item.nID);
                if (record == nullptr)
                    break;
                // The first menu that shows a command sets its text. Later occurrences in any menu
                // resource keep it, because the record and its action are shared.
                if (record->GetMenuText().IsEmpty())
                    record->SetMenuText(item.text);
                // This sets only the starting state: the next update through UpdateCommandRecord
                // enables the record again unless a handler disables it.
                if ((item.nFlags & AfxMenuItem::Grayed) != 0)
                    record->SetEnabled(FALSE);
                menu->addAction(record->GetAction());
                // The first recent-file item marks where the recent-file entries go, so its menu
                // and text are handed to the recent-file menu.
                if (item.nID == ID_FILE_MRU_FILE1)
                    frame.m_recentFileMenu.AddPlaces(menu, item.text);
                break;
            }
            }
        }
    };

    CFrameWnd* pFrame = &frame;
    for (const AfxMenuItem& top : *res) {
        auto* menu = new QMenu(AfxToQString(top.text), owner);
        if (top.kind == AfxMenuItem::Popup) {
            fill(menu, top.items);
        } else if (top.kind == AfxMenuItem::Item) {
            // A top-level plain command gets a menu of its own holding just that item.
            fill(menu, { top });
        }
        // The items' states are asked for when the menu opens, and the
        // prompt pane returns to its idle text when it closes.
        QObject::connect(menu, &QMenu::aboutToShow, frame.SignalContext(), [pFrame, menu] {
            AfxRunGuarded([pFrame, menu] {
                // The update walks submenus as well. bCreate is FALSE, so opening a menu never
                // makes records; actions without data or without a record are left alone.
                std::function<void(QMenu*)> update = [&](QMenu* m) {
                    for (QAction* a : m->actions()) {
                        if (a->menu() != nullptr)
                            update(a->menu());
                        else if (a->data().isValid())
                            if (CCmdRecord* r = pFrame->GetCommandRecord(a->data().toUInt(), FALSE))
                                pFrame->UpdateCommandRecord(r);
                    }
                };
                update(menu);
                pFrame->UpdateRecentFileMenu();
                pFrame->OnMenuAboutToShow(menu);
            });
        });
        QObject::connect(menu, &QMenu::aboutToHide, frame.SignalContext(),
                         [pFrame] { CStatusTipRelay::ShowIdlePrompt(*pFrame); });
        result.push_back(menu);
    }
    return result;
}
