#pragma once

#include "core/events/domain/resolved_platform_user.h"
#include "core/events/domain/unified_event.h"

#include <QStringList>
#include <QWidget>

struct StreamPlaygroundViewContext;
class Translator;

// One event of the playground's timeline: the viewer's initial, the
// platform, the resolved name (and the platform's own when an override
// renamed it), the kind, a policy chip when the output is limited, the
// summary line and a footer with the sequence, the three policy flags and
// the session.
class StreamEventCard final : public QWidget {
    Q_OBJECT

public:
    StreamEventCard(const StreamPlaygroundViewContext &context, const UnifiedEvent &event,
                    const ResolvedPlatformUser &user, QWidget *parent = nullptr);

    // Every text shown, header to footer.
    const QStringList &texts() const { return _texts; }
    // The type as the streamer reads it, in the interface language.
    static QString typeLabel(const Translator &translator, UnifiedEventType type);
    static QString initialOf(const QString &displayName);

private:
    QStringList _texts;
};
