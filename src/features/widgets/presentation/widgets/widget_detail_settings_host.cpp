/*
 * Keeps one settings editor in step with the controller. Theme signals lead to rebuild, which
 * makes new sections, and settings, media and alert kind signals to refresh, which does not; both
 * end in update. That method picks the editor kind from the settings class, gathers the inputs,
 * and either passes them to the present editor or replaces it. Work that would replace widgets
 * during a slider drag is put off, and an event filter on the application resumes it after the
 * mouse release.
 */
#include "features/widgets/presentation/widgets/widget_detail_settings_host.h"

#include "features/widgets/application/widget_studio_facade.h"
#include "features/widgets/domain/alert_widget_settings.h"
#include "features/widgets/domain/chat_widget_settings.h"
#include "features/widgets/domain/ranking_widget_settings.h"
#include "features/widgets/domain/spotify_queue_widget_settings.h"
#include "features/widgets/domain/widget_zoom.h"
#include "features/widgets/presentation/controllers/widget_detail_controller.h"

#include "ui/design_system/controls/lumora_slider.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

// Tries the known classes in turn. A new settings class needs a branch here, or the host treats it
// like unreadable settings and shows no editor.
std::optional<WidgetSettingsEditorKind> widgetSettingsEditorKind(const WidgetSettingsPtr &settings)
{
    if (settingsAs<TopLikersWidgetSettings>(settings))
        return WidgetSettingsEditorKind::topLikers;
    if (settingsAs<TopDonatorsWidgetSettings>(settings))
        return WidgetSettingsEditorKind::topDonators;
    if (settingsAs<TickerWidgetSettings>(settings))
        return WidgetSettingsEditorKind::ticker;
    if (settingsAs<SpotifyQueueWidgetSettings>(settings))
        return WidgetSettingsEditorKind::spotifyQueue;
    if (settingsAs<ChatWidgetSettings>(settings))
        return WidgetSettingsEditorKind::chat;
    if (settingsAs<AlertWidgetSettings>(settings))
        return WidgetSettingsEditorKind::alerts;
    return std::nullopt;
}

// The controller, the facade and the editors struct are kept by reference and must outlive this
// host; the actions are its own.
WidgetDetailSettingsHost::WidgetDetailSettingsHost(WidgetDetailController &controller, WidgetStudioFacade &facade,
                                                   const WidgetDetailEditors &editors, Actions actions,
                                                   QWidget *parent)
    : QWidget(parent), _controller(controller), _facade(facade), _editors(editors), _actions(std::move(actions)),
      _layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("widget-detail-settings"));
    _layout->setContentsMargins(0, 0, 0, 0);
    for (auto signal : {&WidgetDetailController::themeChanged, &WidgetDetailController::themesChanged,
                        &WidgetDetailController::loadingThemesChanged})
        connect(&_controller, signal, this, &WidgetDetailSettingsHost::rebuild);
    for (auto signal : {&WidgetDetailController::settingsChanged, &WidgetDetailController::mediaChanged,
                        &WidgetDetailController::selectedAlertKindChanged})
        connect(&_controller, signal, this, &WidgetDetailSettingsHost::refresh);
    rebuild();
}

bool WidgetDetailSettingsHost::isDraggingInEditor() const
{
    if (!_editor)
        return false;
    // The search goes through all levels below the editor, so sliders inside placed sections count
    // too.
    const QList<LumoraSlider *> sliders = _editor->findChildren<LumoraSlider *>();
    return std::any_of(sliders.begin(), sliders.end(), [](const LumoraSlider *slider) { return slider->isDragging(); });
}

// Sees events of the whole application while a rebuild is pending, and passes them on. One release
// can queue several timers; the first rebuild clears the flag and the others then do nothing. If a
// slider is still dragged, the next release tries again.
bool WidgetDetailSettingsHost::eventFilter(QObject *watched, QEvent *event)
{
    if (_rebuildPending && event->type() == QEvent::MouseButtonRelease) {
        // After the slider has seen the release too.
        QTimer::singleShot(0, this, [this] {
            if (_rebuildPending && !isDraggingInEditor())
                rebuild();
        });
    }
    return QWidget::eventFilter(watched, event);
}

void WidgetDetailSettingsHost::rebuild()
{
    update(true);
}

void WidgetDetailSettingsHost::refresh()
{
    update(false);
}

// With `sections` false a matching editor keeps its sections; `anew` forces a replacement even if
// it could take updates. The name hides QWidget::update, so a repaint from this class must be
// asked for as QWidget::update().
void WidgetDetailSettingsHost::update(bool sections, bool anew)
{
    const std::optional<WidgetSettingsEditorKind> kind =
        _controller.definition() && !_controller.isDisposed() && _editors.settingsEditor
            ? widgetSettingsEditorKind(_controller.settings())
            : std::nullopt;
    // Gives null for a missing editor as well as for one without the interface, and both lead to a
    // new editor, even on a plain refresh.
    auto *updates = dynamic_cast<WidgetSettingsEditorUpdates *>(_editor);
    const bool inPlace = !anew && updates && kind && kind == _editorKind;
    // An in-place refresh passes during a drag, so the edits made by the dragged slider still
    // reach the editor. Anything else waits, and the filter is installed once however many
    // requests arrive.
    if ((sections || !inPlace) && isDraggingInEditor()) {
        if (!_rebuildPending)
            qApp->installEventFilter(this);
        _rebuildPending = true;
        return;
    }
    // A refresh in place leaves the flag set, because it has not delivered the sections still
    // owed. For example, themesChanged during a drag sets it, settingsChanged then updates in
    // place, and the release still brings the rebuild.
    if (_rebuildPending && (sections || !inPlace)) {
        qApp->removeEventFilter(this);
        _rebuildPending = false;
    }
    if (_editor && !inPlace) {
        _layout->removeWidget(_editor);
        _editor->hide();
        _editor->deleteLater();
        _editor = nullptr;
        _editorKind.reset();
    }
    // The old editor is already gone here, so the column stays empty.
    if (!kind)
        return;
    // A new editor has no sections to keep. If a refresh finds that the kind went from ticker to
    // chat, `sections` turns from false to true.
    sections = sections || !inPlace;
    WidgetDetailController *controller = &_controller;

    WidgetSettingsEditorInputs inputs;
    inputs.settings = _controller.settings();
    // The same shared map goes to each editor and advanced section, which is how open parts
    // survive a replacement.
    inputs.expansion = _expansion;
    inputs.onChange = [controller](WidgetSettingsPtr settings) { controller->updateSettings(std::move(settings)); };
    if (sections && _editors.themeSection) {
        WidgetThemeSectionInputs theme;
        theme.widgetName = _controller.catalogName();
        theme.themes = _controller.themes();
        theme.theme = _controller.theme();
        theme.isLoading = _controller.isLoadingThemes();
        theme.onSelect = [controller](const WidgetThemeDescriptor &descriptor) { controller->selectTheme(descriptor); };
        theme.onImport = _actions.onImportTheme;
        theme.onExport = _actions.onExportThemeTemplate;
        theme.onDeleteImported = _actions.onDeleteImportedTheme;
        inputs.themeSection = _editors.themeSection(theme);
    }
    if (sections && _editors.zoomSection)
        inputs.zoomSection = _editors.zoomSection(WidgetZoom::valueFor(_controller.theme()),
                                                  [controller](double zoom) { controller->updateZoom(zoom); });
    const WidgetCustomizationSchema schema = _controller.customizationSchema();
    // False for an empty schema or one whose fields are all hidden from the editor; the advanced
    // section is then left out.
    const bool appearance = std::any_of(schema.fields().begin(), schema.fields().end(),
                                        [](const WidgetCustomizationField &field) { return field.showInEditor(); });
    if (sections && appearance && _editors.advancedSection) {
        WidgetAppearanceInputs advanced;
        advanced.schema = schema;
        advanced.theme = _controller.theme();
        advanced.themeDefaults = _controller.currentThemeDefaults();
        advanced.onChange = [controller](const QString &variable, const std::optional<QString> &value) {
            controller->updateAppearance(variable, value);
        };
        advanced.onReset = [controller] { controller->resetAppearance(); };
        advanced.fontFamilies = _controller.currentThemeFontFamilies();
        advanced.isChat = _controller.widgetType() == QLatin1String("chat");
        advanced.expansion = _expansion;
        inputs.advancedSection = _editors.advancedSection(advanced);
    }
    if (*kind == WidgetSettingsEditorKind::alerts) {
        inputs.selectedAlertKind = _controller.selectedAlertKind();
        // The widget being edited is skipped, and so are instances whose settings are not alert
        // settings.
        for (const WidgetInstance &other : _facade.instances())
            if (other.id() != _controller.instanceId() && settingsAs<AlertWidgetSettings>(other.settings()))
                inputs.otherAlertWidgets.append(other);
        inputs.onKindSelect = [controller](AlertEventKind selected) { controller->updateSelectedAlertKind(selected); };
        inputs.onPickMedia = _actions.onPickMedia;
        inputs.assetNameFor = [controller](const QString &assetId) { return controller->assetNameFor(assetId); };
        inputs.fontFamilies = _controller.currentThemeFontFamilies();
    }
    if (inPlace) {
        // An editor that answers false must not have kept the sections, since they are deleted
        // next. The second call passes `anew`, so it cannot come back to this branch; during a
        // drag it is put off like any other rebuild.
        if (updates->updateInputs(inputs))
            return;
        for (QWidget *unused : {inputs.themeSection, inputs.zoomSection, inputs.advancedSection})
            delete unused;
        update(true, true);
        return;
    }
    _editor = _editors.settingsEditor(*kind, inputs);
    _editorKind = kind;
    // Without an editor nobody takes over the sections, so they are deleted here. The next update
    // tries the builder again, as _editor is still null.
    if (_editor)
        _layout->addWidget(_editor);
    else
        for (QWidget *unused : {inputs.themeSection, inputs.zoomSection, inputs.advancedSection})
            delete unused;
}

#include "moc_widget_detail_settings_host.cpp"
