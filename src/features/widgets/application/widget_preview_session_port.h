#pragma once

#include "core/common/json.h"
#include "core/events/domain/unified_event_type.h"
#include "features/widgets/domain/alert_event_kind.h"
#include "features/widgets/domain/widget_settings.h"

#include <QList>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <optional>

class WidgetThemeConfig;

// The live preview of one widget instance as the studio drives it: it turns
// drafts, sample events and test data into runtime protocol messages for the
// renderer page in the embedded web view, and hears back how the page is
// doing. The studio's views depend on this shape only, so they stay the same
// whichever engine object produces the messages.
class WidgetPreviewSessionPort : public QObject {
    Q_OBJECT

public:
    enum class State { loading, ready, error, unsupported, disposed };

    // One sample event button under the preview.
    struct Fixture {
        UnifiedEventType eventType = UnifiedEventType::chatMessage;
        QString labelKey;
        QString iconName;
    };

    using QObject::QObject;
    ~WidgetPreviewSessionPort() override = default;

    virtual State state() const = 0;
    // The self-contained renderer page, none when the kind has no page.
    virtual std::optional<QString> rendererPage() const = 0;
    // Raised by reload(): the canvas loads the page again when it changes.
    virtual int reloadGeneration() const = 0;
    virtual QList<Fixture> fixtures() const = 0;
    virtual bool testDataEnabled() const = 0;
    virtual void setTestDataEnabled(bool enabled) = 0;

    // Drafts shown before they are stored; both throw when the preview
    // cannot take them (the previous draft stays).
    virtual void updateDraftSettings(const WidgetSettingsPtr &settings) = 0;
    virtual void updateDraftTheme(const WidgetThemeConfig &theme) = 0;

    // What the canvas reports of the page.
    virtual void rendererReady() = 0;
    virtual void rendererRecovering() = 0;
    virtual void rendererMessageFailed(const std::optional<QString> &message) = 0;
    // The page can never load in this view: the preview turns to its error
    // state with the reason, and stays there until it is reloaded.
    virtual void rendererCannotLoad(const QString &reason) = 0;
    // Why the page cannot load, while the preview is in that error state.
    virtual std::optional<QString> failureReason() const = 0;

    // Sample events and test data. sendFixture throws for an event type the
    // widget has no sample of.
    virtual void sendFixture(UnifiedEventType eventType) = 0;
    virtual void sendAlertFixture(AlertEventKind kind) = 0;
    virtual QCoro::Task<void> loadTestData() = 0;
    virtual void useLiveData() = 0;
    virtual void reset() = 0;
    virtual void reload() = 0;
    // The first call closes; every call completes with the same closing.
    virtual QCoro::Task<void> close() = 0;

Q_SIGNALS:
    // The state, the instance or the reload generation changed.
    void changed();
    // One protocol message for the page, in send order (direct connections).
    void message(const Json &message);
};
