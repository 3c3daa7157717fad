/*
 * Edits all alerts of one widget as a list of headers, with at most one opened into a panel of
 * setting cards. An edit travels from a card through replace and change to the onChange callback,
 * and comes back as new inputs through updateInputs, which is where _settings moves on. render
 * then fits headers and panel to _settings and _expandedKind, and syncFields writes the text
 * fields separately so that typing is not disturbed. Adding, removing and copying wait for a
 * dialog and check the settings again afterwards.
 */
#include "features/widgets/presentation/editors/alert_widget_settings_editor.h"

#include "features/widgets/presentation/editors/alert_configured_header.h"
#include "features/widgets/presentation/editors/alert_content_settings_card.h"
#include "features/widgets/presentation/editors/alert_event_settings_card.h"
#include "features/widgets/presentation/editors/alert_playback_settings_card.h"
#include "features/widgets/presentation/editors/alert_text_style_settings_card.h"
#include "features/widgets/presentation/widget_studio_context.h"
#include "features/widgets/presentation/widgets/widget_advanced_settings_section.h"
#include "features/widgets/presentation/widgets/widget_editor_group.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_card.h"
#include "ui/design_system/controls/lumora_dialog_shell.h"
#include "ui/design_system/controls/lumora_input.h"
#include "ui/design_system/controls/lumora_number_field.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_text_field.h"
#include "ui/design_system/fonts/lumora_font_catalog.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

// Callers test the result for null: the editor then keeps the settings it has, and a search
// through other widgets skips that widget.
const AlertWidgetSettings *alertSettingsOf(const WidgetSettingsPtr &settings)
{
    return settingsAs<AlertWidgetSettings>(settings);
}

// The other alerts widgets, the one changed last first.
QList<WidgetInstance> alertWidgetsLatestFirst(QList<WidgetInstance> widgets)
{
    // Works on its own copy of the list, so the inputs keep their order. The sort is stable:
    // widgets with the same time stay in the order they were given.
    std::stable_sort(widgets.begin(), widgets.end(), [](const WidgetInstance &a, const WidgetInstance &b) {
        return a.updatedAt() > b.updatedAt();
    });
    return widgets;
}

} // namespace

AlertWidgetSettingsEditor::AlertWidgetSettingsEditor(AlertEditorServices services,
                                                     const WidgetSettingsEditorInputs &inputs, QWidget *parent)
    : QWidget(parent), _services(std::move(services)), _inputs(inputs)
{
    setObjectName(QStringLiteral("alert-settings-editor"));
    if (const AlertWidgetSettings *settings = alertSettingsOf(inputs.settings))
        _settings = *settings;
    // From here on the member is used, since the parameter has been moved from. The cards also
    // keep references to the member, which lives as long as the editor.
    LumoraThemeScope &theme = _services.theme;

    auto *intro = new LumoraCard(theme);
    auto *introContent = new QWidget;
    auto *introColumn = new QVBoxLayout(introContent);
    introColumn->setContentsMargins(0, 0, 0, 0);
    introColumn->setSpacing(6);
    introColumn->addWidget(new LumoraText(theme, _services.text("ui.oneWidgetForAllYourAlerts_a6a60f"),
                                          [](const LumoraTextTheme &t) { return t.titleSmall; },
                                          LumoraTextColor::primary));
    auto *introText = new LumoraText(theme, _services.text("ui.alertConfiguredIntro"),
                                     [](const LumoraTextTheme &t) { return t.bodySmall.withHeight(1.4); },
                                     LumoraTextColor::muted);
    wrapAlertEditorText(introText);
    introColumn->addWidget(introText);
    intro->setContent(introContent);

    auto *configured = new LumoraCard(theme);
    configured->setObjectName(QStringLiteral("configured-alerts"));
    auto *configuredContent = new QWidget;
    auto *column = new QVBoxLayout(configuredContent);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *headerRow = new QHBoxLayout;
    headerRow->setSpacing(12);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(new LumoraText(theme, _services.text("ui.configuredAlerts_63d4b8"),
                                     [](const LumoraTextTheme &t) { return t.titleSmall; },
                                     LumoraTextColor::primary));
    // Starts empty; render fills in the number.
    _count = new LumoraText(theme, QString(), [](const LumoraTextTheme &t) { return t.bodySmall; },
                            LumoraTextColor::muted);
    _count->setObjectName(QStringLiteral("configured-count"));
    titles->addWidget(_count);
    headerRow->addLayout(titles, 1);
    _add = new LumoraButton(theme, _services.text("ui.addAlert_e3318c"), LumoraButtonVariant::secondary,
                            LumoraButtonSize::small);
    _add->setObjectName(QStringLiteral("add-alert"));
    _add->setLeadingIcon(QStringLiteral("assets/svg/add.svg"));
    // Starts a coroutine and does not wait for it: the click returns while the dialog is still
    // open.
    connect(_add, &LumoraButton::clicked, this, [this] { addAlert(); });
    headerRow->addWidget(_add, 0, Qt::AlignTop);
    column->addLayout(headerRow);
    _empty = new LumoraText(theme, _services.text("ui.alertEmptyDescription"),
                            [](const LumoraTextTheme &t) { return t.bodySmall.withHeight(1.4); },
                            LumoraTextColor::muted);
    wrapAlertEditorText(_empty);
    _empty->setObjectName(QStringLiteral("alert-empty"));
    column->addWidget(_empty);
    // Holds the headers and the open panel. It is a layout of its own so that render can empty and
    // refill it without touching the title row or the empty text.
    _list = new QVBoxLayout;
    _list->setSpacing(8);
    column->addLayout(_list);
    configured->setContent(configuredContent);

    auto *sections = new QWidget;
    _sections = new QVBoxLayout(sections);
    _sections->setContentsMargins(0, 0, 0, 0);
    _sections->setSpacing(12);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new WidgetEditorGroup({intro, configured, sections}));
    placeSections(inputs);
    // Comes last because it uses the count, button, empty text and list created above.
    render();
}

AlertWidgetSettingsEditor::~AlertWidgetSettingsEditor() = default;

// Puts the theme, zoom and advanced sections below the alerts, in that order. A set with at least
// one section replaces the whole previous set, so a section missing from it disappears. The
// widgets passed must be new ones, since those placed before are scheduled for deletion first.
void AlertWidgetSettingsEditor::placeSections(const WidgetSettingsEditorInputs &inputs)
{
    // Inputs without sections mean no change here; the ones on screen stay.
    if (!inputs.themeSection && !inputs.zoomSection && !inputs.advancedSection)
        return;
    // The list holds guarded pointers, so a section already deleted elsewhere is skipped.
    for (const QPointer<QWidget> &old : std::as_const(_sectionViews))
        if (old) {
            old->hide();
            old->deleteLater();
        }
    _sectionViews.clear();
    for (QWidget *section : {inputs.themeSection, inputs.zoomSection, inputs.advancedSection})
        if (section) {
            _sections->addWidget(section);
            _sectionViews.append(section);
        }
}

// Takes over new inputs without rebuilding the editor. The order matters: the settings are stored
// first, then the open kind is checked against them, then render brings the panel up to date, and
// only then can syncFields write into its fields.
bool AlertWidgetSettingsEditor::updateInputs(const WidgetSettingsEditorInputs &inputs)
{
    placeSections(inputs);
    _inputs = inputs;
    if (const AlertWidgetSettings *settings = alertSettingsOf(inputs.settings))
        _settings = *settings;
    // A kind removed elsewhere must not stay expanded: render would build a panel for it, but with
    // no header in the list there would be no place to put it.
    if (_expandedKind && !_settings.configuredKinds().contains(*_expandedKind))
        _expandedKind.reset();
    render();
    // Not forced, so text still being typed survives the inputs that the typing itself caused.
    if (_expandedKind)
        syncFields(*_expandedKind, false);
    return true;
}

void AlertWidgetSettingsEditor::render()
{
    // Hiding a header or the panel that holds the focus moves the focus on,
    // and a field that commits as it loses the focus hands a new settings
    // value up, which renders this editor again before hide() returns: what
    // goes is taken out of the editor first, and the inner render, which saw
    // the newer settings, is the one that finishes.
    const quint64 pass = ++_renderPass;
    const QList<AlertEventKind> configured = _settings.configuredKinds();
    _count->setText(_services.text("ui.eventTypesConfigured",
                                   {{QStringLiteral("count"), QString::number(configured.size())}}));
    // Once each kind is configured there is nothing left to add.
    _add->setEnabled(configured.size() < static_cast<qsizetype>(enumCount<AlertEventKind>));
    _empty->setVisible(configured.isEmpty());

    QList<QWidget *> going;
    for (auto it = _headers.begin(); it != _headers.end();) {
        if (configured.contains(it.key())) {
            ++it;
            continue;
        }
        going.append(it.value());
        it = _headers.erase(it);
    }
    // The panel belongs to one kind. When another kind opens it is taken down and built again, not
    // refilled, because the controls differ by kind.
    if (_panel && (!_expandedKind || *_expandedKind != _panelKind))
        going.append(takePanel());
    for (QWidget *widget : std::as_const(going)) {
        // It may be the sender of the click that led here.
        widget->hide();
        widget->deleteLater();
    }
    // For example, pass 5 hides a field, its commit starts pass 6, and pass 6 runs to its end.
    // Back here 5 no longer equals 6, and going on would lay out the list from the older kinds
    // read above.
    if (pass != _renderPass)
        return;
    if (_expandedKind && !_panel)
        buildPanel(*_expandedKind);

    // Deletes only the layout's items. The headers and the panel remain as widgets and are added
    // again below, which also puts them in the order of the configured kinds.
    while (_list->count() > 0)
        delete _list->takeAt(0);
    for (const AlertEventKind kind : configured) {
        AlertConfiguredHeader *header = _headers.value(kind);
        // Headers are kept per kind and reused, so a click on one does not destroy the header that
        // sent it.
        if (!header) {
            header = new AlertConfiguredHeader(
                _services.theme,
                {alertKindLabel(kind, _services.translator), _services.text("ui.active_a733b8"),
                 _services.text("ui.paused_c7dfb6"), _services.text("ui.removeThisAlertType_1ad8fe")},
                [this, kind] { toggle(kind); }, [this, kind] { removeAlert(kind); });
            header->setObjectName(QStringLiteral("alert-header-") + toName(kind));
            _headers.insert(kind, header);
        }
        // An empty _expandedKind equals no kind, so with nothing open each header is shown closed.
        header->setState(_settings.ruleFor(kind).enabled, _expandedKind == kind);
        _list->addWidget(header);
        // Added right after its header, so the panel opens beneath the kind it belongs to.
        if (_panel && _panelKind == kind)
            _list->addWidget(_panel);
    }
    if (!_panel)
        return;
    // Refreshes a kept panel and a newly built one alike. The cards build their next edit on the
    // rule given here, so leaving one out would let it send back old values.
    const AlertRuleSettings rule = _settings.ruleFor(_panelKind);
    _copy->setEnabled(!availableStyleSources(_panelKind).isEmpty());
    _eventCard->setRule(rule);
    _contentCard->setRule(rule);
    _playbackCard->setRule(rule);
    _textStyleCard->setRule(rule, _inputs.fontFamilies);
}

// Creates the panel of one kind and fills the card and section pointers. It expects that no panel
// is held, since it overwrites _panel, and leaves the panel without a parent until render adds it
// to the list.
void AlertWidgetSettingsEditor::buildPanel(AlertEventKind kind)
{
    LumoraThemeScope &theme = _services.theme;
    const AlertRuleSettings rule = _settings.ruleFor(kind);
    const QString name = toName(kind);
    // Shared by the four cards. Each hands over the full changed rule, and replace puts it into
    // the settings.
    const auto report = [this](const AlertRuleSettings &changed) { replace(changed); };

    _panel = new QWidget;
    _panel->setObjectName(QStringLiteral("alert-panel-") + name);
    _panelKind = kind;
    auto *column = new QVBoxLayout(_panel);
    column->setContentsMargins(4, 4, 4, 8);
    column->setSpacing(8);

    _copy = new LumoraButton(theme, _services.text("ui.copySettingsFrom_b90a28"), LumoraButtonVariant::ghost,
                             LumoraButtonSize::small);
    _copy->setLeadingIcon(QStringLiteral("assets/svg/copy.svg"));
    _copy->setObjectName(QStringLiteral("copy-alert-style-") + name);
    connect(_copy, &LumoraButton::clicked, this, [this] { copyStyle(); });
    column->addWidget(_copy, 0, Qt::AlignRight);

    _eventCard = new AlertEventSettingsCard(_services, rule, report);
    column->addWidget(_eventCard);
    column->addWidget(new WidgetSettingDivider(theme));
    _contentCard = new AlertContentSettingsCard(_services, rule, _inputs.onPickMedia, _inputs.assetNameFor, report);
    column->addWidget(_contentCard);
    column->addWidget(new WidgetSettingDivider(theme));

    // The card is wrapped in a collapsible section, but its own pointer is kept as well, because
    // render updates the card and not the section.
    _playbackCard = new AlertPlaybackSettingsCard(_services, rule, report);
    _playbackSection = new WidgetAdvancedSettingsSection(
        theme, _services.translator, _playbackCard,
        {.title = _services.text("ui.playback_c8e308"), .compact = true, .icon = QStringLiteral("assets/svg/play.svg")});
    _playbackSection->setObjectName(QStringLiteral("playback-") + name);
    column->addWidget(_playbackSection);
    _textStyleCard = new AlertTextStyleSettingsCard(_services, rule, _inputs.fontFamilies, report);
    _textSection = new WidgetAdvancedSettingsSection(
        theme, _services.translator, _textStyleCard,
        {.title = _services.text("ui.textStyle_c64976"), .compact = true, .icon = QStringLiteral("assets/svg/text.svg")});
    _textSection->setObjectName(QStringLiteral("text-") + name);
    column->addWidget(_textSection);
}

// Detaches the panel from the editor and hands it to the caller, which has to hide and delete it.
// The pointers into the panel are cleared with it, so a render started while it is being hidden
// finds no panel and does not reach its cards.
QWidget *AlertWidgetSettingsEditor::takePanel()
{
    QWidget *panel = std::exchange(_panel, nullptr);
    _copy = nullptr;
    _eventCard = nullptr;
    _contentCard = nullptr;
    _playbackCard = nullptr;
    _textStyleCard = nullptr;
    _playbackSection = nullptr;
    _textSection = nullptr;
    return panel;
}

// Brings the minimum amount and the template text in line with the stored rule. With force both
// are overwritten, as when a kind has just been opened; without it, text that the user may be
// working on is left alone.
void AlertWidgetSettingsEditor::syncFields(AlertEventKind kind, bool force)
{
    // Nothing to write when the kind is closed or another one is open, so callers need not check.
    if (!_panel || _panelKind != kind)
        return;
    const AlertRuleSettings rule = _settings.ruleFor(kind);
    if (LumoraNumberField *minimum = _eventCard->minimumField()) {
        // Compared as text: with 250 stored, a field showing 100 is set to 250, while an empty
        // focused field stays empty until something is typed.
        const QString decimal = QString::number(rule.minimumAmount);
        // An emptied field being typed into reports nothing yet; leave it.
        const bool typing = minimum->text().isEmpty() && minimum->isFocused();
        if (force || (minimum->text() != decimal && !typing))
            minimum->setText(decimal);
    }
    LumoraInput *templateInput = _contentCard->templateField()->input();
    // With no template stored, an emptied input matches the empty fallback below and stays empty,
    // where a forced call would fill in the effective template.
    const QString shown = templateInput->text();
    // What the streamer typed (blanks and all) or the effective template the
    // kind was opened with both stand; anything else came from elsewhere.
    if (force || (shown != rule.textTemplate.value_or(QString()) && shown != rule.effectiveTemplate()))
        templateInput->setText(rule.effectiveTemplate());
}

void AlertWidgetSettingsEditor::toggle(AlertEventKind kind)
{
    // True as well when nothing is open. A click on the open kind closes it, and a click on
    // another kind switches over in one step.
    const bool opening = _expandedKind != kind;
    _expandedKind = opening ? std::optional(kind) : std::nullopt;
    render();
    if (!opening)
        return;
    // The callback runs code outside the editor, which may delete it, so the editor is checked
    // before its fields are written.
    QPointer<AlertWidgetSettingsEditor> self(this);
    if (_inputs.onKindSelect)
        _inputs.onKindSelect(kind);
    // Forced, so the opened kind starts from its stored amount and effective template.
    if (self)
        syncFields(kind, true);
}

// Sends a new settings value up and leaves _settings as it is; the editor sees the change when
// updateInputs brings it back. Without a callback the edit has no effect.
void AlertWidgetSettingsEditor::change(const AlertWidgetSettings &settings)
{
    if (_inputs.onChange)
        _inputs.onChange(std::make_shared<const AlertWidgetSettings>(settings));
}

void AlertWidgetSettingsEditor::replace(const AlertRuleSettings &rule) { change(_settings.replaceRule(rule)); }

bool AlertWidgetSettingsEditor::isStillShown(const QPointer<AlertWidgetSettingsEditor> &self) const
{
    return self && self->isVisible();
}

// Finds a look to start a new alert with in the other widgets. The most recently changed widget
// that has one wins: if the newest has none, the next is asked, and with none at all the result is
// empty.
std::optional<AlertRuleSettings> AlertWidgetSettingsEditor::latestExternalPresentation() const
{
    for (const WidgetInstance &other : alertWidgetsLatestFirst(_inputs.otherAlertWidgets))
        if (const AlertWidgetSettings *settings = alertSettingsOf(other.settings()))
            if (std::optional<AlertRuleSettings> look = settings->lastConfiguredPresentation())
                return look;
    return std::nullopt;
}

// Lists this widget's other alerts first, then those of the other widgets, latest change first.
// The style dialog answers with an index into this list, so the order here is also the order of
// the choices.
QList<AlertStyleSource> AlertWidgetSettingsEditor::availableStyleSources(AlertEventKind kind) const
{
    QList<AlertStyleSource> sources;
    for (const AlertEventKind other : _settings.configuredKinds())
        if (other != kind)
            sources.append({alertKindLabel(other, _services.translator), _services.text("ui.thisWidgetLabel"),
                            _settings.ruleFor(other)});
    // The open kind is not left out here: the same kind in another widget is a source like the
    // rest.
    for (const WidgetInstance &widget : alertWidgetsLatestFirst(_inputs.otherAlertWidgets))
        if (const AlertWidgetSettings *settings = alertSettingsOf(widget.settings()))
            for (const AlertEventKind other : settings->configuredKinds())
                sources.append({alertKindLabel(other, _services.translator), widget.name(), settings->ruleFor(other)});
    return sources;
}

QCoro::Task<void> AlertWidgetSettingsEditor::addAlert()
{
    const QList<AlertKindGroup> groups = alertKindGroups(_settings.configuredKinds());
    // The button is disabled in this state, but the method can also be called directly.
    if (groups.isEmpty())
        co_return;
    QPointer<AlertWidgetSettingsEditor> self(this);
    LumoraDialogRoute *route = AlertEditorDialogs::openKindPicker(this, _services, groups);
    const std::optional<QVariant> answer = co_await route->finished();
    if (!isStillShown(self) || !answer)
        co_return;
    // The dialog answers with the kind's value name. An unknown name ends here, as does a kind
    // that was configured by other means while the dialog was open.
    const std::optional<AlertEventKind> kind = fromName<AlertEventKind>(answer->toString());
    if (!kind || _settings.configuredKinds().contains(*kind))
        co_return;
    // A new alert takes its look from this widget's last configured alert, and from another widget
    // only when there is none. If neither has one, addKind gets an empty style.
    std::optional<AlertRuleSettings> style = _settings.lastConfiguredPresentation();
    if (!style)
        style = latestExternalPresentation();
    // The callback may delete the editor, which is why the pointer is tested after it and again
    // after the selection is reported.
    change(_settings.addKind(*kind, style));
    if (self && _inputs.onKindSelect)
        _inputs.onKindSelect(*kind);
    if (!self)
        co_return;
    // Set after the change, because updateInputs closes a kind that is not configured. The panel
    // gets its place only if the new settings have come back by now, as render puts it under the
    // header of a configured kind.
    _expandedKind = kind;
    render();
    // Forced, so the new panel's fields show the stored amount and template.
    syncFields(*kind, true);
}

QCoro::Task<void> AlertWidgetSettingsEditor::removeAlert(AlertEventKind kind)
{
    QPointer<AlertWidgetSettingsEditor> self(this);
    WidgetStudioDialogs::Confirmation question;
    const QString label = alertKindLabel(kind, _services.translator);
    question.title = _services.text("ui.removeEventType", {{QStringLiteral("name"), label}});
    question.message = _services.text("ui.alertRemoveExplanation");
    question.confirmLabel = _services.text("ui.removeAlert_53deaa");
    question.cancelLabel = _services.text("ui.cancel_77dfd2");
    question.icon = QStringLiteral("assets/svg/trash.svg");
    const bool confirmed = co_await _services.dialogs.confirm(this, question);
    if (!isStillShown(self) || !confirmed || !_settings.configuredKinds().contains(kind))
        co_return;
    // The first remaining kind, chosen while the old settings still stand. Removing A from A, B, C
    // gives B, and removing the only kind gives none.
    std::optional<AlertEventKind> next;
    for (const AlertEventKind other : _settings.configuredKinds())
        if (other != kind) {
            next = other;
            break;
        }
    // The rule stays, so adding the kind again brings back its text and minimum.
    change(_settings.removeKind(kind));
    if (!self)
        co_return;
    // Closes whatever is open, even when the removed alert was a different one. The next kind is
    // reported as selected below but is not expanded.
    _expandedKind.reset();
    render();
    if (next && _inputs.onKindSelect)
        _inputs.onKindSelect(*next);
}

QCoro::Task<void> AlertWidgetSettingsEditor::copyStyle()
{
    if (!_expandedKind)
        co_return;
    // Copied, since another kind may be opened or the panel closed while the dialog waits; the
    // look goes to the kind that was open at the click.
    const AlertEventKind kind = *_expandedKind;
    // This list stays with the coroutine, so the answered index refers to the entries the dialog
    // showed, even if the settings have changed since.
    const QList<AlertStyleSource> sources = availableStyleSources(kind);
    if (sources.isEmpty())
        co_return;
    QPointer<AlertWidgetSettingsEditor> self(this);
    LumoraDialogRoute *route = AlertEditorDialogs::openStyleSources(this, _services, sources);
    const std::optional<QVariant> answer = co_await route->finished();
    if (!isStillShown(self) || !answer)
        co_return;
    const qsizetype index = answer->toInt();
    // With three sources the indexes 0 to 2 pass. The kind is checked again because it may have
    // been removed during the wait.
    if (index < 0 || index >= sources.size() || !_settings.configuredKinds().contains(kind))
        co_return;
    // Starts from the kind's rule as it is now, not as it was when the dialog opened, so edits
    // made in between are kept.
    change(_settings.replaceRule(_settings.ruleFor(kind).withPresentationFrom(sources[index].rule)));
}

// Creates the editor for a studio context and returns it without a parent, so the caller has to
// place or delete it. The theme, translator and dialogs are held by reference and must outlive the
// editor.
QWidget *newAlertWidgetSettingsEditor(const WidgetStudioContext &context, const WidgetSettingsEditorInputs &inputs)
{
    std::shared_ptr<LumoraFontCatalog> fonts = context.fontCatalog;
    // A context may come without a catalog, but the font field dereferences it, so a default one
    // is created.
    if (!fonts)
        fonts = LumoraFontCatalog::createDefault();
    return new AlertWidgetSettingsEditor({context.theme, context.translator, context.dialogs, std::move(fonts)},
                                         inputs);
}

#include "moc_alert_widget_settings_editor.cpp"
