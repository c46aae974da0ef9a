#pragma once
// Builds a frame's menus from a menu resource: every item becomes the
// QAction of its command record (so menus, toolbar and accelerators share
// one), and each menu asks the command route for its items' states as it
// opens.

#include "AfxTypes.h"

#include <vector>

class CFrameWnd;
class QMenu;

class CFrameMenuBuilder {
public:
    // The top-level menus of resource nIDResource, owned by the frame's
    // widget; none when the resource or the widget is missing.
    static std::vector<QMenu*> Build(CFrameWnd& frame, UINT nIDResource);
};
