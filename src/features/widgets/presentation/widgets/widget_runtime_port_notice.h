#pragma once

#include <QWidget>

struct WidgetRuntimeStatus;
struct WidgetStudioContext;

// Shown above the cards while the runtime runs on another port than the one
// the streamer's saved browser-source addresses carry: those addresses reach
// nothing in this run. It says so, why (another program held the port when
// the runtime started) and what to do (copy the addresses again, or free the
// port and restart), and names the widgets whose addresses still carry the
// saved port.
class WidgetRuntimePortNotice final : public QWidget {
    Q_OBJECT

public:
    // `status` has a saved address port.
    WidgetRuntimePortNotice(const WidgetStudioContext &context, const WidgetRuntimeStatus &status,
                            QWidget *parent = nullptr);
};
