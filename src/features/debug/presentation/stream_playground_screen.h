#pragma once

#include "features/debug/application/stream_playground_controller.h"
#include "features/debug/presentation/stream_playground_view_context.h"
#include "core/common/lifetime_guard.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class LumoraButton;
class LumoraIconButton;
class QLabel;
class LumoraText;
class QBoxLayout;
class QScrollArea;
class StreamControlPanel;
class StreamTimeline;

// What the window around the page lends its app bar: the frameless main
// window's move area (the title sits on it) and its caption buttons. Either
// may be none; the page takes ownership of both.
struct StreamPlaygroundFrame {
    QWidget *moveArea = nullptr;
    QWidget *windowControls = nullptr;
};

// The full page of the developer playground: it opens a second core over the
// application's database (a spinner meanwhile, the failure when it cannot),
// then shows the controls beside the core's live timeline (above it below
// 1050 px). Leaving the page shuts that core down.
//
// The app bar stands in every state, so the page always has its way back:
// the back button, Escape and Ctrl+Shift+D (the developer tools' shortcut)
// close it, and the window keeps its caption buttons.
class StreamPlaygroundScreen final : public QWidget {
    Q_OBJECT

public:
    static constexpr int sideBySideWidth = 1050;

    StreamPlaygroundScreen(StreamPlaygroundViewContext context, StreamPlaygroundEnvironment environment,
                           std::function<void()> onBack, StreamPlaygroundFrame frame = {},
                           QWidget *parent = nullptr);
    ~StreamPlaygroundScreen() override;

    StreamPlaygroundController *controller() const { return _controller.get(); }
    const std::optional<QString> &creationError() const { return _creationError; }
    StreamControlPanel *controlPanel() const { return _panel; }
    StreamTimeline *timeline() const { return _timeline; }
    LumoraIconButton *backButton() const { return _back; }
    QString title() const;
    // The error view's title and text (empty in the other views).
    QString errorTitle() const;
    QString errorText() const;
    // The error view's button that closes the page.
    LumoraButton *errorBackButton() const { return _errorBack; }
    QString viewersText() const;
    bool showsPanelBesideTimeline() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<void> initializeController(StreamPlaygroundEnvironment environment);
    void buildAppBar(StreamPlaygroundFrame frame);
    void showLoading();
    void showError(const QString &title, const QString &text);
    void showMain();
    void clear();
    void goBack();
    void refresh();
    void arrange();

    StreamPlaygroundViewContext _context;
    std::function<void()> _onBack;
    std::unique_ptr<StreamPlaygroundController> _controller;
    std::optional<QString> _creationError;
    QPointer<QWidget> _content;
    LumoraText *_title = nullptr;
    LumoraText *_errorTitle = nullptr;
    QLabel *_errorText = nullptr;
    LumoraButton *_errorBack = nullptr;
    StreamControlPanel *_panel = nullptr;
    StreamTimeline *_timeline = nullptr;
    QScrollArea *_panelScroll = nullptr;
    QWidget *_divider = nullptr;
    QBoxLayout *_body = nullptr;
    LumoraIconButton *_back = nullptr;
    LumoraText *_viewers = nullptr;
    LifetimeGuard _lifetime;
};
