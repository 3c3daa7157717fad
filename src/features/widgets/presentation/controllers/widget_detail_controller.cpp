#include "features/widgets/presentation/controllers/widget_detail_controller.h"

#include "core/common/lumora_exception.h"
#include "features/widgets/presentation/widget_failure_text.h"
#include "features/widgets/application/widget_preview_session_port.h"
#include "features/widgets/domain/alert_widget_settings.h"
#include "features/widgets/domain/chat_widget_settings.h"
#include "features/widgets/domain/widget_zoom.h"
#include "ui/design_system/toast/lumora_toast_controller.h"
#include "ui/localization/translator.h"

#include <QPointer>

namespace {

// The theme with its zoom variable replaced by the stored theme's (removed
// when the stored theme has none); every other value stays.
WidgetThemeConfig withZoomOf(const WidgetThemeConfig &draft, const WidgetThemeConfig &stored)
{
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
    if (storedZoom && !placed)
        variables.append({WidgetZoom::variable(), *storedZoom});
    return WidgetThemeConfig(draft.themeId(), draft.themeApiVersion(), variables, draft.customCss(),
                             draft.compositionJson(), draft.installedThemeId());
}

} // namespace

Json widgetThemeChatSettingsPreset(const WidgetThemeDescriptor &) { return Json::object(); }

QStringList widgetThemeFontFamilies(const WidgetThemeDescriptor &) { return {}; }

WidgetDetailController::WidgetDetailController(WidgetInstance instance, WidgetStudioFacade &facade,
                                               WidgetDetailServices services, QObject *parent)
    : QObject(parent), _instance(std::move(instance)), _facade(facade), _services(std::move(services)),
      _settings(_instance.settings()), _theme(_instance.theme()), _persistedTheme(_instance.theme()),
      _settingsQueue(std::make_unique<AsyncWriteQueue>()), _appearanceQueue(std::make_unique<AsyncWriteQueue>()),
      _zoomQueue(std::make_unique<AsyncWriteQueue>())
{
    _loadingThemes = !_instance.loadError() && definition().has_value();
    _runtimeTestDataActive = _facade.isRuntimeTestDataActive(_instance.id());
}

WidgetDetailController::~WidgetDetailController() { _lifetime.dispose(); }

std::optional<WidgetDefinition> WidgetDetailController::definition() const
{
    for (const WidgetDefinition &candidate : _facade.definitions())
        if (candidate.type() == _instance.widgetType())
            return candidate;
    return std::nullopt;
}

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
        failure = std::current_exception();
    }
    if (!failure && session && alive)
        session->setTestDataEnabled(_runtimeTestDataActive);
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
    const QString id = instanceId();
    if (!definition() || _instance.loadError()) {
        setLoadingThemes(false);
        co_return;
    }
    setLoadingThemes(true);
    try {
        QList<WidgetThemeDescriptor> themes = co_await _facade.themesFor(id);
        if (!alive || instanceId() != id)
            co_return;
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

void WidgetDetailController::updateSettings(WidgetSettingsPtr settings)
{
    if (_disposed)
        return;
    const WidgetSettingsPtr old = _settings;
    previewSettings(settings);
    setSettings(settings);
    const auto *oldChat = settingsAs<ChatWidgetSettings>(old);
    const auto *newChat = settingsAs<ChatWidgetSettings>(_settings);
    if (oldChat && newChat && oldChat->values().topFadePercent != newChat->values().topFadePercent)
        showFadeGuide();
    scheduleSettingsWrite();
}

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

void WidgetDetailController::scheduleSettingsWrite()
{
    _settingsDirty = true;
    const int generation = ++_settingsGeneration;
    if (_settingsTimer)
        _settingsTimer->cancel();
    _settingsTimer = _services.clock.singleShot(autosaveDelay, [this, generation] {
        _settingsTimer.reset();
        queueSettingsWrite(generation);
    });
}

void WidgetDetailController::queueSettingsWrite(int generation)
{
    _settingsQueue->add([this, generation]() { return writeSettings(generation); });
}

QCoro::Task<void> WidgetDetailController::writeSettings(int generation)
{
    const LifetimeToken alive = _lifetime.token();
    if (!alive || generation != _settingsGeneration)
        co_return;
    try {
        const WidgetInstance stored = co_await _facade.updateSettings(instanceId(), _settings);
        if (!alive)
            co_return;
        if (generation == _settingsGeneration) {
            _settingsDirty = false;
            setSettings(stored.settings());
            previewSettings(stored.settings());
        }
    } catch (...) {
        if (alive && generation == _settingsGeneration)
            toastError(QStringLiteral("widgets.feedback.error"));
    }
}

void WidgetDetailController::updateSelectedAlertKind(AlertEventKind kind)
{
    if (_disposed || _selectedAlertKind == kind)
        return;
    _selectedAlertKind = kind;
    Q_EMIT selectedAlertKindChanged();
}

void WidgetDetailController::applyAppearanceDraft(const WidgetThemeConfig &draft)
{
    previewTheme(draft);
    setTheme(draft);
    _appearanceDirty = true;
    scheduleAppearanceWrite();
}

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
        co_await flushPendingZoom();
        if (!alive || generation != _appearanceGeneration)
            co_return;
        const WidgetInstance stored = co_await _facade.applyCustomizationThemeDraft(instanceId(), _theme);
        if (!alive)
            co_return;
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
        if (_services.diagnostic)
            _services.diagnostic(QStringLiteral("Lumora widget appearance autosave failed: ") + error);
        if (generation == _appearanceGeneration)
            toastError(QStringLiteral("ui.couldNotSaveWidgetAppearance_72c12b"));
    }
}

void WidgetDetailController::updateZoom(double zoom)
{
    if (_disposed || _applyingTheme)
        return;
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
        const WidgetThemeConfig draft = withZoomOf(_theme, stored.theme());
        _zoomDirty = false;
        setTheme(draft);
        previewTheme(draft);
    } catch (...) {
        if (alive && generation == _zoomGeneration)
            toastError(QStringLiteral("ui.couldNotSaveWidgetZoom_39615a"));
    }
}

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
        if (alive)
            _flushing = false;
        throw;
    }
    if (alive)
        _flushing = false;
}

WidgetSettingsPtr WidgetDetailController::settingsForTheme(const WidgetThemeDescriptor &descriptor) const
{
    const auto *chat = settingsAs<ChatWidgetSettings>(_settings);
    const Json preset = widgetThemeChatSettingsPreset(descriptor);
    if (!chat || !preset.is_object() || preset.empty())
        return _settings;
    ChatWidgetSettings::Changes changes;
    if (preset.contains("messageLayout")) {
        const Json &layout = preset["messageLayout"];
        if (!layout.is_string())
            throw FormatException(QStringLiteral("Unsupported Chat theme settings preset."));
        if (layout == "stacked")
            changes.messageLayout = ChatMessageLayout::stacked;
        else if (layout == "inline")
            changes.messageLayout = ChatMessageLayout::inlined;
    }
    const auto flag = [&preset](const char *key, std::optional<bool> &target) {
        if (!preset.contains(key))
            return;
        if (!preset[key].is_boolean())
            throw FormatException(QStringLiteral("Unsupported Chat theme settings preset."));
        target = preset[key].get<bool>();
    };
    flag("showAvatars", changes.showAvatars);
    flag("showPlatformIndicator", changes.showPlatformIndicator);
    flag("showBadges", changes.showBadges);
    flag("showEventLabels", changes.showEventLabels);
    return std::make_shared<const ChatWidgetSettings>(chat->copyWith(changes));
}

void WidgetDetailController::sendSelectedThemeFixture()
{
    if (!_previewSession)
        return;
    const auto fixtures = _previewSession->fixtures();
    if (fixtures.isEmpty())
        return;
    try {
        _previewSession->sendFixture(fixtures.first().eventType);
    } catch (...) {
        // A sample the preview cannot show changes nothing here.
    }
}

QCoro::Task<void> WidgetDetailController::selectTheme(WidgetThemeDescriptor descriptor)
{
    if (_disposed || _applyingTheme)
        co_return;
    const LifetimeToken alive = _lifetime.token();
    if (!_persistedTheme.installedThemeId() && _persistedTheme.themeId() == descriptor.id && !descriptor.customCss) {
        sendSelectedThemeFixture();
        co_return;
    }
    setApplyingTheme(true);
    co_await flushPendingSettings();
    if (alive)
        co_await flushPendingZoom();
    if (alive)
        co_await flushPendingAppearance();
    if (!alive)
        co_return;
    const WidgetThemeConfig previous = _persistedTheme;
    const Json preset = widgetThemeChatSettingsPreset(descriptor);
    try {
        const WidgetThemeConfig draft = _facade.buildThemeSelectionDraft(instanceId(), descriptor);
        previewTheme(draft);
        const WidgetSettingsPtr themeSettings = settingsForTheme(descriptor);
        previewSettings(themeSettings);
        setTheme(draft);
        const WidgetInstance stored = co_await _facade.selectTheme(instanceId(), descriptor);
        if (!alive)
            co_return;
        previewTheme(stored.theme());
        _persistedTheme = stored.theme();
        setTheme(stored.theme());
        if (preset.is_object() && !preset.empty()) {
            try {
                const WidgetInstance withSettings = co_await _facade.updateSettings(instanceId(), themeSettings);
                if (!alive)
                    co_return;
                setSettings(withSettings.settings());
                previewSettings(withSettings.settings());
                _settingsDirty = false;
            } catch (...) {
                if (!alive)
                    co_return;
                previewSettings(_settings);
                toastError(QStringLiteral("widgets.feedback.error"));
            }
        }
        _appearanceDirty = false;
        _zoomDirty = false;
        sendSelectedThemeFixture();
        _services.toasts.success(descriptor.name + QStringLiteral(" applied."));
    } catch (...) {
        const QString error = widgetFailureText(std::current_exception());
        if (!alive)
            co_return;
        previewTheme(previous);
        previewSettings(_settings);
        setTheme(previous);
        toastError(QStringLiteral("ui.couldNotApplyThisThemeError_c50021"), {{QStringLiteral("error"), error}});
    }
    if (alive)
        setApplyingTheme(false);
}

QCoro::Task<std::optional<WidgetThemeDescriptor>> WidgetDetailController::importTheme(QString archivePath)
{
    const LifetimeToken alive = _lifetime.token();
    try {
        const WidgetThemeDescriptor imported = co_await _facade.importThemePackage(archivePath);
        if (!alive)
            co_return std::nullopt;
        co_await refreshThemes();
        if (!alive)
            co_return std::nullopt;
        const bool fits = imported.supportedWidgetTypes.isEmpty() ? imported.widgetType == widgetType()
                                                                  : imported.supportedWidgetTypes.contains(widgetType());
        if (fits) {
            co_await selectTheme(imported);
            co_return imported;
        }
        _services.toasts.info(text(QStringLiteral("ui.nameImportedItDoesNotTargetWidget_a077c0"),
                                   {{QStringLiteral("name"), imported.name}, {QStringLiteral("widget"), widgetType()}}));
        co_return imported;
    } catch (...) {
        const QString error = widgetFailureText(std::current_exception());
        if (alive)
            toastError(QStringLiteral("ui.couldNotImportThemeError_8c3056"), {{QStringLiteral("error"), error}});
    }
    co_return std::nullopt;
}

QCoro::Task<void> WidgetDetailController::exportThemeTemplate(QString targetPath)
{
    const LifetimeToken alive = _lifetime.token();
    try {
        co_await _facade.exportThemeTemplate(widgetType(), targetPath);
        if (alive)
            _services.toasts.success(text(QStringLiteral("ui.themeTemplateExported_92228f")));
    } catch (...) {
        if (alive)
            toastError(QStringLiteral("ui.couldNotExportThemeTemplate_19bd24"));
    }
}

QCoro::Task<void> WidgetDetailController::deleteImportedTheme(WidgetThemeDescriptor descriptor)
{
    const LifetimeToken alive = _lifetime.token();
    try {
        co_await flushPendingZoom();
        if (alive)
            co_await flushPendingAppearance();
        if (!alive)
            co_return;
        bool used = false;
        if (const auto stored = _facade.findById(instanceId())) {
            const WidgetThemeConfig &theme = stored->theme();
            used = theme.installedThemeId() ? *theme.installedThemeId() == descriptor.id
                                            : theme.customCss() == descriptor.customCss &&
                                                  theme.compositionJson() == descriptor.compositionJson &&
                                                  theme.themeId() == QLatin1String(WidgetThemeConfig::defaultThemeId);
        }
        co_await _facade.deleteImportedTheme(descriptor);
        if (!alive)
            co_return;
        co_await refreshThemes();
        if (!alive)
            co_return;
        if (used) {
            if (const auto stored = _facade.findById(instanceId())) {
                _persistedTheme = stored->theme();
                setTheme(stored->theme());
                previewTheme(stored->theme());
            }
        }
        _services.toasts.success(descriptor.name + QStringLiteral(" deleted."));
    } catch (...) {
        if (alive)
            toastError(QStringLiteral("ui.couldNotDeleteThisTheme_e67b2b"));
    }
}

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
    const int generation = ++_testDataGeneration;
    const std::shared_ptr<WidgetPreviewSessionPort> session = _previewSession;
    try {
        co_await _facade.showRuntimeTestData(instanceId());
        if (!alive || generation != _testDataGeneration || _previewSession != session)
            co_return;
        if (session)
            co_await session->loadTestData();
        if (!alive || generation != _testDataGeneration || _previewSession != session)
            co_return;
        _runtimeTestDataActive = true;
        Q_EMIT runtimeTestDataChanged();
    } catch (...) {
        if (alive && generation == _testDataGeneration)
            toastError(QStringLiteral("widgets.runtimeTestData.error"));
    }
}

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
    if (!_previewSession || !alerts || !alerts->isActive(_selectedAlertKind))
        co_return;
    const AlertEventKind kind = _selectedAlertKind;
    const AlertRuleSettings rule = alerts->ruleFor(kind);
    ++_testDataGeneration;
    if (_runtimeTestDataActive) {
        co_await _facade.clearRuntimeTestData(instanceId());
        if (!alive)
            co_return;
        _runtimeTestDataActive = false;
        Q_EMIT runtimeTestDataChanged();
    }
    if (_previewSession)
        _previewSession->sendAlertFixture(kind);
    try {
        const bool queued = co_await _facade.testAlertRuntime(instanceId(), kind, rule);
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
    co_await settingsIdle;
    if (settings && facade) {
        try {
            co_await facade->updateSettings(instanceId, settings);
        } catch (...) {
        }
    }
    co_await appearanceIdle;
    co_await zoomIdle;
    if (theme && facade) {
        try {
            co_await facade->applyCustomizationThemeDraft(instanceId, *theme);
        } catch (...) {
        }
    }
}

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
    storeDetailSnapshots(QPointer<WidgetStudioFacade>(&_facade), instanceId(),
                         _settingsDirty ? _settings : WidgetSettingsPtr(),
                         (_appearanceDirty || _zoomDirty) ? std::optional<WidgetThemeConfig>(_theme) : std::nullopt,
                         _settingsQueue->idle(), _appearanceQueue->idle(), _zoomQueue->idle());
    _disposed = true;
    _lifetime.dispose();
    ++_previewGeneration;
    ++_testDataGeneration;
    for (auto *timer : {&_settingsTimer, &_appearanceTimer, &_zoomTimer, &_fadeGuideTimer}) {
        if (*timer)
            (*timer)->cancel();
        timer->reset();
    }
    if (_previewSession)
        closeDetailPreview(std::move(_previewSession));
    _previewSession.reset();
}

#include "moc_widget_detail_controller.cpp"
