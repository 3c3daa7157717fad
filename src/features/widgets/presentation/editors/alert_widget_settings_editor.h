#pragma once

#include "features/widgets/domain/alert_widget_settings.h"
#include "features/widgets/presentation/editors/alert_editor_dialogs.h"
#include "features/widgets/presentation/editors/alert_editor_services.h"
#include "features/widgets/presentation/widgets/widget_detail_settings_host.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <QCoroTask>

#include <optional>

class AlertConfiguredHeader;
class AlertContentSettingsCard;
class AlertEventSettingsCard;
class AlertPlaybackSettingsCard;
class AlertTextStyleSettingsCard;
class LumoraButton;
class LumoraText;
class QVBoxLayout;
class WidgetAdvancedSettingsSection;
struct WidgetStudioContext;

// The settings editor of an alerts widget: the kinds the widget shows, each
// under a header that opens its rule's cards (trigger, content, playback and
// text style), adding a kind (with the look of the kind styled last),
// removing one, copying another alert's look onto the open kind, and below
// them the theme, zoom and appearance sections. It keeps only the open kind
// and the text of its two fields; every edit is a new settings value handed
// to onChange, and the host's next inputs are shown in place.
class AlertWidgetSettingsEditor final : public QWidget, public WidgetSettingsEditorUpdates {
    Q_OBJECT

public:
    AlertWidgetSettingsEditor(AlertEditorServices services, const WidgetSettingsEditorInputs &inputs,
                              QWidget *parent = nullptr);
    ~AlertWidgetSettingsEditor() override;

    bool updateInputs(const WidgetSettingsEditorInputs &inputs) override;

    std::optional<AlertEventKind> expandedKind() const { return _expandedKind; }
    const AlertWidgetSettings &settings() const { return _settings; }

    // What the streamer can do; each waits for its dialog.
    void toggle(AlertEventKind kind);
    QCoro::Task<void> addAlert();
    QCoro::Task<void> removeAlert(AlertEventKind kind);
    QCoro::Task<void> copyStyle();

    // The alerts whose look the kind can take: the other kinds of this
    // widget, then those of the other alerts widgets, latest changed first.
    QList<AlertStyleSource> availableStyleSources(AlertEventKind kind) const;

    // The views, for the screen's tests.
    LumoraButton *addButton() const { return _add; }
    LumoraText *countText() const { return _count; }
    LumoraText *emptyText() const { return _empty; }
    AlertConfiguredHeader *header(AlertEventKind kind) const { return _headers.value(kind); }
    LumoraButton *copyButton() const { return _copy; }
    AlertEventSettingsCard *eventCard() const { return _eventCard; }
    AlertContentSettingsCard *contentCard() const { return _contentCard; }
    AlertPlaybackSettingsCard *playbackCard() const { return _playbackCard; }
    AlertTextStyleSettingsCard *textStyleCard() const { return _textStyleCard; }
    WidgetAdvancedSettingsSection *playbackSection() const { return _playbackSection; }
    WidgetAdvancedSettingsSection *textStyleSection() const { return _textSection; }

private:
    void render();
    void buildPanel(AlertEventKind kind);
    // Forgets the open kind's panel and hands it back for hiding.
    QWidget *takePanel();
    void placeSections(const WidgetSettingsEditorInputs &inputs);
    void syncFields(AlertEventKind kind, bool force);
    void replace(const AlertRuleSettings &rule);
    void change(const AlertWidgetSettings &settings);
    bool isStillShown(const QPointer<AlertWidgetSettingsEditor> &self) const;
    std::optional<AlertRuleSettings> latestExternalPresentation() const;

    AlertEditorServices _services;
    WidgetSettingsEditorInputs _inputs;
    AlertWidgetSettings _settings;
    std::optional<AlertEventKind> _expandedKind;

    LumoraText *_count;
    LumoraButton *_add;
    LumoraText *_empty;
    QVBoxLayout *_list;
    QVBoxLayout *_sections;
    QHash<AlertEventKind, AlertConfiguredHeader *> _headers;
    QList<QPointer<QWidget>> _sectionViews;

    quint64 _renderPass = 0;
    QWidget *_panel = nullptr;
    AlertEventKind _panelKind = AlertEventKind::tiktokGift;
    LumoraButton *_copy = nullptr;
    AlertEventSettingsCard *_eventCard = nullptr;
    AlertContentSettingsCard *_contentCard = nullptr;
    AlertPlaybackSettingsCard *_playbackCard = nullptr;
    AlertTextStyleSettingsCard *_textStyleCard = nullptr;
    WidgetAdvancedSettingsSection *_playbackSection = nullptr;
    WidgetAdvancedSettingsSection *_textSection = nullptr;
};

// The alert editor of the studio, given the host's inputs.
QWidget *newAlertWidgetSettingsEditor(const WidgetStudioContext &context, const WidgetSettingsEditorInputs &inputs);
