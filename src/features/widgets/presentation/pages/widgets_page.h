#pragma once

#include "features/widgets/domain/widget_definition.h"
#include "features/widgets/domain/widget_instance.h"
#include "features/widgets/domain/widget_runtime_status.h"

#include <QWidget>

#include <functional>

struct WidgetStudioContext;
class LumoraPageShell;

// The list of the Widgets section: the page header with the runtime chip,
// the media library and add buttons, then the runtime status card (while
// the runtime is down) or the port notice (while it runs on another port
// than the saved browser-source addresses carry), and the instance cards or
// the empty state.
class WidgetsPage final : public QWidget {
    Q_OBJECT

public:
    struct Actions {
        std::function<void()> onAdd;
        std::function<void()> onMediaLibrary;
        std::function<void(const QString &instanceId)> onOpen;
        std::function<void(const QString &instanceId)> onMore;
    };

    WidgetsPage(const WidgetStudioContext &context, const QList<WidgetInstance> &instances,
                const QList<WidgetDefinition> &definitions, const WidgetRuntimeStatus &status, Actions actions,
                QWidget *parent = nullptr);

    LumoraPageShell *shell() const { return _shell; }

private:
    LumoraPageShell *_shell;
};
