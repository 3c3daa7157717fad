#pragma once

#include "features/widgets/domain/widget_definition.h"
#include "features/widgets/domain/widget_instance.h"

#include <QWidget>

#include <functional>
#include <optional>

struct WidgetStudioContext;

// One widget instance in the section's grid: its kind's icon, its name, the
// kind's name and description. An available card opens on a tap; every card
// has its more button. Cards of a kind that no longer exists are drawn in
// the danger colour.
class WidgetInstanceCard final : public QWidget {
    Q_OBJECT

public:
    static constexpr int cardHeight = 160;

    WidgetInstanceCard(const WidgetStudioContext &context, const WidgetInstance &instance,
                       const std::optional<WidgetDefinition> &definition, std::function<void()> onOpen,
                       std::function<void()> onMore, QWidget *parent = nullptr);

    bool isAvailable() const { return _available; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool _available;
    std::function<void()> _onOpen;
};
