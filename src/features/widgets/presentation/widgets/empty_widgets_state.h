#pragma once

#include <QWidget>

#include <functional>

class LumoraCard;
class LumoraThemeScope;
struct WidgetStudioContext;

// A card of the widgets section filling `owner` edge to edge: the frame the
// empty state, the runtime status and the port notice are drawn in.
LumoraCard *widgetsSectionCard(QWidget &owner, LumoraThemeScope &theme);

// What the section shows without instances: a card inviting to add one.
class EmptyWidgetsState final : public QWidget {
    Q_OBJECT

public:
    EmptyWidgetsState(const WidgetStudioContext &context, std::function<void()> onAdd, QWidget *parent = nullptr);
};

// Shown above the cards while the loopback runtime is not running: the
// state, the address and why.
class WidgetRuntimeStatusCard final : public QWidget {
    Q_OBJECT

public:
    WidgetRuntimeStatusCard(const WidgetStudioContext &context, const struct WidgetRuntimeStatus &status,
                            QWidget *parent = nullptr);
};
