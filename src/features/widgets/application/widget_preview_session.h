#pragma once

#include "core/common/enum_names.h"
#include "core/common/json.h"
#include "core/common/lifetime_guard.h"
#include "core/events/domain/resolved_platform_user.h"
#include "features/widgets/domain/alert_event_kind.h"
#include "features/widgets/domain/widget_alert_presentation_factory.h"
#include "features/widgets/domain/widget_definition.h"
#include "features/widgets/domain/widget_instance.h"
#include "features/widgets/domain/widget_instance_change.h"
#include "features/widgets/domain/widget_preview_event_factory.h"
#include "features/widgets/domain/widget_preview_fixture.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class Clock;
class ScheduledTimer;
class WidgetInstanceService;

enum class WidgetPreviewState { loading, ready, error, unsupported, disposed };

template <>
struct EnumNames<WidgetPreviewState> {
    static constexpr std::array<std::string_view, 5> names{"loading", "ready", "error", "unsupported", "disposed"};
};

// The studio's live preview of one widget instance. It speaks the widget
// runtime protocol (the frames a browser source receives), but hands each
// frame to `message()` for the preview canvas, which posts it into the same
// renderer page in an embedded web view. On top of the stored instance it
// shows what only a preview has: unsaved settings and theme drafts, fixture
// events, synthetic Top Likers / Top Donators rankings, preview alerts and
// the runtime test data. It follows the stored instance's changes and the
// renderer's health as the canvas reports it.
//
// `changed()` fires at the end of initialize(), after every handled instance
// change and from rendererReady(), rendererRecovering(), reload() and
// close(); drafts, fixtures, alerts and test data do not notify. `message()`
// is synchronous: listeners see each frame during the send, in order.
// Work that finishes late (an alert presentation, test data) is dropped when
// a newer alert, reset, reload or close came meanwhile.
class WidgetPreviewSession : public QObject {
    Q_OBJECT

public:
    using MediaAddressResolver = WidgetAlertPresentationFactory::MediaAddressResolver;
    using LogSink = std::function<void(const QString &line)>;

    WidgetPreviewSession(std::optional<WidgetDefinition> definition, WidgetInstance instance,
                         WidgetInstanceService &instances, MediaAddressResolver mediaAddress, LogSink log,
                         std::optional<QString> rendererPage, Clock &clock, QObject *parent = nullptr);
    ~WidgetPreviewSession() override;

    // Unsupported (a load error or no definition), error (no renderer page),
    // else starts following the instance's changes and stays loading.
    QCoro::Task<void> initialize();
    // The first call closes; later calls find the session closed.
    QCoro::Task<void> close();

    WidgetPreviewState state() const { return _state; }
    const std::optional<WidgetDefinition> &definition() const { return _definition; }
    const WidgetInstance &instance() const { return _instance; }
    const QString &previewSessionId() const { return _previewSessionId; }
    const std::optional<QString> &rendererPage() const { return _rendererPage; }
    int reloadGeneration() const { return _reloadGeneration; }
    bool isClosed() const { return _closed; }
    bool messagesOpen() const { return _messagesOpen; }
    QList<WidgetPreviewFixture> fixtures() const;
    const WidgetSettingsPtr &draftSettings() const { return _draftSettings; }
    const std::optional<WidgetThemeConfig> &draftTheme() const { return _draftTheme; }
    const WidgetSettingsPtr &effectiveSettings() const;
    const WidgetThemeConfig &effectiveTheme() const;

    // Decides what the next ready, reset or test data append shows; sends
    // nothing by itself.
    bool testDataEnabled() const { return _testDataEnabled; }
    void setTestDataEnabled(bool enabled) { _testDataEnabled = enabled; }

    // Keeps the settings decoded as stored settings are. StateError "Widget
    // preview is unsupported." without a definition; the decoder's
    // FormatException for settings it refuses (the previous draft stays).
    void updateDraftSettings(const WidgetSettingsPtr &settings);
    // Keeps a copy made through the theme's JSON form. StateError "Widget
    // preview is unsupported." without a definition, "Preview theme is
    // incompatible with this widget." for a theme API version other than 1.
    void updateDraftTheme(const WidgetThemeConfig &theme);

    // What the canvas reports of the page.
    void rendererReady();
    void rendererRecovering();
    void rendererMessageFailed(const std::optional<QString> &message);
    // The page can never load: error state with the reason until reload().
    void rendererCannotLoad(const QString &reason);
    std::optional<QString> failureReason() const;

    // A synthetic event, or a step of a synthetic ranking. Nothing before
    // the page is ready; UnsupportedError "<type> is not supported by this
    // widget preview." for a type the widget has no fixture for.
    void sendFixture(UnifiedEventType eventType);
    // A preview alert of the kind for an alerts widget that has it active.
    QCoro::Task<void> sendAlertFixture(AlertEventKind kind);
    QCoro::Task<void> loadTestData();
    void useLiveData();
    void reset();
    void reload();

Q_SIGNALS:
    void changed();
    // One runtime protocol frame for the renderer page.
    void message(const Json &message);
    // The message stream ended (the session closed).
    void messagesFinished();

private:
    struct RankingEntry {
        ResolvedPlatformUser user;
        qint64 total = 0;
        qint64 firstSequence = 0;
    };
    using Ranking = QHash<QString, RankingEntry>;

    void handleInstanceChange(const WidgetInstanceChange &change);
    void notify();
    void send(Json message);
    Json welcome() const;
    Json settingsUpdate() const;
    Json themeUpdate(const WidgetThemeConfig &theme) const;
    void sendRankingStates();
    void sendRankingState(const QString &widgetType, const Ranking &ranking, const char *totalKey);
    QString previewEntryId(const ResolvedPlatformUser &user) const;
    static void addToRanking(Ranking &ranking, const ResolvedPlatformUser &user, qint64 amount, qint64 sequence);
    void resetRenderer();
    QCoro::Task<void> appendRuntimeTestData();
    void cancelAlert();
    bool isReady() const { return !_closed && _state == WidgetPreviewState::ready; }

    std::optional<WidgetDefinition> _definition;
    WidgetInstance _instance;
    WidgetInstanceService &_instances;
    MediaAddressResolver _mediaAddress;
    LogSink _log;
    Clock &_clock;
    WidgetPreviewEventFactory _events;
    QString _previewSessionId;
    std::optional<QString> _rendererPage;
    WidgetPreviewState _state = WidgetPreviewState::loading;
    std::optional<QString> _failureReason;
    WidgetSettingsPtr _draftSettings;
    std::optional<WidgetThemeConfig> _draftTheme;
    QMetaObject::Connection _changeSubscription;
    bool _following = false;
    int _reloadGeneration = 0;
    bool _closed = false;
    bool _messagesOpen = true;
    std::unique_ptr<ScheduledTimer> _alertHideTimer;
    std::optional<QString> _shownAlertId;
    int _alertGeneration = 0;
    bool _testDataEnabled = false;
    Ranking _topLikers;
    Ranking _topDonators;
    LifetimeGuard _lifetime;
};

Q_DECLARE_METATYPE(WidgetPreviewState)
