#pragma once

#include <QWidget>

#include <functional>

struct WidgetStudioContext;
class LumoraButton;
class WidgetDetailController;
class WidgetPreviewPanel;
class QVBoxLayout;

// The alerts widget's test button under its preview.
class AlertPreviewControls final : public QWidget {
    Q_OBJECT

public:
    AlertPreviewControls(const WidgetStudioContext &context, bool enabled, std::function<void()> onTest,
                         QWidget *parent = nullptr);
    LumoraButton *button() const { return _button; }

private:
    LumoraButton *_button;
};

// The card shown while the preview is being prepared.
class WidgetDetailLoadingPreview final : public QWidget {
    Q_OBJECT

public:
    explicit WidgetDetailLoadingPreview(const WidgetStudioContext &context, QWidget *parent = nullptr);
};

// The preview column of the detail page: the loading card until the
// controller has a preview session, then the preview panel with the alert
// test button (alerts) or the test data switch (the kinds that keep test
// data), the chat's sample events and its fade guide.
class WidgetDetailPreviewHost final : public QWidget {
    Q_OBJECT

public:
    WidgetDetailPreviewHost(const WidgetStudioContext &context, WidgetDetailController &controller,
                            QWidget *parent = nullptr);

    WidgetPreviewPanel *panel() const { return _panel; }
    QWidget *loading() const { return _loading; }

private:
    void rebuild();
    void updatePanelOptions();

    const WidgetStudioContext &_context;
    WidgetDetailController &_controller;
    QVBoxLayout *_layout;
    WidgetPreviewPanel *_panel = nullptr;
    QWidget *_loading = nullptr;
    const void *_shownSession = nullptr;
};
