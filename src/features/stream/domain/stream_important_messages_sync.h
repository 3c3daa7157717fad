#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// How the important-messages list follows the facade's list (ids, earliest
// marked first): single insertions and removals animate in place; when
// known messages change their order, or the walk cannot explain the new
// list, the list view starts afresh without animations. Pure.
struct StreamImportantMessagesSync {
    enum class Step { refreshInPlace, animate, rebuild };

    static Step decide(const QStringList &shownIds, const QStringList &incomingIds, bool listViewPresent);
};
