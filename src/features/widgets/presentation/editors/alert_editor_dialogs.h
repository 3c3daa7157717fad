#pragma once

#include "features/widgets/domain/alert_rule_settings.h"
#include "features/widgets/presentation/editors/alert_editor_services.h"

#include <QList>
#include <QString>

class LumoraDialogRoute;
class QWidget;

// One alert whose look can be copied: its kind's label, the widget it
// belongs to, and its rule.
struct AlertStyleSource {
    QString kindLabel;
    QString widgetLabel;
    AlertRuleSettings rule;
};

// The two questions of the alert editor, as the kit's dialogs over the
// window. Each closes with its answer (the kind's value name, or the index
// of the source) or with none on Cancel and dismissal.
class AlertEditorDialogs {
public:
    // The kinds to add, one group per platform.
    static LumoraDialogRoute *openKindPicker(QWidget *context, const AlertEditorServices &services,
                                             const QList<AlertKindGroup> &groups);
    // The alerts whose look the open kind can take.
    static LumoraDialogRoute *openStyleSources(QWidget *context, const AlertEditorServices &services,
                                               const QList<AlertStyleSource> &sources);
};
