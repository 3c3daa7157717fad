/*
 * Runs the home screen's top bar and the update badge in it. The badge follows the update
 * controller: each change signal calls sync(), which sets the direction of a two-way tween, and
 * every tween step turns the progress into the badge's width, visibility and opacity. The bar lays
 * out the menu, title, badge and caption buttons in one row and paints the background and divider
 * lines behind them.
 */
#include "app/presentation/home/home_top_bar.h"
#include "ui/design_system/accessibility/lumora_accessible.h"

#include "ui/design_system/theme/lumora_color_values.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/theme/lumora_palette.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "app/distribution/desktop_update_controller.h"
#include "app/presentation/home/home_two_way_tween.h"
#include "app/windowing/desktop_window_controls.h"
#include "app/windowing/window_drag_area.h"

#include <QBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

// Used opaque for the dot and the words, and with a lower alpha for the pill, its outline and the
// glow.
const QColor badgeColor(0xFF, 0xA7, 0x4D);

// Shared by sizeHint() and paintEvent(), so the width measured is that of the text drawn. A
// different font in one of them would cut the words or leave a gap.
QFont badgeFont(const LumoraThemeScope &theme)
{
    LumoraTextStyle style = theme.textTheme().labelSmall;
    style.fontSize = 11;
    style.weight = 700;
    return theme.font(style);
}

} // namespace

// Keeps references to the context and the update controller, so both must outlive the badge.
HomeUpdateBadge::HomeUpdateBadge(const ShellContext &context, DesktopUpdateController &updates, QWidget *parent)
    : QWidget(parent), _context(context), _updates(updates),
      // In over 320 ms with a slight overshoot, out over 180 ms.
      _appear(std::make_unique<HomeTwoWayTween>(
          *this, context.theme, HomeTwoWayTween::Way{std::chrono::milliseconds(320), QEasingCurve::OutBack},
          HomeTwoWayTween::Way{std::chrono::milliseconds(180), QEasingCurve::InCubic}))
{
    // A button named by its words; it acts where this build can update.
    lumoraDescribe(this, [this] {
        LumoraAccessibleFacts facts;
        facts.name = _context.text("ui.updateAvailable_21f186");
        return facts;
    }, [this] {
        if (_updates.canUpdate())
            _updates.openUpdateDestination();
    });
    _appear->setOnStep([this] { applyAppearance(); });
    connect(&updates, &DesktopUpdateController::changed, this, [this] { sync(); });
    connect(&context.theme, &LumoraThemeScope::changed, this, qOverload<>(&QWidget::update));
    sync();
}

HomeUpdateBadge::~HomeUpdateBadge() = default;

bool HomeUpdateBadge::isOffered() const
{
    // Both conditions must hold: any other status, or an optional one without a manifest, offers
    // nothing.
    const auto &snapshot = _updates.snapshot();
    return snapshot.status == DesktopUpdateStatus::optional && snapshot.manifest.has_value();
}

QSize HomeUpdateBadge::sizeHint() const
{
    const int text = QFontMetrics(badgeFont(_context.theme)).horizontalAdvance(_context.text("ui.updateAvailable_21f186"));
    // From the left: 12 padding, 7 for the dot, 8 gap, the text, 12 padding, and 12 of empty space
    // to the right of the pill. A text 100 wide gives 151.
    return QSize(12 + 7 + 8 + text + 12 + 12, 28);
}

qreal HomeUpdateBadge::appearance() const { return _appear->value(); }

bool HomeUpdateBadge::isComingIn() const { return _appear->isIn(); }

bool HomeUpdateBadge::isMoving() const { return _appear->isRunning(); }

void HomeUpdateBadge::applyAppearance()
{
    // Takes no space once gone; grows from its right end while coming in.
    const qreal t = std::clamp(_appear->value(), 0.0, 1.0);
    // The clamp above cuts off any overshoot of the OutBack curve, so the badge never gets wider
    // than its hint. With a full width of 151, t = 0.5 gives 76.
    setFixedWidth(qRound(sizeHint().width() * t));
    setVisible(t > 0);
    update();
}

void HomeUpdateBadge::sync()
{
    // setIn() ignores an unchanged direction, so repeated change signals do not restart the
    // animation.
    _appear->setIn(isOffered());
    // An update can be offered while canUpdate() is false. The badge is still shown then, but with
    // the other tooltip and an arrow cursor, and a click does nothing.
    const bool can = _updates.canUpdate();
    setToolTip(_context.text(can ? "ui.updateLumoraToTheLatestVersion_9194e5" : "ui.anUpdateIsAvailable_904a5b"));
    setAccessibleName(_context.text("ui.updateAvailable_21f186"));
    setCursor(can ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFixedHeight(sizeHint().height());
    // Called directly too, because no tween step follows when the direction stays the same. At the
    // start without an offer, this is what hides the badge.
    applyAppearance();
}

// Accepting the press makes sure the release is delivered here, and keeps the press from going on
// to the bar underneath.
void HomeUpdateBadge::mousePressEvent(QMouseEvent *event) { event->accept(); }

void HomeUpdateBadge::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    // Acts on release, so moving off the badge before letting go cancels the click. canUpdate() is
    // asked again because it may have changed since the press.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _updates.canUpdate())
        _updates.openUpdateDestination();
}

void HomeUpdateBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal t = std::clamp(_appear->value(), 0.0, 1.0);
    painter.setOpacity(t);
    // Drawn at full size against the right end, clipped to the width given.
    painter.translate(width() - sizeHint().width(), 0);
    // The half pixel offsets put the 1 px outline on whole pixels: from 0.5 to 27.5 it fills the
    // height of 28. The 12 taken off is the empty space at the right end.
    const QRectF pill(0.5, 0.5, sizeHint().width() - 12 - 1, 27);
    QPainterPath path;
    path.addRoundedRect(pill, 14, 14);
    painter.fillPath(path, withAlpha(badgeColor, 0.12));
    painter.strokePath(path, QPen(withAlpha(badgeColor, 0.36), 1));
    const QPointF dot(pill.left() + 12 + 3.5, pill.center().y());
    // Builds a glow from the outside in: radii 9.5, 7.5 and 5.5 with alphas of about 0.07, 0.1 and
    // 0.2. The circles overlap, so the color grows stronger towards the dot.
    for (int i = 3; i >= 1; --i) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(badgeColor, 0.4 / (i * 2)));
        painter.drawEllipse(dot, 3.5 + i * 2, 3.5 + i * 2);
    }
    painter.setBrush(badgeColor);
    painter.drawEllipse(dot, 3.5, 3.5);
    painter.setFont(badgeFont(_context.theme));
    painter.setPen(badgeColor);
    painter.drawText(QRectF(dot.x() + 3.5 + 8, 0, pill.right() - dot.x() - 3.5 - 8, 28), Qt::AlignLeft | Qt::AlignVCenter,
                     _context.text("ui.updateAvailable_21f186"));
}

HomeTopBar::HomeTopBar(const ShellContext &context, DesktopWindowController &window, DesktopUpdateController &updates,
                       HomeDesktopMenu::Actions actions, QWidget *parent)
    : QWidget(parent), _context(context), _menu(new HomeDesktopMenu(context, window, updates, std::move(actions))),
      _title(new LumoraText(context.theme, QString(),
                            [](const LumoraTextTheme &t) { return t.labelMedium.withWeight(500); },
                            [](const LumoraTheme &theme) { return LumoraWorkspacePalette::resolve(theme).mutedForeground; })),
      _badge(new HomeUpdateBadge(context, updates))
{
    setFixedHeight(64);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 8, 0);
    row->setSpacing(0);
    // The menu, title and badge were created without a parent; being added to a layout gives them
    // one, which then deletes them.
    row->addWidget(_menu, 0, Qt::AlignVCenter);
    row->addSpacing(12);
    auto *rule = new QWidget;
    rule->setFixedSize(1, 32);
    // paintEvent() finds the widget by this name and fills its geometry, so the name must be the
    // same in both places.
    rule->setObjectName(QStringLiteral("topBarRule"));
    row->addWidget(rule, 0, Qt::AlignVCenter);
    row->addSpacing(12);
    auto *drag = new WindowDragArea;
    auto *dragRow = new QHBoxLayout(drag);
    dragRow->setContentsMargins(0, 0, 0, 0);
    // Lets presses on the title through to the drag area, so the window can also be dragged by its
    // text.
    _title->setAttribute(Qt::WA_TransparentForMouseEvents);
    dragRow->addWidget(_title);
    // The only item with a stretch, so it takes all the spare width and pushes the badge and
    // caption buttons to the right end.
    row->addWidget(drag, 1);
    row->addWidget(_badge, 0, Qt::AlignVCenter);
    row->addWidget(new DesktopWindowControls(window, context.theme, context.translator), 0, Qt::AlignVCenter);
    connect(&context.theme, &LumoraThemeScope::changed, this, qOverload<>(&QWidget::update));
}

void HomeTopBar::setTitle(const QString &title) { _title->setText(title); }

QString HomeTopBar::title() const { return _title->text(); }

void HomeTopBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const auto workspace = LumoraWorkspacePalette::resolve(_context.theme.theme());
    const bool separated = _context.theme.workspaceTheme().separatedPanels;
    // With separated panels the bar blends into the canvas and has no lower edge; otherwise it has
    // a surface of its own and a 1 px divider in its last row.
    painter.fillRect(rect(), separated ? workspace.canvas : workspace.headerSurface);
    if (!separated)
        painter.fillRect(QRect(0, height() - 1, width(), 1), workspace.divider);
    // The rule between the menu and the title.
    if (const QWidget *rule = findChild<QWidget *>(QStringLiteral("topBarRule")))
        painter.fillRect(rule->geometry(), workspace.divider);
}
