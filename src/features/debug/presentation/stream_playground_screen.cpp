#include "features/debug/presentation/stream_playground_screen.h"

#include "core/common/lumora_exception.h"
#include "features/debug/presentation/widgets/debug_selectable_text.h"
#include "features/debug/presentation/widgets/stream_control_panel.h"
#include "features/debug/presentation/widgets/stream_timeline.h"
#include "ui/design_system/controls/lumora_icon_button.h"
#include "ui/design_system/controls/lumora_scroll_area.h"
#include "ui/design_system/controls/lumora_spinner.h"
#include "ui/design_system/controls/lumora_svg_icon.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QFrame>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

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
                                               QWidget *parent)
    : QWidget(parent), _context(context), _onBack(std::move(onBack))
{
    setAutoFillBackground(true);
    auto paintBackground = [this] {
        QPalette colors = palette();
        colors.setColor(QPalette::Window, _context.theme.palette().background);
        setPalette(colors);
    };
    paintBackground();
    connect(&_context.theme, &LumoraThemeScope::changed, this, paintBackground);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    showLoading();
    initializeController(std::move(environment));
}

StreamPlaygroundScreen::~StreamPlaygroundScreen()
{
    _lifetime.dispose();
    if (_controller) {
        // The core closes on its own; the controller may go at once.
        _controller->shutdown();
        _controller.reset();
    }
}

QCoro::Task<void> StreamPlaygroundScreen::initializeController(StreamPlaygroundEnvironment environment)
{
    const LifetimeToken alive = _lifetime.token();
    std::unique_ptr<StreamPlaygroundController> created;
    std::optional<QString> failure;
    try {
        created = co_await StreamPlaygroundController::create(std::move(environment));
    } catch (const std::exception &error) {
        failure = exceptionText(error);
    }
    if (!alive) {
        // The page was closed while the database opened: close what arrived.
        if (created) {
            StreamPlaygroundController *late = created.get();
            co_await late->shutdown();
        }
        co_return;
    }
    if (failure) {
        _creationError = failure;
        showError();
        co_return;
    }
    _controller = std::move(created);
    connect(_controller.get(), &StreamPlaygroundController::changed, this, [this] { refresh(); });
    showMain();
}

void StreamPlaygroundScreen::clear()
{
    if (_content) {
        _content->hide();
        _content->deleteLater();
    }
    _panel = nullptr;
    _timeline = nullptr;
    _back = nullptr;
    _viewers = nullptr;
    _body = nullptr;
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
    layout()->addWidget(page);
    _content = page;
}

void StreamPlaygroundScreen::showError()
{
    clear();
    LumoraThemeScope &theme = _context.theme;
    auto *page = new QWidget(this);
    auto *outer = new QVBoxLayout(page);
    outer->addStretch(1);
    auto *inside = new QWidget(page);
    inside->setMaximumWidth(620);
    auto *column = new QVBoxLayout(inside);
    column->setSpacing(10);
    auto *icon = new LumoraSvgIcon(QStringLiteral("assets/svg/error.svg"), 40, theme.palette().danger, inside);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    auto *title = new LumoraText(theme, _context.text("ui.failedToInitializeLocalCoreStorage_9a150d"),
                                 [](const LumoraTextTheme &t) { return t.titleMedium; }, LumoraTextColor::primary,
                                 inside);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto *error = new DebugSelectableText(theme, _creationError.value_or(QString()),
                                          [](const LumoraTextTheme &t) { return t.bodyMedium; },
                                          LumoraTextColor::muted, inside);
    error->setAlignment(Qt::AlignCenter);
    column->addWidget(error);
    outer->addWidget(inside, 0, Qt::AlignHCenter);
    outer->addStretch(1);
    layout()->addWidget(page);
    _content = page;
}

void StreamPlaygroundScreen::showMain()
{
    clear();
    LumoraThemeScope &theme = _context.theme;
    auto *page = new QWidget(this);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(12, 10, 16, 10);
    bar->setSpacing(8);
    _back = new LumoraIconButton(theme, QStringLiteral("assets/svg/arrow.svg"), QStringLiteral("Back"),
                                 LumoraButtonVariant::ghost, LumoraButtonSize::small, page);
    _back->setIconRotation(180);
    connect(_back, &LumoraIconButton::clicked, this, [this] {
        if (_onBack)
            _onBack();
    });
    bar->addWidget(_back);
    bar->addWidget(new LumoraText(theme, _context.text("ui.corePlayground_b3742a"),
                                  [](const LumoraTextTheme &t) { return t.titleMedium; }, LumoraTextColor::primary,
                                  page),
                   1);
    _viewers = new LumoraText(theme, QString(), [](const LumoraTextTheme &t) { return t.labelLarge; },
                              LumoraTextColor::muted, page);
    bar->addWidget(_viewers);
    column->addLayout(bar);
    column->addWidget(playgroundDivider(theme, false, page));

    _panel = new StreamControlPanel(_context, *_controller);
    _panelScroll = newLumoraScrollArea(theme, _panel, true, page);
    _panelScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _timeline = new StreamTimeline(_context, *_controller, page);
    _body = new QBoxLayout(QBoxLayout::LeftToRight);
    _body->setSpacing(0);
    _body->addWidget(_panelScroll);
    _divider = new QWidget(page);
    auto *dividerLayout = new QVBoxLayout(_divider);
    dividerLayout->setContentsMargins(0, 0, 0, 0);
    _body->addWidget(_divider);
    _body->addWidget(_timeline, 1);
    column->addLayout(_body, 1);
    layout()->addWidget(page);
    _content = page;
    arrange();
    refresh();
}

void StreamPlaygroundScreen::arrange()
{
    if (!_body)
        return;
    const bool beside = width() >= sideBySideWidth;
    _body->setDirection(beside ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    QLayout *dividerLayout = _divider->layout();
    while (QLayoutItem *item = dividerLayout->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    dividerLayout->addWidget(playgroundDivider(_context.theme, beside, _divider));
    if (beside) {
        _panelScroll->setFixedWidth(390);
        _panelScroll->setMinimumHeight(0);
        _panelScroll->setMaximumHeight(QWIDGETSIZE_MAX);
        _divider->setFixedWidth(1);
        _divider->setMinimumHeight(0);
        _divider->setMaximumHeight(QWIDGETSIZE_MAX);
    } else {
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
    return _body && _body->direction() == QBoxLayout::LeftToRight;
}

void StreamPlaygroundScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (_body && showsPanelBesideTimeline() != (width() >= sideBySideWidth))
        arrange();
}

void StreamPlaygroundScreen::refresh()
{
    if (!_controller || !_panel)
        return;
    _viewers->setText(QString::number(_controller->totalViewers()) + QStringLiteral(" viewers"));
    _panel->refresh();
    _timeline->refresh();
}

QString StreamPlaygroundScreen::viewersText() const { return _viewers ? _viewers->text() : QString(); }

#include "moc_stream_playground_screen.cpp"
