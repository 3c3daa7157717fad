// The widget detail controller's drafts: settings, appearance and zoom
// edits reach the preview at once and are written on their own queues after
// the autosave delay; the flushes write what is still waiting.

#include "features/widgets/presentation/controllers/widget_detail_controller.h"

#include "features/widgets/presentation/widget_failure_text.h"
#include "features/widgets/domain/chat_widget_settings.h"
#include "features/widgets/domain/widget_zoom.h"

namespace {

// The theme with its zoom variable replaced by the stored theme's (removed
// when the stored theme has none); every other value stays.
WidgetThemeConfig withZoomOf(const WidgetThemeConfig &draft, const WidgetThemeConfig &stored)
{
    // Takes only the zoom from the stored theme. With a draft of color=red, zoom=1.2 and a stored
    // zoom=1.1, the result is color=red, zoom=1.1, in the draft's order.
    WidgetThemeConfig::CssVariables variables;
    std::optional<QString> storedZoom;
    for (const auto &[name, value] : stored.cssVariables())
        if (name == WidgetZoom::variable())
            storedZoom = value;
    bool placed = false;
    for (const auto &[name, value] : draft.cssVariables()) {
        if (name != WidgetZoom::variable()) {
            variables.append({name, value});
        } else if (storedZoom) {
            variables.append({name, *storedZoom});
            placed = true;
        }
    }
    // A draft without a zoom variable had no position to fill in the loop, so the stored value
    // goes to the end.
    if (storedZoom && !placed)
        variables.append({WidgetZoom::variable(), *storedZoom});
    return WidgetThemeConfig(draft.themeId(), draft.themeApiVersion(), variables, draft.customCss(),
                             draft.compositionJson(), draft.installedThemeId());
}

} // namespace

void WidgetDetailController::updateSettings(WidgetSettingsPtr settings)
{
    if (_disposed)
        return;
    // Holding the old pointer keeps the previous settings readable after setSettings replaces
    // them, so the two fade values can be compared below.
    const WidgetSettingsPtr old = _settings;
    previewSettings(settings);
    setSettings(settings);
    const auto *oldChat = settingsAs<ChatWidgetSettings>(old);
    const auto *newChat = settingsAs<ChatWidgetSettings>(_settings);
    // Both casts succeed only when the old and the new settings are chat settings; for other kinds
    // the guide stays hidden.
    if (oldChat && newChat && oldChat->values().topFadePercent != newChat->values().topFadePercent)
        showFadeGuide();
    scheduleSettingsWrite();
}

// Restarts the one-second display on each call but signals only the change from hidden to visible.
// Fade edits at 0 and 600 ms give one signal at 0 and one when the guide hides at 1600 ms.
void WidgetDetailController::showFadeGuide()
{
    if (_fadeGuideTimer)
        _fadeGuideTimer->cancel();
    if (!_fadeGuideVisible) {
        _fadeGuideVisible = true;
        Q_EMIT fadeGuideChanged();
    }
    _fadeGuideTimer = _services.clock.singleShot(fadeGuideDuration, [this] {
        if (_disposed || !_fadeGuideVisible)
            return;
        _fadeGuideVisible = false;
        Q_EMIT fadeGuideChanged();
    });
}

// Restarts the delay and makes earlier generations stale. Edits at 0, 100 and 200 ms lead to a
// single write queued at 500 ms, carrying the third edit's generation.
void WidgetDetailController::scheduleSettingsWrite()
{
    _settingsDirty = true;
    const int generation = ++_settingsGeneration;
    if (_settingsTimer)
        _settingsTimer->cancel();
    _settingsTimer = _services.clock.singleShot(autosaveDelay, [this, generation] {
        // An empty timer tells flushPendingSettings that nothing is left to queue, so it then only
        // waits for the queue.
        _settingsTimer.reset();
        queueSettingsWrite(generation);
    });
}

void WidgetDetailController::queueSettingsWrite(int generation)
{
    // The coroutine is created when the queue calls the lambda, so its generation is compared at
    // that moment and a write outdated while queued ends without reaching the facade.
    _settingsQueue->add([this, generation]() { return writeSettings(generation); });
}

QCoro::Task<void> WidgetDetailController::writeSettings(int generation)
{
    // The token is tested again after each suspension, before members are touched, because the
    // controller may have been released during the wait.
    const LifetimeToken alive = _lifetime.token();
    if (!alive || generation != _settingsGeneration)
        co_return;
    try {
        const WidgetInstance stored = co_await _facade.updateSettings(instanceId(), _settings);
        if (!alive)
            co_return;
        // An edit made during the write has raised the generation. Taking over the stored settings
        // would then undo that edit on screen, and its own write is already scheduled.
        if (generation == _settingsGeneration) {
            _settingsDirty = false;
            setSettings(stored.settings());
            previewSettings(stored.settings());
        }
    } catch (...) {
        // A superseded write fails silently, since the newer one reports its own outcome. The
        // draft stays in place and _settingsDirty stays set.
        if (alive && generation == _settingsGeneration)
            toastError(QStringLiteral("widgets.feedback.error"));
    }
}

void WidgetDetailController::applyAppearanceDraft(const WidgetThemeConfig &draft)
{
    previewTheme(draft);
    setTheme(draft);
    _appearanceDirty = true;
    scheduleAppearanceWrite();
}

// The draft is built on _theme, not on the stored theme, so several edits within one delay add up.
// If building it throws, the theme, the preview and any running timer stay as they were.
void WidgetDetailController::updateAppearance(const QString &variable, const std::optional<QString> &value)
{
    if (_disposed || _applyingTheme)
        return;
    WidgetThemeConfig draft;
    try {
        draft = _facade.buildCustomizationDraftTheme(instanceId(), {{variable, value}}, _theme);
    } catch (...) {
        toastError(QStringLiteral("ui.couldNotUpdateWidgetAppearanceError_fabdbf"),
                   {{QStringLiteral("error"), widgetFailureText(std::current_exception())}});
        return;
    }
    applyAppearanceDraft(draft);
}

void WidgetDetailController::resetAppearance()
{
    if (_disposed || _applyingTheme)
        return;
    WidgetThemeConfig draft;
    try {
        draft = _facade.buildResetCustomizationDraft(instanceId(), _theme, currentThemeDefaults());
    } catch (...) {
        toastError(QStringLiteral("ui.couldNotResetAppearance_67612e"));
        return;
    }
    applyAppearanceDraft(draft);
}

// Uses a timer and generation of its own, so an appearance edit neither delays nor outdates a
// waiting settings or zoom write.
void WidgetDetailController::scheduleAppearanceWrite()
{
    if (_disposed || _applyingTheme)
        return;
    const int generation = ++_appearanceGeneration;
    if (_appearanceTimer)
        _appearanceTimer->cancel();
    _appearanceTimer = _services.clock.singleShot(autosaveDelay, [this, generation] {
        _appearanceTimer.reset();
        queueAppearanceWrite(generation);
    });
}

void WidgetDetailController::queueAppearanceWrite(int generation)
{
    _appearanceQueue->add([this, generation]() { return writeAppearance(generation); });
}

QCoro::Task<void> WidgetDetailController::writeAppearance(int generation)
{
    const LifetimeToken alive = _lifetime.token();
    if (!alive || generation != _appearanceGeneration)
        co_return;
    try {
        // This write sends the whole theme, zoom included, so a waiting zoom write is finished
        // first. Zoom writes never wait for the appearance queue, so the two queues cannot block
        // each other.
        co_await flushPendingZoom();
        // The zoom wait can last long enough for another edit, whose own write then replaces this
        // one.
        if (!alive || generation != _appearanceGeneration)
            co_return;
        const WidgetInstance stored = co_await _facade.applyCustomizationThemeDraft(instanceId(), _theme);
        if (!alive)
            co_return;
        // Updated even when a newer edit exists, because this theme is now what is stored, and
        // selectTheme falls back to _persistedTheme when a selection fails.
        _persistedTheme = stored.theme();
        if (generation == _appearanceGeneration) {
            _appearanceDirty = false;
            setTheme(stored.theme());
            previewTheme(stored.theme());
        }
    } catch (...) {
        const QString error = widgetFailureText(std::current_exception());
        if (!alive)
            co_return;
        // Each failure goes to the debug log, but only the latest generation's failure is shown to
        // the user.
        if (_services.diagnostic)
            _services.diagnostic(QStringLiteral("Lumora widget appearance autosave failed: ") + error);
        if (generation == _appearanceGeneration)
            toastError(QStringLiteral("ui.couldNotSaveWidgetAppearance_72c12b"));
    }
}

// Zoom does not go through applyAppearanceDraft: raising the appearance generation would discard a
// waiting appearance write.
void WidgetDetailController::updateZoom(double zoom)
{
    if (_disposed || _applyingTheme)
        return;
    // Normalized once, so the preview and the delayed write use the same value.
    const double normalized = WidgetZoom::normalize(zoom);
    WidgetThemeConfig draft;
    try {
        draft = _facade.buildCustomizationDraftTheme(instanceId(),
                                                     {{WidgetZoom::variable(), WidgetZoom::cssValueFor(normalized)}},
                                                     _theme);
    } catch (...) {
        toastError(QStringLiteral("ui.couldNotUpdateWidgetZoom_3a4e52"));
        return;
    }
    previewTheme(draft);
    setTheme(draft);
    _zoomDirty = true;
    const int generation = ++_zoomGeneration;
    if (_zoomTimer)
        _zoomTimer->cancel();
    _zoomTimer = _services.clock.singleShot(autosaveDelay, [this, generation, normalized] {
        _zoomTimer.reset();
        queueZoomWrite(generation, normalized);
    });
}

void WidgetDetailController::queueZoomWrite(int generation, double zoom)
{
    _zoomQueue->add([this, generation, zoom]() { return writeZoom(generation, zoom); });
}

// Stores just the zoom variable. Other unsaved appearance edits stay drafts until their own write.
QCoro::Task<void> WidgetDetailController::writeZoom(int generation, double zoom)
{
    const LifetimeToken alive = _lifetime.token();
    if (!alive || generation != _zoomGeneration)
        co_return;
    WidgetStudioFacade::CssVariableChanges variables;
    variables.append({WidgetZoom::variable(), WidgetZoom::cssValueFor(zoom)});
    try {
        const WidgetInstance stored = co_await _facade.applyCustomizationVariables(instanceId(), variables);
        if (!alive || generation != _zoomGeneration)
            co_return;
        _persistedTheme = stored.theme();
        // The stored theme lacks appearance edits still waiting to be written, so only its zoom is
        // merged into the current draft; taking it whole would drop them.
        const WidgetThemeConfig draft = withZoomOf(_theme, stored.theme());
        _zoomDirty = false;
        setTheme(draft);
        previewTheme(draft);
    } catch (...) {
        if (alive && generation == _zoomGeneration)
            toastError(QStringLiteral("ui.couldNotSaveWidgetZoom_39615a"));
    }
}

// A waiting edit is queued at once under its current generation; raising the generation here would
// need a matching write. A write already queued or running is simply waited for.
QCoro::Task<void> WidgetDetailController::flushPendingSettings()
{
    if (_settingsTimer) {
        _settingsTimer->cancel();
        _settingsTimer.reset();
        queueSettingsWrite(_settingsGeneration);
    }
    co_await _settingsQueue->idle();
}

QCoro::Task<void> WidgetDetailController::flushPendingZoom()
{
    if (_zoomTimer) {
        _zoomTimer->cancel();
        _zoomTimer.reset();
        // The normalized zoom was captured by the cancelled timer's callback, so it is read back
        // from _theme, where updateZoom had put it.
        queueZoomWrite(_zoomGeneration, WidgetZoom::valueFor(_theme));
    }
    co_await _zoomQueue->idle();
}

QCoro::Task<void> WidgetDetailController::flushPendingAppearance()
{
    if (_appearanceTimer) {
        _appearanceTimer->cancel();
        _appearanceTimer.reset();
        queueAppearanceWrite(_appearanceGeneration);
    }
    co_await _appearanceQueue->idle();
}

// Appearance comes last because its write contains the zoom as well.
QCoro::Task<void> WidgetDetailController::flushPendingChanges()
{
    if (_disposed || _flushing)
        co_return;
    const LifetimeToken alive = _lifetime.token();
    _flushing = true;
    try {
        co_await flushPendingSettings();
        if (alive)
            co_await flushPendingZoom();
        if (alive)
            co_await flushPendingAppearance();
    } catch (...) {
        // Without this reset, one failed flush would make every later call return at once.
        if (alive)
            _flushing = false;
        throw;
    }
    if (alive)
        _flushing = false;
}
