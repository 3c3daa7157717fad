/*
 * Raises the counter before signalling, so listeners already read the new value.
 */
#include "app/runtime/revision_notifier.h"

void RevisionNotifier::bump()
{
    if (_disposed)
        return;
    ++_value;
    Q_EMIT changed(_value);
}

#include "moc_revision_notifier.cpp"
