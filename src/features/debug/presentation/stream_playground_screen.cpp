/*
 * Shows the playground as one page with a fixed app bar on top and an exchangeable content area
 * below it. The constructor builds the bar, puts up the loading page and starts a coroutine that
 * creates the controller; its result replaces the loading page with either the error page or the
 * main page. On the main page the controller's changed() signal leads to refresh(), which updates
 * the viewer count, the control panel and the timeline. The width decides whether panel and
 * timeline stand side by side or stacked. The screen owns the controller and shuts it down when it
 * closes.
 */
#include "features/debug/presentation/stream_playground_screen.h"

#include "core/common/lumora_exception.h"
#include "features/debug/presentation/widgets/debug_selectable_text.h"
#include "features/debug/presentation/widgets/stream_control_panel.h"
#include "features/debug/presentation/widgets/stream_timeline.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_icon_button.h"
#include "ui/design_system/controls/lumora_scroll_area.h"
#include "ui/design_system/controls/lumora_spinner.h"
#include "ui/design_system/controls/lumora_svg_icon.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QFrame>
#include <QPainter>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

// A one-pixel line drawn as a filled background, so its colour is the palette's Window role and
// has to be set again on each theme change. The line is the context object of that connection,
// which therefore ends when the line is deleted; arrange() relies on this when it replaces
// dividers.
QFrame *playgroundDivider(LumoraThemeScope &theme, bool vertical, QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setAutoFillBackground(true);
    if (vertical)
        line->setFixedWidth(1);
    else
        line->setFixedHeight(1);
    auto paint = [line, &theme] {
        QPalette colors = line->palette();
        colors.setColor(QPalette::Window, theme.palette().border);
        line->setPalette(colors);
    };
    paint();
    QObject::connect(&theme, &LumoraThemeScope::changed, line, paint);
    return line;
}

} // namespace

StreamPlaygroundScreen::StreamPlaygroundScreen(StreamPlaygroundViewContext context,
                                               StreamPlaygroundEnvironment environment, std::function<void()> onBack,
                                               StreamPlaygroundFrame frame, QWidget *parent)
    : QWidget(parent), _context(context), _onBack(std::move(onBack))
{
    setAutoFillBackground(true);
    // The page is given the keyboard focus when it opens, so its shortcuts
    // work at once; it draws none, so neither Tab nor a click gives it any.
    setFocusPolicy(Qt::NoFocus);
    auto paintBackground = [this] {
        QPalette colors = palette();
        colors.setColor(QPalette::Window, _context.theme.palette().background);
        setPalette(colors);
    };
    paintBackground();
    connect(&_context.theme, &LumoraThemeScope::changed, this, paintBackground);
    // The layout has to exist before buildAppBar() and the page builders run, since they add to it
    // through layout().
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildAppBar(frame);
    for (const QKeySequence &keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D)}) {
        auto *shortcut = new QShortcut(keys, this);
        // The shortcuts answer while the focus is on this page or on a widget inside it, and not
        // elsewhere in the window.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        // Holding the key down goes back once instead of calling the callback again and again.
        shortcut->setAutoRepeat(false);
        connect(shortcut, &QShortcut::activated, this, [this] { goBack(); });
    }
    // The loading page comes first because the coroutine runs at once up to its first real wait.
    // If it finished without waiting, a loading page shown afterwards would cover its result.
    showLoading();
    initializeController(std::move(environment));
}

StreamPlaygroundScreen::~StreamPlaygroundScreen()
{
    // Comes before the shutdown so that an initializeController() still waiting finds the page
    // gone when it resumes.
    _lifetime.dispose();
    if (_controller) {
        // The core closes on its own; the controller may go at once.
        _controller->shutdown();
        _controller.reset();
    }
}

// Creates the controller and then shows the main page or the error page. The environment is taken
// by value because the coroutine outlives the constructor call that passed it in.
QCoro::Task<void> StreamPlaygroundScreen::initializeController(StreamPlaygroundEnvironment environment)
{
    const LifetimeToken alive = _lifetime.token();
    std::unique_ptr<StreamPlaygroundController> created;
    std::optional<QString> failure;
    std::optional<QString> failureTitle;
    try {
        created = co_await StreamPlaygroundController::create(std::move(environment));
    } catch (const StreamPlaygroundRefusal &refusal) {
        QStringList labels;
        for (StreamPlatform platform : refusal.platforms())
            labels.append(displayLabel(platform));
        failureTitle = _context.text("ui.playgroundWaitsWhileYouAreLive_c70bee");
        failure = _context.translator.text(QStringLiteral("ui.disconnectPlatformsBeforeOpeningThePlayground_320992"),
                                           {{QStringLiteral("platforms"), labels.join(QStringLiteral(", "))}});
    } catch (const std::exception &error) {
        // The message alone: the error's class is no news to the reader.
        const auto *own = dynamic_cast<const LumoraException *>(&error);
        failure = own ? own->message() : QString::fromUtf8(error.what());
    }
    if (!alive) {
        // The page was closed while the database opened: close what arrived.
        if (created) {
            // The coroutine's own `created` keeps the controller alive until the shutdown has
            // finished; it is deleted when the coroutine returns.
            StreamPlaygroundController *late = created.get();
            co_await late->shutdown();
        }
        co_return;
    }
    if (failure) {
        _creationError = failure;
        // A refusal brings its own title; other failures fall back to the general one about the
        // local storage.
        showError(failureTitle.value_or(_context.text("ui.failedToInitializeLocalCoreStorage_9a150d")), *failure);
        co_return;
    }
    // The controller must be in place before showMain(), which builds the panel and the timeline
    // on it. Changes made before the connection are not lost, because showMain() ends with a
    // refresh of its own.
    _controller = std::move(created);
    connect(_controller.get(), &StreamPlaygroundController::changed, this, [this] { refresh(); });
    showMain();
}

// Removes the current page ahead of the next one. Hiding takes it off the screen at once, while
// the deletion waits for the event loop. The pointers into the page are reset because the getters,
// arrange() and refresh() read null as "not shown". `_panelScroll` and `_divider` keep their old
// values, so they may be used only while `_body` is set. The caller has to set `_content` to its
// new page.
void StreamPlaygroundScreen::clear()
{
    if (_content) {
        _content->hide();
        _content->deleteLater();
    }
    _panel = nullptr;
    _timeline = nullptr;
    _errorTitle = nullptr;
    _errorText = nullptr;
    _errorBack = nullptr;
    _body = nullptr;
    // The viewer count sits in the app bar and outlives the pages, so it is hidden here and shown
    // again by showMain().
    if (_viewers)
        _viewers->hide();
}

void StreamPlaygroundScreen::goBack()
{
    if (_onBack)
        _onBack();
}

// Builds the part that stays while the pages below it change. The move area and the window
// controls, when given, become children of this screen and are deleted with it. The move area must
// come without a layout, since a widget holds one and the title row is set on it here.
void StreamPlaygroundScreen::buildAppBar(StreamPlaygroundFrame frame)
{
    LumoraThemeScope &theme = _context.theme;
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(12, 0, 0, 0);
    bar->setSpacing(8);
    _back = new LumoraIconButton(theme, QStringLiteral("assets/svg/arrow.svg"), _context.text("ui.back_b52b36"),
                                 LumoraButtonVariant::ghost, LumoraButtonSize::small, this);
    _back->setIconRotation(180);
    connect(_back, &LumoraIconButton::clicked, this, [this] { goBack(); });
    bar->addWidget(_back, 0, Qt::AlignVCenter);
    // The title lies on the window's move area, as the home screen's does.
    QWidget *titleArea = frame.moveArea ? frame.moveArea : new QWidget;
    titleArea->setParent(this);
    auto *titleRow = new QHBoxLayout(titleArea);
    titleRow->setContentsMargins(0, 10, 16, 10);
    titleRow->setSpacing(8);
    _title = new LumoraText(theme, _context.text("ui.corePlayground_b3742a"),
                            [](const LumoraTextTheme &t) { return t.titleMedium; }, LumoraTextColor::primary,
                            titleArea);
    // The stretch gives the title the free width and pushes the viewer count to the right end.
    titleRow->addWidget(_title, 1);
    _viewers = new LumoraText(theme, QString(), [](const LumoraTextTheme &t) { return t.labelLarge; },
                              LumoraTextColor::muted, titleArea);
    _viewers->hide();
    titleRow->addWidget(_viewers);
    bar->addWidget(titleArea, 1);
    if (frame.windowControls) {
        frame.windowControls->setParent(this);
        bar->addWidget(frame.windowControls, 0, Qt::AlignTop);
    }
    static_cast<QVBoxLayout *>(layout())->addLayout(bar);
    layout()->addWidget(playgroundDivider(theme, false, this));
}

void StreamPlaygroundScreen::showLoading()
{
    clear();
    LumoraThemeScope &theme = _context.theme;
    auto *page = new QWidget(this);
    auto *column = new QVBoxLayout(page);
    column->addStretch(1);
    column->addWidget(new LumoraSpinner(theme, 32, 3, page), 0, Qt::AlignHCenter);
    auto *text = new LumoraText(theme, _context.text("ui.openingLumoraLocalDatabase_00a8bd"),
                                [](const LumoraTextTheme &t) { return t.bodyMedium; }, LumoraTextColor::muted, page);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    column->addStretch(1);
    // The page takes all the height left below the bar and its divider, which have no stretch. The
    // error and main pages are added in the same way.
    static_cast<QVBoxLayout *>(layout())->addWidget(page, 1);
    _content = page;
}

void StreamPlaygroundScreen::showError(const QString &titleText, const QString &text)
{
    clear();
    LumoraThemeScope &theme = _context.theme;
    auto *page = new QWidget(this);
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->addStretch(1);
    // Centred by stretches, not by alignment: an aligned column would be
    // laid out at its size hint and cut the wrapped text after its first lines.
    auto *centre = new QHBoxLayout;
    centre->addStretch(1);
    auto *inside = new QWidget(page);
    inside->setMaximumWidth(620);
    inside->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *column = new QVBoxLayout(inside);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto *icon = new LumoraSvgIcon(QStringLiteral("assets/svg/error.svg"), 40, theme.palette().danger, inside);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    _errorTitle = new LumoraText(theme, titleText, [](const LumoraTextTheme &t) { return t.titleMedium; },
                                 LumoraTextColor::primary, inside);
    _errorTitle->setWrap(true);
    _errorTitle->setAlignment(Qt::AlignCenter);
    column->addWidget(_errorTitle);
    auto *error = new DebugSelectableText(theme, text, [](const LumoraTextTheme &t) { return t.bodyMedium; },
                                          LumoraTextColor::muted, inside);
    error->setAlignment(Qt::AlignCenter);
    _errorText = error;
    column->addWidget(error);
    column->addSpacing(6);
    _errorBack = new LumoraButton(theme, _context.text("ui.closePlayground_a059b3"), LumoraButtonVariant::primary,
                                  LumoraButtonSize::medium, inside);
    _errorBack->setLeadingIcon(QStringLiteral("assets/svg/arrow.svg"), 180);
    connect(_errorBack, &LumoraButton::clicked, this, [this] { goBack(); });
    column->addWidget(_errorBack, 0, Qt::AlignHCenter);
    // The large factor lets the column have almost the whole width until its maximum stops it. A
    // 1000 pixel wide page leaves 952 inside the margins: the column takes 620 and each side gets
    // about 166. At 500 pixels the column gets nearly all of the 452.
    centre->addWidget(inside, 1000);
    centre->addStretch(1);
    outer->addLayout(centre);
    outer->addStretch(1);
    static_cast<QVBoxLayout *>(layout())->addWidget(page, 1);
    _content = page;
}

QString StreamPlaygroundScreen::title() const { return _title ? _title->text() : QString(); }
// Both error getters give an empty string unless the error page is up, because clear() resets
// their labels.
QString StreamPlaygroundScreen::errorTitle() const { return _errorTitle ? _errorTitle->text() : QString(); }
QString StreamPlaygroundScreen::errorText() const { return _errorText ? _errorText->text() : QString(); }

// Builds the working page; `_controller` must be set, as it is dereferenced here without a check.
// arrange() has to follow the creation of `_body`, `_panelScroll` and `_divider`, and the closing
// refresh() fills in the first values.
void StreamPlaygroundScreen::showMain()
{
    clear();
    LumoraThemeScope &theme = _context.theme;
    auto *page = new QWidget(this);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _viewers->show();

    _panel = new StreamControlPanel(_context, *_controller);
    _panelScroll = newLumoraScrollArea(theme, _panel, true, page);
    _panelScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _timeline = new StreamTimeline(_context, *_controller, page);
    _body = new QBoxLayout(QBoxLayout::LeftToRight);
    _body->setSpacing(0);
    _body->addWidget(_panelScroll);
    // A holder whose layout contains the actual line, so arrange() can exchange the line without
    // disturbing the order of panel, divider and timeline.
    _divider = new QWidget(page);
    auto *dividerLayout = new QVBoxLayout(_divider);
    dividerLayout->setContentsMargins(0, 0, 0, 0);
    _body->addWidget(_divider);
    _body->addWidget(_timeline, 1);
    column->addLayout(_body, 1);
    static_cast<QVBoxLayout *>(layout())->addWidget(page, 1);
    _content = page;
    arrange();
    refresh();
}

// Sets the direction of the body and the sizes that go with it: side by side the panel is 390
// wide, stacked it is 430 high. May be called again at any time; without a main page it does
// nothing.
void StreamPlaygroundScreen::arrange()
{
    if (!_body)
        return;
    const bool beside = width() >= sideBySideWidth;
    _body->setDirection(beside ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    QLayout *dividerLayout = _divider->layout();
    // The line is made anew because its fixed side is chosen when it is built. takeAt() hands over
    // the layout item but does not delete its widget, so both have to be disposed of here.
    while (QLayoutItem *item = dividerLayout->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    dividerLayout->addWidget(playgroundDivider(_context.theme, beside, _divider));
    if (beside) {
        _panelScroll->setFixedWidth(390);
        // A fixed size sets both minimum and maximum, so the limits of the stacked form must be
        // lifted. Otherwise the panel would stay 430 high beside a taller timeline.
        _panelScroll->setMinimumHeight(0);
        _panelScroll->setMaximumHeight(QWIDGETSIZE_MAX);
        _divider->setFixedWidth(1);
        _divider->setMinimumHeight(0);
        _divider->setMaximumHeight(QWIDGETSIZE_MAX);
    } else {
        // The same release for the other axis: without it the panel would keep its 390 width above
        // a timeline that fills the page.
        _panelScroll->setMinimumWidth(0);
        _panelScroll->setMaximumWidth(QWIDGETSIZE_MAX);
        _panelScroll->setFixedHeight(430);
        _divider->setFixedHeight(1);
        _divider->setMinimumWidth(0);
        _divider->setMaximumWidth(QWIDGETSIZE_MAX);
    }
}

bool StreamPlaygroundScreen::showsPanelBesideTimeline() const
{
    // Reads the direction last applied, not the current width, so resizeEvent() can tell when the
    // two disagree. False while no main page is shown.
    return _body && _body->direction() == QBoxLayout::LeftToRight;
}

void StreamPlaygroundScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Rearranges when the width crosses the limit, not on every step of a drag, which would
    // rebuild the divider each time. A width equal to the limit counts as side by side.
    if (_body && showsPanelBesideTimeline() != (width() >= sideBySideWidth))
        arrange();
}

void StreamPlaygroundScreen::refresh()
{
    // The panel exists only together with the main page, so its check also covers the timeline.
    if (!_controller || !_panel)
        return;
    _viewers->setText(_context.translator.text(QStringLiteral("ui.countViewers_842c0c"),
                                               {{QStringLiteral("count"), QString::number(_controller->totalViewers())}}));
    _panel->refresh();
    _timeline->refresh();
}

// Gives the label's text even while it is hidden; it is empty until the first refresh of the main
// page.
QString StreamPlaygroundScreen::viewersText() const { return _viewers ? _viewers->text() : QString(); }

#include "moc_stream_playground_screen.cpp"
