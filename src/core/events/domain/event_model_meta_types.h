#pragma once

// Registers the event model, connection, session and error types with Qt's meta-type
// system, so they can cross queued connections and live in QVariants (QSignalSpy).
// Cheap and idempotent; the connector base calls it, other owners may too.
void registerEventModelMetaTypes();
