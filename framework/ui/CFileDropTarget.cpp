/*
 * Accepts drags that carry URLs over a frame's widget, and on a drop collects the local file paths
 * and has the application open each one in turn. The opening is queued, so it runs after the drag
 * has finished.
 */
#include "CFileDropTarget.h"

#include "AfxWin.h"
#include "CWinApp.h"

#include <QDropEvent>
#include <QMimeData>
#include <QStringList>
#include <QUrl>
#include <QWidget>

bool CFileDropTarget::HandleEvent(QWidget* pWidget, QEvent* pEvent)
{
    switch (pEvent->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(pEvent);
        // A drag with no URLs is left unhandled; returning false passes it on to the widget's own
        // event handling.
        if (!drag->mimeData()->hasUrls())
            return false;
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(pEvent);
        QStringList files;
        // Only local files are kept; other URLs in the same drop are skipped without a message.
        for (const QUrl& url : drop->mimeData()->urls()) {
            if (url.isLocalFile())
                files << url.toLocalFile();
        }
        drop->acceptProposedAction();
        // Opened after the drop has finished, outside the drag's own loop.
        QMetaObject::invokeMethod(
            pWidget,
            [files] {
                // The list is captured by value, so it outlives the drop event. The application is
                // looked up again for each file, and the files open in the order they were
                // dropped.
                AfxRunGuarded([&files] {
                    for (const QString& file : files) {
                        if (CWinApp* app = AfxGetApp())
                            app->OpenDocumentFile(AfxFromQString(file));
                    }
                });
            },
            Qt::QueuedConnection);
        return true;
    }
    default: return false;
    }
}
