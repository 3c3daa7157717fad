// The widget detail controller's life cycle, lookups, preview session,
// theme and media lists, rename, test data and alert tests. The other
// members live beside it by job: `_drafts` (the settings, appearance and
// zoom drafts and their timed writes) and `_themes` (choosing, importing,
// exporting and deleting themes).

#include "features/widgets/presentation/controllers/widget_detail_controller.h"

#include "features/widgets/application/widget_preview_session_port.h"
#include "features/widgets/domain/alert_widget_settings.h"
#include "ui/design_system/toast/lumora_toast_controller.h"
#include "ui/localization/translator.h"

#include <QPointer>

// The drafts are read from _instance because the parameter has been moved from, so _instance must
// stay declared before them in the class. The draft theme and the persisted theme start out equal.
// Settings, appearance and zoom each get their own write queue.
WidgetDetailController::WidgetDetailController(WidgetInstance instance, WidgetStudioFacade &facade,
                                               WidgetDetailServices services, QObject *parent)
    : QObject(parent), _instance(std::move(instance)), _facade(facade), _services(std::move(services)),
      _settings(_instance.settings()), _theme(_instance.theme()), _persistedTheme(_instance.theme()),
      _settingsQueue(std::make_unique<AsyncWriteQueue>()), _appearanceQueue(std::make_unique<AsyncWriteQueue>()),
      _zoomQueue(std::make_unique<AsyncWriteQueue>())
{
    // The same condition as in refreshThemes(), so the controller already reports loading before
    // start() and the first refresh does not flip the flag.
    _loadingThemes = !_instance.loadError() && definition().has_value();
    // Test data may already be showing for this instance when the controller is created, so the
    // facade is asked instead of assuming false.
    _runtimeTestDataActive = _facade.isRuntimeTestDataActive(_instance.id());
}

// This ends the lifetime that the coroutines' tokens watch; handing over the last drafts is the
// job of dispose(), which has to run before.
WidgetDetailController::~WidgetDetailController() { _lifetime.dispose(); }

std::optional<WidgetDefinition> WidgetDetailController::definition() const
{
    for (const WidgetDefinition &candidate : _facade.definitions())
        if (candidate.type() == _instance.widgetType())
            return candidate;
    return std::nullopt;
}

// An instance whose kind has no definition shows its own name instead.
QString WidgetDetailController::catalogName() const
{
    const std::optional<WidgetDefinition> found = definition();
    if (!found)
        return _instance.name();
    const Translator &translator = _services.translator;
    return found->catalog().name([&translator](const QString &key) { return translator.text(key); });
}

WidgetCustomizationSchema WidgetDetailController::customizationSchema() const
{
    return _facade.customizationSchemaFor(widgetType());
}

std::optional<WidgetThemeDescriptor> WidgetDetailController::currentThemeDescriptor() const
{
    // An installed package's ID goes before themeId. The result is empty until refreshThemes() has
    // filled _themes, and also when the theme is no longer offered; the defaults and font families
    // below are then empty too.
    const QString id = _theme.installedThemeId().value_or(_theme.themeId());
    for (const WidgetThemeDescriptor &descriptor : _themes)
        if (descriptor.id == id)
            return descriptor;
    return std::nullopt;
}

WidgetThemeConfig::CssVariables WidgetDetailController::currentThemeDefaults() const
{
    const auto current = currentThemeDescriptor();
    return current ? current->defaultVariables : WidgetThemeConfig::CssVariables();
}

QStringList WidgetDetailController::currentThemeFontFamilies() const
{
    const auto current = currentThemeDescriptor();
    return current ? widgetThemeFontFamilies(*current) : QStringList();
}

bool WidgetDetailController::supportsPersistentTestData() const
{
    static const QStringList kinds{QStringLiteral("chat"), QStringLiteral("topLikers"), QStringLiteral("topDonators"),
                                   QStringLiteral("ticker"), QStringLiteral("spotifyQueue")};
    return kinds.contains(widgetType());
}

// The placeholder text also appears while the media list has not been loaded yet.
QString WidgetDetailController::assetNameFor(const QString &assetId) const
{
    const auto found = _mediaById.constFind(assetId);
    if (found == _mediaById.constEnd())
        return text(QStringLiteral("ui.missingMediaAsset_ae2935"));
    return found->displayName;
}

QString WidgetDetailController::text(const QString &key, const QHash<QString, QString> &arguments) const
{
    return _services.translator.text(key, arguments);
}

void WidgetDetailController::toastError(const QString &key, const QHash<QString, QString> &arguments)
{
    _services.toasts.error(text(key, arguments));
}

// The three tasks run side by side and are not awaited. Raising the generation first makes a
// preview still being created by an earlier call out of date. The theme refresh is silent, so a
// failure on opening shows no toast.
void WidgetDetailController::start()
{
    ++_previewGeneration;
    createPreview(_previewGeneration);
    refreshMediaAssets();
    refreshThemes(true);
}

QCoro::Task<void> WidgetDetailController::createPreview(int generation)
{
    const LifetimeToken alive = _lifetime.token();
    std::shared_ptr<WidgetPreviewSessionPort> session;
    std::exception_ptr failure;
    try {
        session = co_await _facade.createPreviewSession(_instance.id());
    } catch (...) {
        // The failure is kept instead of reported here, so that it passes the staleness check
        // below first and an abandoned request shows no toast.
        failure = std::current_exception();
    }
    // The new preview takes over the test data state before anyone can see it through
    // _previewSession.
    if (!failure && session && alive)
        session->setTestDataEnabled(_runtimeTestDataActive);
    // While the session was being created, dispose() or another start() may have run. For example,
    // a request of generation 1 resumes to find 2: nobody else will take its session, so it is
    // closed here. The token is tested first because the members may be gone when it has ended.
    if (!alive || _previewGeneration != generation) {
        if (session)
            co_await session->close();
        co_return;
    }
    if (failure || !session) {
        toastError(QStringLiteral("widgets.preview.error"));
        co_return;
    }
    _previewSession = std::move(session);
    Q_EMIT previewSessionChanged();
}

void WidgetDetailController::setLoadingThemes(bool loading)
{
    if (_loadingThemes == loading)
        return;
    _loadingThemes = loading;
    Q_EMIT loadingThemesChanged();
}

QCoro::Task<void> WidgetDetailController::refreshThemes(bool silent)
{
    const LifetimeToken alive = _lifetime.token();
    // The ID is noted before the wait, so a list that arrives for another instance is dropped.
    const QString id = instanceId();
    // Themes cannot be offered for an unknown kind or for an instance that failed to load; the
    // flag is still cleared so that no spinner stays.
    if (!definition() || _instance.loadError()) {
        setLoadingThemes(false);
        co_return;
    }
    setLoadingThemes(true);
    try {
        QList<WidgetThemeDescriptor> themes = co_await _facade.themesFor(id);
        if (!alive || instanceId() != id)
            co_return;
        // The list is replaced on success alone, so a failed refresh leaves the earlier themes in
        // place. It is set before loading ends, so listeners to that signal already find the new
        // list.
        _themes = std::move(themes);
        Q_EMIT themesChanged();
        setLoadingThemes(false);
    } catch (...) {
        if (!alive || instanceId() != id)
            co_return;
        setLoadingThemes(false);
        if (!silent)
            toastError(QStringLiteral("ui.couldNotLoadWidgetThemes_3204f6"));
    }
}

QCoro::Task<void> WidgetDetailController::refreshMediaAssets()
{
    const LifetimeToken alive = _lifetime.token();
    const QString id = instanceId();
    try {
        const QList<WidgetMediaAsset> assets = co_await _facade.mediaAssets();
        if (!alive || instanceId() != id)
            co_return;
        // The map is built aside and swapped in whole. If two assets share an ID, the later one
        // stays.
        QHash<QString, WidgetMediaAsset> byId;
        for (const WidgetMediaAsset &asset : assets)
            byId.insert(asset.assetId, asset);
        _mediaById = std::move(byId);
        Q_EMIT mediaChanged();
    } catch (...) {
        // The names stay as they were.
    }
}

void WidgetDetailController::setSettings(WidgetSettingsPtr settings)
{
    _settings = std::move(settings);
    Q_EMIT settingsChanged();
}

void WidgetDetailController::setTheme(WidgetThemeConfig theme)
{
    _theme = std::move(theme);
    Q_EMIT themeChanged();
}

void WidgetDetailController::setApplyingTheme(bool applying)
{
    if (_applyingTheme == applying)
        return;
    _applyingTheme = applying;
    Q_EMIT applyingThemeChanged();
}

// The caller's draft does not depend on the preview: without a session nothing is sent, and an
// exception from it goes no further.
void WidgetDetailController::previewSettings(const WidgetSettingsPtr &settings)
{
    if (!_previewSession || !settings)
        return;
    try {
        _previewSession->updateDraftSettings(settings);
    } catch (...) {
        // The preview shows its own error state; the draft still stands.
    }
}

void WidgetDetailController::previewTheme(const WidgetThemeConfig &theme)
{
    if (!_previewSession)
        return;
    try {
        _previewSession->updateDraftTheme(theme);
    } catch (...) {
        // The preview keeps its previous theme and shows its own error state.
    }
}

void WidgetDetailController::updateSelectedAlertKind(AlertEventKind kind)
{
    if (_disposed || _selectedAlertKind == kind)
        return;
    _selectedAlertKind = kind;
    Q_EMIT selectedAlertKindChanged();
}

// A failure is not caught here and reaches whoever awaits the task. On success the whole instance
// is replaced, while the settings and theme drafts stay as they are.
QCoro::Task<void> WidgetDetailController::rename(QString name)
{
    const LifetimeToken alive = _lifetime.token();
    const WidgetInstance renamed = co_await _facade.rename(instanceId(), name);
    if (!alive)
        co_return;
    _instance = renamed;
    Q_EMIT instanceChanged();
}

QCoro::Task<void> WidgetDetailController::loadRuntimeTestData()
{
    const LifetimeToken alive = _lifetime.token();
    // Load, clear, alert test and closing the preview share this counter, so the latest action
    // wins. If a load takes 3 and a clear then takes 4, the load finds 4 after its wait and leaves
    // the flag alone.
    const int generation = ++_testDataGeneration;
    // The copy keeps the session alive during the waits and shows whether it has been replaced or
    // closed since.
    const std::shared_ptr<WidgetPreviewSessionPort> session = _previewSession;
    try {
        co_await _facade.showRuntimeTestData(instanceId());
        if (!alive || generation != _testDataGeneration || _previewSession != session)
            co_return;
        if (session)
            co_await session->loadTestData();
        // The state is checked again because the preview's own loading was a second wait.
        if (!alive || generation != _testDataGeneration || _previewSession != session)
            co_return;
        // The flag turns true after both the runtime and the preview, if there is one, have
        // accepted the test data.
        _runtimeTestDataActive = true;
        Q_EMIT runtimeTestDataChanged();
    } catch (...) {
        // An action that was overtaken by a later one fails without a toast.
        if (alive && generation == _testDataGeneration)
            toastError(QStringLiteral("widgets.runtimeTestData.error"));
    }
}

// Works like loadRuntimeTestData() in reverse and takes its number from the same counter, so a
// load still waiting is overtaken. The runtime is cleared first, then the preview goes back to
// live data.
QCoro::Task<void> WidgetDetailController::clearRuntimeTestData()
{
    const LifetimeToken alive = _lifetime.token();
    const int generation = ++_testDataGeneration;
    const std::shared_ptr<WidgetPreviewSessionPort> session = _previewSession;
    try {
        co_await _facade.clearRuntimeTestData(instanceId());
        if (!alive || generation != _testDataGeneration || _previewSession != session)
            co_return;
        if (session)
            session->useLiveData();
        _runtimeTestDataActive = false;
        Q_EMIT runtimeTestDataChanged();
    } catch (...) {
        if (alive && generation == _testDataGeneration)
            toastError(QStringLiteral("widgets.runtimeTestData.error"));
    }
}

QCoro::Task<void> WidgetDetailController::testSelectedAlert()
{
    const LifetimeToken alive = _lifetime.token();
    const auto *alerts = settingsAs<AlertWidgetSettings>(_settings);
    // The test needs an open preview, alert settings and a kind that is active in the current
    // draft; otherwise it ends without a message.
    if (!_previewSession || !alerts || !alerts->isActive(_selectedAlertKind))
        co_return;
    const AlertEventKind kind = _selectedAlertKind;
    // The rule is copied because `alerts` points into _settings, which may be replaced during the
    // waits below. It comes from the draft, so edits that are not stored yet are tested too.
    const AlertRuleSettings rule = alerts->ruleFor(kind);
    // A load or clear still waiting must not change the test data flag after this point.
    ++_testDataGeneration;
    if (_runtimeTestDataActive) {
        co_await _facade.clearRuntimeTestData(instanceId());
        if (!alive)
            co_return;
        _runtimeTestDataActive = false;
        Q_EMIT runtimeTestDataChanged();
    }
    // The session is looked up again, since closePreview() may have run while the runtime was
    // being cleared.
    if (_previewSession)
        _previewSession->sendAlertFixture(kind);
    try {
        const bool queued = co_await _facade.testAlertRuntime(instanceId(), kind, rule);
        // A refusal and an exception have different messages: here the runtime answered that the
        // alert was not queued.
        if (alive && !queued)
            toastError(QStringLiteral("ui.theSelectedAlertCouldNotBeQueued_3d6ef6"));
    } catch (...) {
        if (alive)
            toastError(QStringLiteral("ui.couldNotSendTheAlertTestTo_745c80"));
    }
}

QCoro::Task<void> WidgetDetailController::closePreview()
{
    ++_testDataGeneration;
    // The session leaves the member before the wait, so other methods already see no preview while
    // it closes. After the wait no member is touched, so the controller may be gone by then.
    std::shared_ptr<WidgetPreviewSessionPort> session = std::move(_previewSession);
    _previewSession.reset();
    if (session && !_disposed)
        Q_EMIT previewSessionChanged();
    if (session)
        co_await session->close();
}

namespace {

// The last drafts, written after the writes already queued; runs on after
// the controller is gone, so it holds only what it needs.
QCoro::Task<void> storeDetailSnapshots(QPointer<WidgetStudioFacade> facade, QString instanceId,
                                       WidgetSettingsPtr settings, std::optional<WidgetThemeConfig> theme,
                                       QCoro::Task<void> settingsIdle, QCoro::Task<void> appearanceIdle,
                                       QCoro::Task<void> zoomIdle)
{
    // Waiting for the queue first keeps an older queued write from landing on top of this last
    // draft. The facade pointer is tested after the waits because the facade may have been
    // destroyed meanwhile.
    co_await settingsIdle;
    if (settings && facade) {
        try {
            co_await facade->updateSettings(instanceId, settings);
        } catch (...) {
        }
    }
    // Appearance and zoom both live in the theme, so both queues must be idle before the single
    // theme write that covers them. A failed settings write does not prevent it.
    co_await appearanceIdle;
    co_await zoomIdle;
    if (theme && facade) {
        try {
            co_await facade->applyCustomizationThemeDraft(instanceId, *theme);
        } catch (...) {
        }
    }
}

// The parameter owns the session until closing ends, and a failure is dropped because the
// controller no longer waits for the result.
QCoro::Task<void> closeDetailPreview(std::shared_ptr<WidgetPreviewSessionPort> session)
{
    try {
        co_await session->close();
    } catch (...) {
    }
}

} // namespace

void WidgetDetailController::dispose()
{
    if (_disposed)
        return;
    // Drafts with unsaved changes alone are passed on: if just the zoom changed, the settings are
    // null and the theme is written. The values are copied into the task here, so it does not need
    // the controller later.
    storeDetailSnapshots(QPointer<WidgetStudioFacade>(&_facade), instanceId(),
                         _settingsDirty ? _settings : WidgetSettingsPtr(),
                         (_appearanceDirty || _zoomDirty) ? std::optional<WidgetThemeConfig>(_theme) : std::nullopt,
                         _settingsQueue->idle(), _appearanceQueue->idle(), _zoomQueue->idle());
    _disposed = true;
    // Ending the lifetime and raising both counters makes coroutines that resume later stop at
    // their checks.
    _lifetime.dispose();
    ++_previewGeneration;
    ++_testDataGeneration;
    // The drafts were handed over above, so a timer must not fire and start another write. A timer
    // may be null here.
    for (auto *timer : {&_settingsTimer, &_appearanceTimer, &_zoomTimer, &_fadeGuideTimer}) {
        if (*timer)
            (*timer)->cancel();
        timer->reset();
    }
    // The session is moved into a task that finishes by itself, so dispose() does not wait for the
    // preview to close.
    if (_previewSession)
        closeDetailPreview(std::move(_previewSession));
    _previewSession.reset();
}

#include "moc_widget_detail_controller.cpp"
