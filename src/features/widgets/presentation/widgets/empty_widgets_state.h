#pragma once

#include <QWidget>

#include <functional>

struct WidgetStudioContext;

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
