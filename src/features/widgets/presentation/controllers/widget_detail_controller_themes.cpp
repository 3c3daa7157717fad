// The widget detail controller's themes: choosing one (with the Chat
// settings a theme brings), importing, exporting a template and deleting an
// imported one.

#include "features/widgets/presentation/controllers/widget_detail_controller.h"

#include "core/common/lumora_exception.h"
#include "features/widgets/presentation/widget_failure_text.h"
#include "features/widgets/application/widget_preview_session_port.h"
#include "features/widgets/domain/chat_widget_settings.h"
#include "ui/design_system/toast/lumora_toast_controller.h"

// Converts by the variant's type without judging the keys. An integer 1 becomes the number 1.0 and
// a list becomes null, and settingsForTheme rejects both where it expects a boolean or a string.
Json widgetThemeChatSettingsPreset(const WidgetThemeDescriptor &descriptor)
{
    Json preset = Json::object();
    for (const auto &[key, value] : descriptor.chatSettingsPreset) {
        // The catalogs give booleans and layout names; any other value is kept
        // as a number or null so that applying the preset refuses it.
        Json &target = preset[key.toStdString()];
        switch (value.typeId()) {
        case QMetaType::Bool:
            target = value.toBool();
            break;
        case QMetaType::QString:
            target = value.toString().toStdString();
            break;
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Double:
            target = value.toDouble();
            break;
        default:
            target = nullptr;
        }
    }
    return preset;
}

QStringList widgetThemeFontFamilies(const WidgetThemeDescriptor &descriptor) { return descriptor.googleFontFamilies; }

// Returns the current settings pointer itself when the widget is not a chat or the theme brings no
// preset. Otherwise it builds a changed copy, and throws FormatException when a known key has the
// wrong type.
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
        // Any other string leaves the layout out of the changes, whereas a value that is not a
        // string has already thrown above.
        if (layout == "stacked")
            changes.messageLayout = ChatMessageLayout::stacked;
        else if (layout == "inline")
            changes.messageLayout = ChatMessageLayout::inlined;
    }
    // An absent key leaves the optional empty, which keeps "not mentioned by the theme" apart from
    // an explicit false.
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
    // The copy leaves _settings untouched, so selectTheme can put the old settings back into the
    // preview if storing fails.
    return std::make_shared<const ChatWidgetSettings>(chat->copyWith(changes));
}

// Uses the type of the first fixture the preview offers, and does nothing without a preview or
// fixtures.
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
    // The stored theme is already this one, with no installed package and no custom CSS involved,
    // so nothing is written and only a sample event is sent.
    if (!_persistedTheme.installedThemeId() && _persistedTheme.themeId() == descriptor.id && !descriptor.customCss) {
        sendSelectedThemeFixture();
        co_return;
    }
    // Set before the first suspension, so that a second selection and any appearance, reset or
    // zoom edit are turned away while this one runs.
    setApplyingTheme(true);
    // Waiting drafts are written first. Otherwise a delayed write of the old theme could land
    // after the new one is stored, and the fallback copied below would miss the last edits.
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
        // Built before the facade stores anything, so a malformed preset ends in the outer handler
        // with the stored theme unchanged.
        const WidgetSettingsPtr themeSettings = settingsForTheme(descriptor);
        previewSettings(themeSettings);
        setTheme(draft);
        const WidgetInstance stored = co_await _facade.selectTheme(instanceId(), descriptor);
        if (!alive)
            co_return;
        previewTheme(stored.theme());
        _persistedTheme = stored.theme();
        setTheme(stored.theme());
        // The settings are a second write with a handler of its own. The theme is already stored
        // by then, so a failure here returns only the settings preview to _settings and keeps the
        // new theme.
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
        // The stored theme has replaced the appearance and zoom drafts, so neither has anything
        // left to save.
        _appearanceDirty = false;
        _zoomDirty = false;
        sendSelectedThemeFixture();
        _services.toasts.success(descriptor.name + QStringLiteral(" applied."));
    } catch (...) {
        const QString error = widgetFailureText(std::current_exception());
        if (!alive)
            co_return;
        // Goes back to the last stored theme. _settings had not been changed before the theme was
        // stored, so it still holds the settings to show.
        previewTheme(previous);
        previewSettings(_settings);
        setTheme(previous);
        toastError(QStringLiteral("ui.couldNotApplyThisThemeError_c50021"), {{QStringLiteral("error"), error}});
    }
    // Reached after success and after a handled failure alike; the early returns since the flag
    // was set are taken only when the controller is gone.
    if (alive)
        setApplyingTheme(false);
}

// Returns the descriptor even when the theme does not fit this widget or its selection was refused
// by the facade, which selectTheme reports itself. An empty result means that the import failed or
// the controller was released.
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
        // A non-empty list of supported types overrides the single widgetType: a theme listing A
        // and B with widgetType C fits A and B, but not C.
        const bool fits = imported.supportedWidgetTypes.isEmpty() ? imported.widgetType == widgetType()
                                                                  : imported.supportedWidgetTypes.contains(widgetType());
        if (fits) {
            co_await selectTheme(imported);
            // No token check is needed after the selection, because only the local descriptor is
            // used from here.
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

// The template is made for the widget's type, so this instance's drafts play no part and need no
// flush.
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
        // Zoom and appearance drafts are stored first, so the comparison below sees the latest
        // theme and no delayed write brings the old one back after the deletion.
        co_await flushPendingZoom();
        if (alive)
            co_await flushPendingAppearance();
        if (!alive)
            co_return;
        // Decided before the deletion, since the stored theme may no longer point to the deleted
        // one afterwards.
        bool used = false;
        if (const auto stored = _facade.findById(instanceId())) {
            const WidgetThemeConfig &theme = stored->theme();
            // An installed theme id settles the question alone. Without one, the custom CSS and
            // the composition must both equal the descriptor's and the theme id must be the
            // default; one difference is enough to count as unused.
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
            // Reads the instance again to show what is stored after the deletion. _persistedTheme
            // has to follow too, or a later failed selection would restore the deleted theme.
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
