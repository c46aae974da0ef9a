#pragma once
// Files dragged onto a frame (see CWnd::DragAcceptFiles) are opened as
// documents by the application, one after the other.

class QEvent;
class QWidget;

class CFileDropTarget {
public:
    // Takes the drag events of pWidget: accepts drags that carry URLs and
    // opens the local files among them once the drop has finished. True
    // when the event was one of these and has been handled.
    static bool HandleEvent(QWidget* pWidget, QEvent* pEvent);
};
