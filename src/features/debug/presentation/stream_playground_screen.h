#pragma once

#include "features/debug/application/stream_playground_controller.h"
#include "features/debug/presentation/stream_playground_view_context.h"
#include "core/common/lifetime_guard.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class LumoraIconButton;
class LumoraText;
class QBoxLayout;
class QScrollArea;
class StreamControlPanel;
class StreamTimeline;

// The full page of the developer playground: it opens a second core over the
// application's database (a spinner meanwhile, the failure when it cannot),
// then shows the controls beside the core's live timeline (above it below
// 1050 px). Leaving the page shuts that core down.
class StreamPlaygroundScreen final : public QWidget {
    Q_OBJECT

public:
    static constexpr int sideBySideWidth = 1050;

    StreamPlaygroundScreen(StreamPlaygroundViewContext context, StreamPlaygroundEnvironment environment,
                           std::function<void()> onBack, QWidget *parent = nullptr);
    ~StreamPlaygroundScreen() override;

    StreamPlaygroundController *controller() const { return _controller.get(); }
    const std::optional<QString> &creationError() const { return _creationError; }
    StreamControlPanel *controlPanel() const { return _panel; }
    StreamTimeline *timeline() const { return _timeline; }
    LumoraIconButton *backButton() const { return _back; }
    QString viewersText() const;
    bool showsPanelBesideTimeline() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<void> initializeController(StreamPlaygroundEnvironment environment);
    void showLoading();
    void showError();
    void showMain();
    void clear();
    void refresh();
    void arrange();

    StreamPlaygroundViewContext _context;
    std::function<void()> _onBack;
    std::unique_ptr<StreamPlaygroundController> _controller;
    std::optional<QString> _creationError;
    QPointer<QWidget> _content;
    StreamControlPanel *_panel = nullptr;
    StreamTimeline *_timeline = nullptr;
    QScrollArea *_panelScroll = nullptr;
    QWidget *_divider = nullptr;
    QBoxLayout *_body = nullptr;
    LumoraIconButton *_back = nullptr;
    LumoraText *_viewers = nullptr;
    LifetimeGuard _lifetime;
};
