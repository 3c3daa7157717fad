/*
 * Decides whether a list view can reach the incoming ids by animated steps. It drops the vanished
 * ids from a copy of the shown ones, then inserts each new id at its position.
 */
#include "features/stream/domain/stream_important_messages_sync.h"

#include <QSet>

StreamImportantMessagesSync::Step StreamImportantMessagesSync::decide(const QStringList &shownIds,
                                                                      const QStringList &incomingIds,
                                                                      bool listViewPresent)
{
    if (!listViewPresent)
        return shownIds == incomingIds ? Step::refreshInPlace : Step::rebuild;
    const QSet<QString> incoming(incomingIds.cbegin(), incomingIds.cend());
    QStringList shown;
    for (const QString &id : shownIds) {
        if (incoming.contains(id))
            shown.append(id);
    }
    bool changed = shown.size() != shownIds.size();
    for (qsizetype i = 0; i < incomingIds.size(); ++i) {
        if (i < shown.size() && shown[i] == incomingIds[i])
            continue;
        // From [a, b] to [b, a], b is wanted first but still sits later in the copy: a move, not
        // an insertion.
        if (shown.contains(incomingIds[i]))
            return Step::rebuild;
        shown.insert(i, incomingIds[i]);
        changed = true;
    }
    if (incomingIds.size() < shown.size())
        return Step::rebuild;
    return changed ? Step::animate : Step::refreshInPlace;
}
