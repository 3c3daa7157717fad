#pragma once

#include "features/widgets/domain/alert_event_kind.h"
#include "features/widgets/domain/widget_customization_schema.h"
#include "features/widgets/domain/widget_instance.h"
#include "features/widgets/domain/widget_media_asset.h"
#include "features/widgets/domain/widget_theme_descriptor.h"

#include <QWidget>

#include <QCoroTask>

#include <QHash>

#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;
class WidgetDetailController;
class WidgetStudioFacade;

// The settings editor of a settings class.
enum class WidgetSettingsEditorKind { topLikers, topDonators, ticker, spotifyQueue, chat, alerts };

// The editor kind for the class of a settings draft; none for settings that
// could not be read.
std::optional<WidgetSettingsEditorKind> widgetSettingsEditorKind(const WidgetSettingsPtr &settings);

// Which collapsible parts of the editors are open, by a name of the
// editor's own. The settings host keeps it while its page is open, so the
// rebuild after an edit leaves open what the streamer opened.
using WidgetEditorExpansion = std::shared_ptr<QHash<QString, bool>>;

// What the settings host gives the theme section.
struct WidgetThemeSectionInputs {
    QString widgetName;
    QList<WidgetThemeDescriptor> themes;
    WidgetThemeConfig theme;
    bool isLoading = false;
    std::function<void(const WidgetThemeDescriptor &)> onSelect;
    std::function<void()> onImport;
    std::function<void()> onExport;
    std::function<void(const WidgetThemeDescriptor &)> onDeleteImported;
};

// What the settings host gives the appearance editor.
struct WidgetAppearanceInputs {
    WidgetCustomizationSchema schema;
    WidgetThemeConfig theme;
    WidgetThemeConfig::CssVariables themeDefaults;
    std::function<void(const QString &variable, const std::optional<QString> &value)> onChange;
    std::function<void()> onReset;
    QStringList fontFamilies;
    bool isChat = false;
    WidgetEditorExpansion expansion;
};

// What the settings host gives a settings editor.
struct WidgetSettingsEditorInputs {
    WidgetSettingsPtr settings;
    std::function<void(WidgetSettingsPtr)> onChange;
    QWidget *themeSection = nullptr;
    QWidget *zoomSection = nullptr;
    QWidget *advancedSection = nullptr;
    // Alerts only.
    AlertEventKind selectedAlertKind = AlertEventKind::tiktokGift;
    QList<WidgetInstance> otherAlertWidgets;
    std::function<void(AlertEventKind)> onKindSelect;
    std::function<QCoro::Task<std::optional<QString>>(WidgetMediaKind, std::optional<QString>)> onPickMedia;
    std::function<QString(const QString &assetId)> assetNameFor;
    QStringList fontFamilies;
    WidgetEditorExpansion expansion;
};

// A settings editor that takes the host's next inputs in place, so that what
// the streamer has open, the focus and a drag survive each edit. The host
// gives it new sections only when theirs may have changed (none keeps the
// ones shown). An editor that answers false, or lacks this interface, is
// built anew.
class WidgetSettingsEditorUpdates {
public:
    virtual ~WidgetSettingsEditorUpdates() = default;
    virtual bool updateInputs(const WidgetSettingsEditorInputs &inputs) = 0;
};

// True when the inputs bring no new sections, so an editor that keeps the
// sections it placed can show the rest in place.
inline bool keepsSections(const WidgetSettingsEditorInputs &inputs)
{
    return !inputs.themeSection && !inputs.zoomSection && !inputs.advancedSection;
}

// Builds the sections and editors the settings host puts together; a
// builder that is missing (or gives none) leaves its part out.
struct WidgetDetailEditors {
    std::function<QWidget *(const WidgetThemeSectionInputs &)> themeSection;
    std::function<QWidget *(double zoom, std::function<void(double)> onChange)> zoomSection;
    // The appearance editor inside its collapsible advanced section.
    std::function<QWidget *(const WidgetAppearanceInputs &)> advancedSection;
    std::function<QWidget *(WidgetSettingsEditorKind, const WidgetSettingsEditorInputs &)> settingsEditor;
};

// The settings column of the detail page: the editor chosen by the class of
// the settings draft, given the theme, zoom and appearance sections. Shows
// nothing without a definition or with unreadable settings.
class WidgetDetailSettingsHost final : public QWidget {
    Q_OBJECT

public:
    struct Actions {
        std::function<QCoro::Task<std::optional<QString>>(WidgetMediaKind, std::optional<QString>)> onPickMedia;
        std::function<void()> onImportTheme;
        std::function<void()> onExportThemeTemplate;
        std::function<void(const WidgetThemeDescriptor &)> onDeleteImportedTheme;
    };

    WidgetDetailSettingsHost(WidgetDetailController &controller, WidgetStudioFacade &facade,
                             const WidgetDetailEditors &editors, Actions actions, QWidget *parent = nullptr);

    QWidget *editor() const { return _editor; }
    // Builds the sections anew and gives them and the other inputs to the
    // editor (a new one unless it takes updates). While one of the editor's
    // sliders is dragged, this waits for the drag to end: replacing what is
    // under the pointer would end the drag.
    void rebuild();
    // The inputs without new sections: the settings, media names and the
    // selected alert kind changed.
    void refresh();
    bool isRebuildPending() const { return _rebuildPending; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool isDraggingInEditor() const;

    WidgetDetailController &_controller;
    WidgetStudioFacade &_facade;
    const WidgetDetailEditors &_editors;
    Actions _actions;
    QVBoxLayout *_layout;
    QWidget *_editor = nullptr;
    std::optional<WidgetSettingsEditorKind> _editorKind;
    WidgetEditorExpansion _expansion = std::make_shared<QHash<QString, bool>>();
    bool _rebuildPending = false;

    void update(bool sections, bool anew = false);
};
