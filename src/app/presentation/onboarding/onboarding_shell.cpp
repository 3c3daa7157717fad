/*
 * Slides three onboarding pages sideways under a fixed header, over a backdrop that fills the
 * window. Each page sits in its own scroll area, and one fractional position decides where all of
 * them stand, how opaque they are and which is shown. Setting a step animates that position, and
 * every change of position, size or animation state goes through the same placing routine, which
 * derives the whole picture again. A page takes mouse input only when it is the current step and
 * nothing is moving.
 */
#include "app/presentation/onboarding/onboarding_shell.h"

#include "ui/design_system/controls/lumora_icon_button.h"
#include "ui/design_system/controls/lumora_scroll_area.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "app/windowing/desktop_window_controller.h"
#include "app/windowing/desktop_window_controls.h"
#include "app/windowing/window_drag_area.h"
#include "app/presentation/onboarding/onboarding_art.h"
#include "app/presentation/onboarding/onboarding_pages.h"

#include <QBoxLayout>
#include <QGraphicsOpacityEffect>
#include <QScrollArea>
#include <QVariantAnimation>

#include <cmath>

// The order of `pages` must match the values of OnboardingStep, because a page's index is compared
// and cast to a step throughout.
OnboardingPageTransition::OnboardingPageTransition(const ShellContext &context, std::array<OnboardingPage *, 3> pages,
                                                   QWidget *parent)
    : QWidget(parent), _context(context), _pages(pages), _animation(new QVariantAnimation(this))
{
    for (std::size_t i = 0; i < pages.size(); ++i) {
        auto *holder = new QWidget;
        auto *padded = new QVBoxLayout(holder);
        // The layout makes the page a child of its holder, so the page moves and scrolls with it.
        padded->addWidget(pages[i]);
        QScrollArea *area = newLumoraScrollArea(context.theme, holder, true, this);
        area->setFrameShape(QFrame::NoFrame);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->viewport()->setAutoFillBackground(false);
        holder->setAutoFillBackground(false);
        area->setStyleSheet(QString());
        _areas[i] = area;
    }
    _animation->setEasingCurve(QEasingCurve::InOutCubic);
    connect(_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        _position = value.toReal();
        place();
    });
    // The last value arrives while the animation still counts as running. Placing once more after
    // it ends hides the pages left behind and gives the front page its input.
    connect(_animation, &QVariantAnimation::finished, this, [this] { place(); });
    connect(&context.theme, &LumoraThemeScope::changed, this, [this] {
        // Reduced motion turned on: stand on the step at once.
        if (!_context.theme.animationsEnabled() && isAnimating()) {
            _animation->stop();
            _position = static_cast<int>(_step);
            place();
        }
    });
    place();
}

bool OnboardingPageTransition::isAnimating() const { return _animation->state() == QAbstractAnimation::Running; }

// Time grows with the distance still to go, 920 ms a page: one step takes 920 ms, two would take
// 1840 and are held to 1600, and a remaining 0.1 (92 ms) is raised to 250.
std::chrono::milliseconds OnboardingPageTransition::durationTo(OnboardingStep step) const
{
    const qreal distance = std::abs(static_cast<int>(step) - _position);
    return std::chrono::milliseconds(std::clamp<qint64>(std::lround(distance * 920), 250, 1600));
}

void OnboardingPageTransition::setStep(OnboardingStep step)
{
    if (step == _step)
        return;
    _step = step;
    // Stopping leaves `_position` where the slide had got to, so a change of step midway starts
    // from there without a jump.
    _animation->stop();
    const qreal target = static_cast<int>(step);
    if (!_context.theme.animationsEnabled() || !isVisible()) {
        _position = target;
        place();
        return;
    }
    _animation->setDuration(static_cast<int>(durationTo(step).count()));
    _animation->setStartValue(_position);
    _animation->setEndValue(target);
    _animation->start();
    // Runs after the start, when isAnimating() is already true, so the incoming page is shown and
    // input is cut off at once.
    place();
}

bool OnboardingPageTransition::acceptsInput(OnboardingStep step) const { return !isAnimating() && step == _step; }

void OnboardingPageTransition::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void OnboardingPageTransition::place()
{
    const int w = width(), h = height();
    const bool roomy = w >= 600 && h >= 540;
    const int side = roomy ? 32 : 24, top = roomy ? 16 : 8;
    // Measured on the whole window, not on this widget, which is lower by the header: a 680 high
    // window leaves 616 here, yet is not compact.
    const bool compact = window() ? window()->height() < onboardingCompactHeight : h < onboardingCompactHeight;
    for (std::size_t i = 0; i < _areas.size(); ++i) {
        // At position 0.25 and width 800, page 0 stands at -200 with opacity 0.78, page 1 at 600
        // with 0.34, and page 2 at 1400 with 0.
        const qreal offset = (static_cast<qreal>(i) - _position) * w;
        const qreal opacity = std::clamp(1 - std::abs(static_cast<qreal>(i) - _position) * 0.88, 0.0, 1.0);
        QScrollArea *area = _areas[i];
        area->setGeometry(qRound(offset), 0, w, h);
        area->widget()->layout()->setContentsMargins(side, top, side, top);
        // An opacity effect only while a page is see-through: effects do not
        // nest, and the pages use their own for their entrance.
        if (opacity < 1 && opacity > 0) {
            auto *effect = qobject_cast<QGraphicsOpacityEffect *>(area->graphicsEffect());
            if (!effect) {
                effect = new QGraphicsOpacityEffect(area);
                area->setGraphicsEffect(effect);
            }
            effect->setOpacity(opacity);
        } else if (area->graphicsEffect()) {
            area->setGraphicsEffect(nullptr);
        }
        // At rest the other pages stand a whole width away, out of sight:
        // hidden, so that only the page in front is read out (screen
        // readers skip hidden widgets). While the pages slide, those in
        // sight are shown.
        const auto step = static_cast<OnboardingStep>(i);
        // Opacity alone would not do: a neighbour one whole page away still has 1 - 0.88 = 0.12.
        area->setVisible(opacity > 0 && (isAnimating() || step == _step));
        const bool front = acceptsInput(step);
        area->setAttribute(Qt::WA_TransparentForMouseEvents, !front);
        _pages[i]->setCompact(compact);
        _pages[i]->setCurrent(step == _step);
    }
}

OnboardingWindowHeader::OnboardingWindowHeader(const ShellContext &context, DesktopWindowController &window,
                                               QWidget *parent)
    : QWidget(parent), _context(context), _window(window),
      _back(new LumoraIconButton(context.theme, QStringLiteral("assets/svg/arrow.svg"), context.text("ui.back_b52b36"))),
      _controls(new DesktopWindowControls(window, context.theme, context.translator))
{
    setFixedHeight(64);
    _back->setIconRotation(180);
    connect(_back, &LumoraIconButton::clicked, this, [this] {
        if (_backAction)
            _backAction();
    });
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 16, 0);
    row->setSpacing(0);
    auto *slot = new QWidget;
    // The slot keeps its 56 pixels while the back button is hidden, so the rest of the row does
    // not shift.
    slot->setFixedWidth(56);
    auto *slotLayout = new QHBoxLayout(slot);
    slotLayout->setContentsMargins(12, 0, 0, 0);
    slotLayout->addWidget(_back);
    row->addWidget(slot);
    row->addWidget(new WindowDragArea, 1);
    row->addWidget(_controls, 0, Qt::AlignVCenter);
    setBackAction({});
}

void OnboardingWindowHeader::retranslate()
{
    _back->setTooltip(_context.text("ui.back_b52b36"));
    // The caption buttons read their labels when built.
    auto *controls = new DesktopWindowControls(_window, _context.theme, _context.translator);
    // replaceWidget hands back the old layout item, which the caller must delete. That does not
    // delete the old controls, still children of the header, so they are hidden now and deleted
    // later by the event loop.
    delete layout()->replaceWidget(_controls, controls);
    _controls->hide();
    _controls->deleteLater();
    _controls = controls;
}

// An empty function means there is no way back, and hides and disables the button.
void OnboardingWindowHeader::setBackAction(std::function<void()> back)
{
    _backAction = std::move(back);
    _back->setVisible(static_cast<bool>(_backAction));
    _back->setEnabled(static_cast<bool>(_backAction));
}

// The backdrop is created before the front, and later siblings are stacked higher, so the header
// and pages are drawn over it.
OnboardingShell::OnboardingShell(const ShellContext &context, DesktopWindowController &window,
                                 std::array<OnboardingPage *, 3> pages, QWidget *parent)
    : QWidget(parent), _backdrop(new WelcomeBackdrop(context.theme, this)), _front(new QWidget(this))
{
    auto *column = new QVBoxLayout(_front);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _header = new OnboardingWindowHeader(context, window);
    column->addWidget(_header);
    // Every empty spot of the page area moves the window: presses the pages
    // do not take travel up to this area.
    auto *area = new WindowDragArea;
    auto *areaLayout = new QVBoxLayout(area);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    _transition = new OnboardingPageTransition(context, pages);
    areaLayout->addWidget(_transition);
    column->addWidget(area, 1);
}

void OnboardingShell::retranslate()
{
    _header->retranslate();
    // Pages out of sight are rebuilt too, or they would slide in later with the old language.
    for (const OnboardingStep step : {OnboardingStep::welcome, OnboardingStep::signIn, OnboardingStep::browser})
        _transition->page(step)->rebuild();
}

void OnboardingShell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Both children cover the same rectangle, which no layout does here, so they are sized by
    // hand.
    _backdrop->setGeometry(rect());
    _front->setGeometry(rect());
}
