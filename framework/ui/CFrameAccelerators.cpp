/*
 * Turns an accelerator table resource into shortcuts on the frame's command records, giving each
 * command all of its keys at once.
 */
#include "CFrameAccelerators.h"

#include "AfxResources.h"
#include "CCmdRecord.h"
#include "CFrameWnd.h"

#include <QKeySequence>
#include <QList>

#include <map>

void CFrameAccelerators::Load(CFrameWnd& frame, UINT nIDResource)
{
    const AfxAccelResource* table = AfxResources::Get().FindAccelerators(nIDResource);
    if (table == nullptr)
        return;
    // Keys are grouped by command first, so each record gets its whole list in one call. A key
    // text that does not parse gives an empty sequence and is skipped.
    std::map<UINT, QList<QKeySequence>> keys;
    for (const AfxAccelEntry& entry : *table) {
        const QKeySequence key = QKeySequence::fromString(AfxToQString(entry.key), QKeySequence::PortableText);
        if (!key.isEmpty())
            keys[entry.nCmd].append(key);
    }
    for (const auto& entry : keys) {
        if (CCmdRecord* record = frame.GetCommandRecord(entry.first))
            record->SetShortcuts(entry.second);
    }
}
