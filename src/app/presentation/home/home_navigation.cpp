/*
 * Draws the home screen's left rail and turns clicks on it into signals. HomeNavigation owns one
 * HomeNavigationItem per section plus the profile button, and all of them read the rail's single
 * _metrics object by reference, so a glide step that rewrites it changes them together. A tap
 * travels up as tapped and then sectionSelected; the rail does not change its selection on a tap,
 * its owner answers with setSection(). Items paint their own fill and icon while the rail paints
 * the selection dots, the logo and the rule, so an item's marker animation has to repaint its
 * parent.
 */
#include "app/presentation/home/home_navigation.h"

#include "ui/design_system/theme/lumora_color_values.h"
#include "ui/design_system/controls/lumora_icon_painter.h"
#include "ui/design_system/controls/lumora_tween.h"
#include "ui/design_system/theme/lumora_palette.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "app/presentation/home/home_two_way_tween.h"
#include "core/common/well_formed_unicode.h"
#include "app/presentation/onboarding/onboarding_art.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

// Interpolates each channel in a straight line, alpha included: t = 0 gives a, t = 1 gives b, and
// an alpha going from 0.2 to 1.0 is 0.6 at t = 0.5.
QColor mix(const QColor &a, const QColor &b, qreal t)
{
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

// `over` drawn at its alpha on top of the opaque `base`.
QColor blend(const QColor &base, const QColor &over) { return mix(base, QColor(over.rgb()), over.alphaF()); }

struct RailEntry {
    HomeSection section;
    const char *icon;
    const char *labelKey; // null: "LumoraLinks"
};

// The order here is the order in which items are created and listed by items(), not where they
// stand: place() positions them by section. place() and paintEvent() look sections up with item()
// and rely on finding them, so every section they name needs a row here.
constexpr RailEntry railEntries[] = {
    {HomeSection::stream, "assets/svg/chat.svg", "ui.stream_df0638"},
    {HomeSection::widgets, "assets/svg/widgets.svg", "ui.widgets_bf8a66"},
    {HomeSection::lumora_links, "assets/svg/link.svg", nullptr},
    {HomeSection::music, "assets/svg/music.svg", "ui.music_131260"},
    {HomeSection::moderation, "assets/svg/shield.svg", "ui.moderators_6a847e"},
    {HomeSection::connections, "assets/svg/connections.svg", "ui.connections_8f3509"},
    {HomeSection::settings, "assets/svg/settings.svg", "ui.settings_c7f73b"},
};

} // namespace

// Gives the key of the page title, which differs from the rail label for two sections: stream is
// titled by ui.liveWorkspace_81a609 and moderation by ui.moderation_28f3eb. Null for lumora_links
// means that the caller uses the fixed name LumoraLinks.
const char *homeSectionTitleKey(HomeSection section)
{
    switch (section) {
    case HomeSection::stream:
        return "ui.liveWorkspace_81a609";
    case HomeSection::connections:
        return "ui.connections_8f3509";
    case HomeSection::music:
        return "ui.music_131260";
    case HomeSection::widgets:
        return "ui.widgets_bf8a66";
    case HomeSection::lumora_links:
        return nullptr;
    case HomeSection::moderation:
        return "ui.moderation_28f3eb";
    case HomeSection::settings:
        return "ui.settings_c7f73b";
    }
    return nullptr;
}

QString profileInitial(const QString &displayName)
{
    const QString name = ensureWellFormedUnicode(displayName).trimmed();
    if (name.isEmpty())
        return QStringLiteral("?");
    // A character beyond the basic plane takes two UTF-16 units, and half of it would be no
    // readable initial. For U+1F600 the units D83D and DE00 are joined to 0x1F600 here.
    const char32_t first = name.at(0).isHighSurrogate() && name.size() > 1
                               ? QChar::surrogateToUcs4(name.at(0), name.at(1))
                               : name.at(0).unicode();
    const char32_t upper = QChar::toUpper(first);
    return QString::fromUcs4(&upper, 1);
}

// The metrics are kept as a reference and read anew at each paint, so they must outlive the item.
// Separate tweens for selection and hover let paintEvent() fade one against the other.
HomeNavigationItem::HomeNavigationItem(LumoraThemeScope &theme, const LumoraNavigationTheme &metrics,
                                       HomeSection section, QString icon, QString label, QWidget *parent)
    : QWidget(parent), _theme(theme), _metrics(metrics), _section(section), _icon(std::move(icon)),
      _label(std::move(label)),
      _select(new LumoraTween(*this, theme, std::chrono::milliseconds(180), QEasingCurve::OutCubic)),
      _hover(new LumoraTween(*this, theme, std::chrono::milliseconds(180), QEasingCurve::OutCubic)),
      // The marker overshoots a little as it slides in and falls away as it goes.
      _marker(std::make_unique<HomeTwoWayTween>(
          *this, theme, HomeTwoWayTween::Way{std::chrono::milliseconds(320), QEasingCurve::OutBack},
          HomeTwoWayTween::Way{std::chrono::milliseconds(320), QEasingCurve::InCubic}))
{
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(_label);
    setToolTip(_label);
    // The dot is painted by the rail and not by this item, so each marker step repaints the
    // parent.
    _marker->setOnStep([this] {
        if (parentWidget())
            parentWidget()->update();
    });
    connect(&theme, &LumoraThemeScope::changed, this, qOverload<>(&QWidget::update));
}

// Defined here because the header only declares HomeTwoWayTween, and destroying the unique_ptr
// needs the full type.
HomeNavigationItem::~HomeNavigationItem() = default;

void HomeNavigationItem::setSelected(bool selected)
{
    // Taken before _selected is overwritten. setSection() calls this on each item at each change,
    // and only items whose state really turns are announced.
    const bool turned = selected != _selected;
    _selected = selected;
    _select->setTarget(selected);
    _marker->setIn(selected);
    if (parentWidget())
        parentWidget()->update();
    if (turned) {
        QAccessible::State changed;
        changed.selected = true;
        announceLumoraStateChange(this, changed);
    }
}

LumoraAccessibleFacts HomeNavigationItem::accessibleFacts() const
{
    LumoraAccessibleFacts facts;
    facts.role = QAccessible::Button;
    facts.name = _label;
    facts.selectable = true;
    facts.selected = _selected;
    return facts;
}

void HomeNavigationItem::accessiblePress(int item)
{
    if (item < 0)
        Q_EMIT tapped();
}

qreal HomeNavigationItem::markerValue() const { return _marker->value(); }

bool HomeNavigationItem::isMarkerComingIn() const { return _marker->isIn(); }

bool HomeNavigationItem::isMarkerMoving() const { return _marker->isRunning(); }

void HomeNavigationItem::enterEvent(QEnterEvent *event)
{
    _hovered = true;
    _hover->setTarget(true);
    QWidget::enterEvent(event);
}

void HomeNavigationItem::leaveEvent(QEvent *event)
{
    _hovered = false;
    _hover->setTarget(false);
    QWidget::leaveEvent(event);
}

// Accepting the press keeps Qt from passing it on to the rail, which drags the window, and makes
// the release arrive here.
void HomeNavigationItem::mousePressEvent(QMouseEvent *event) { event->accept(); }

void HomeNavigationItem::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT tapped();
}

void HomeNavigationItem::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto &nav = _metrics;
    const auto workspace = LumoraWorkspacePalette::resolve(_theme.theme());
    const QColor accent = _theme.accent();
    const qreal selected = _select->value();
    // Hover gives way as the selection comes in: with hover at 1 and selection at 0.25 the hover
    // fill is drawn at 0.75 of its strength, and at full selection not at all.
    const qreal hover = _hover->value() * (1 - selected);
    QPainterPath square;
    square.addRoundedRect(QRectF(rect()), nav.itemRadius, nav.itemRadius);
    if (selected > 0)
        painter.fillPath(square, scaleAlpha(blend(workspace.raisedSurface, scaleAlpha(accent, nav.selectedFillOpacity)), selected));
    if (hover > 0)
        painter.fillPath(square, scaleAlpha(workspace.pressedSurface, nav.hoverFillOpacity * hover));
    // A theme with an indicator width gets a bar along the middle half of the item's left edge,
    // for a height of 40 from 10 to 30. With zero width the rail draws its dot instead.
    if (nav.indicatorWidth > 0 && selected > 0)
        painter.fillRect(QRectF(0, height() * 0.25, nav.indicatorWidth, height() * 0.5), scaleAlpha(accent, selected));
    const QColor rest = mix(workspace.mutedForeground, _theme.theme().colorScheme().onSurface, _hover->value());
    const QColor ink = mix(rest, accent, selected);
    const qreal icon = nav.iconSize;
    paintLumoraIcon(painter, QRectF((width() - icon) / 2, (height() - icon) / 2, icon, icon), _icon, ink);
}

HomeNavigationProfileButton::HomeNavigationProfileButton(LumoraThemeScope &theme, const LumoraNavigationTheme &metrics,
                                                         const QString &displayName, const QString &accessibleLabel,
                                                         QWidget *parent)
    : QWidget(parent), _theme(theme), _metrics(metrics), _initial(profileInitial(displayName)),
      _hover(new LumoraTween(*this, theme, std::chrono::milliseconds(120)))
{
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(accessibleLabel);
    setToolTip(accessibleLabel);
    connect(&theme, &LumoraThemeScope::changed, this, qOverload<>(&QWidget::update));
}

LumoraAccessibleFacts HomeNavigationProfileButton::accessibleFacts() const
{
    // One button: the avatar inside is not read on its own.
    LumoraAccessibleFacts facts;
    facts.role = QAccessible::Button;
    facts.leaf = true;
    return facts;
}

void HomeNavigationProfileButton::accessiblePress(int item)
{
    if (item < 0)
        Q_EMIT tapped();
}

void HomeNavigationProfileButton::setAvatar(LumoraImageLoader &images, const QString &url)
{
    if (!_avatar) {
        _avatar = new LumoraNetworkImage(images, this);
        _avatar->setFit(LumoraImageFit::cover);
        _avatar->setRetryPolicy(std::chrono::seconds(15), 2);
        // While it loads or when it fails the initial below shows through.
        _avatar->setPlaceholder([](QPainter &, const QRectF &) {});
        // The avatar lies over the button; letting the mouse through keeps the press and the
        // release check with the button itself.
        _avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    _avatar->setUrl(url);
    // Places the image at once, since the button may already have its final size and get no
    // further resize. The null event is allowed for in resizeEvent().
    resizeEvent(nullptr);
}

void HomeNavigationProfileButton::resizeEvent(QResizeEvent *event)
{
    if (event)
        QWidget::resizeEvent(event);
    if (!_avatar)
        return;
    const QPoint centre = rect().center();
    // QRect::center() rounds down, hence 19 and not 20: at a width of 48 the centre is 23 and the
    // circle starts at 4, the same place paintEvent() gets from 24 - 20.
    const QRect circle(centre.x() - 19, centre.y() - 19, 40, 40);
    _avatar->setGeometry(circle);
    _avatar->setMask(QRegion(QRect(0, 0, 40, 40), QRegion::Ellipse));
}

void HomeNavigationProfileButton::enterEvent(QEnterEvent *event)
{
    _hover->setTarget(true);
    QWidget::enterEvent(event);
}

void HomeNavigationProfileButton::leaveEvent(QEvent *event)
{
    _hover->setTarget(false);
    QWidget::leaveEvent(event);
}

void HomeNavigationProfileButton::mousePressEvent(QMouseEvent *event) { event->accept(); }

void HomeNavigationProfileButton::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT tapped();
}

void HomeNavigationProfileButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto &nav = _metrics;
    const auto workspace = LumoraWorkspacePalette::resolve(_theme.theme());
    if (const qreal hover = _hover->value(); hover > 0) {
        QPainterPath square;
        square.addRoundedRect(QRectF(rect()), nav.itemRadius, nav.itemRadius);
        painter.fillPath(square, scaleAlpha(workspace.pressedSurface, hover));
    }
    const QPointF centre = QRectF(rect()).center();
    const QRectF circle(centre.x() - 20, centre.y() - 20, 40, 40);
    painter.setPen(Qt::NoPen);
    painter.setBrush(blend(workspace.raisedSurface, scaleAlpha(_theme.accent(), 0.12)));
    painter.drawEllipse(circle);
    QFont font = _theme.font(_theme.textTheme().labelMedium.withWeight(700));
    painter.setFont(font);
    painter.setPen(_theme.accent());
    painter.drawText(circle, Qt::AlignCenter, _initial);
    // The dot's box reaches 2 beyond the circle's right and bottom edges. With the circle ending
    // at 44 it runs from 34 to 46; drawing the ellipse 1 smaller on each side leaves room for the
    // outline of width 2.
    const QRectF dot(circle.right() - 12 + 2, circle.bottom() - 12 + 2, 12, 12);
    painter.setPen(QPen(workspace.navigationSurface, 2));
    painter.setBrush(_theme.palette().success);
    painter.drawEllipse(dot.adjusted(1, 1, -1, -1));
}

HomeNavigation::HomeNavigation(const ShellContext &context, QString displayName, std::optional<QString> avatarUrl,
                               QWidget *parent)
    : WindowDragArea(parent), _context(context), _fromMetrics(context.theme.targetTheme().navigationTheme()),
      _toMetrics(_fromMetrics), _metrics(_fromMetrics),
      _glide(new LumoraTween(*this, context.theme, std::chrono::milliseconds(180), QEasingCurve::OutCubic, 1)),
      _profile(new HomeNavigationProfileButton(context.theme, _metrics, displayName,
                                               context.text("ui.openProfile_3146b0"), this))
{
    // Items and the profile button hold references to _metrics, so overwriting it in place is
    // enough; they then need new geometry from place() and a repaint for the sizes read while
    // painting.
    _glide->setOnStep([this] {
        _metrics = _fromMetrics.lerp(&_toMetrics, _glide->value());
        place();
        for (HomeNavigationItem *candidate : std::as_const(_items))
            candidate->update();
        _profile->update();
    });
    if (avatarUrl && context.images)
        _profile->setAvatar(*context.images, avatarUrl->trimmed());
    for (const RailEntry &entry : railEntries) {
        const QString label = entry.labelKey ? context.text(entry.labelKey) : QStringLiteral("LumoraLinks");
        auto *item = new HomeNavigationItem(context.theme, _metrics, entry.section, QString::fromLatin1(entry.icon),
                                            label, this);
        connect(item, &HomeNavigationItem::tapped, this, [this, section = entry.section] { Q_EMIT sectionSelected(section); });
        _items.append(item);
    }
    connect(_profile, &HomeNavigationProfileButton::tapped, this, &HomeNavigation::profileRequested);
    connect(&context.theme, &LumoraThemeScope::changed, this, [this] { followTheme(); });
    setSection(HomeSection::stream);
}

void HomeNavigation::followTheme()
{
    // The theme's change runs its own 200 ms; the rail reads where it ends
    // and glides there on its own curve, from what it draws now.
    const LumoraNavigationTheme &target = _context.theme.targetTheme().navigationTheme();
    // The theme's signal can come repeatedly during one change. Comparing with the end point
    // starts the glide once and lets later signals merely repaint.
    if (target != _toMetrics) {
        _fromMetrics = _metrics;
        _toMetrics = target;
        _glide->jump(0);
        _glide->setTarget(1.0);
    }
    update();
}

bool HomeNavigation::isGliding() const { return _glide->isRunning(); }

HomeNavigationItem *HomeNavigation::item(HomeSection section) const
{
    for (HomeNavigationItem *candidate : _items)
        if (candidate->section() == section)
            return candidate;
    return nullptr;
}

// Emits no sectionSelected, so an owner can call it while answering that signal without causing a
// loop.
void HomeNavigation::setSection(HomeSection section)
{
    _section = section;
    for (HomeNavigationItem *candidate : _items)
        candidate->setSelected(candidate->section() == section);
    update();
}

QSize HomeNavigation::sizeHint() const { return QSize(qRound(_metrics.railWidth), 600); }

void HomeNavigation::resizeEvent(QResizeEvent *event)
{
    WindowDragArea::resizeEvent(event);
    place();
}

void HomeNavigation::place()
{
    const auto &nav = _metrics;
    // A changed width can bring a resizeEvent that runs place() again; that inner run sets the
    // same width and so goes no deeper.
    setFixedWidth(qRound(nav.railWidth));
    const int size = qRound(nav.itemSize);
    const int x = qRound((nav.railWidth - nav.itemSize) / 2);
    const int gap = qRound(nav.itemGap);
    // Bottom group, from the bottom edge up: profile, settings, rule, connections.
    int y = height() - qRound(nav.bottomPadding) - size;
    _profile->setGeometry(x, y, size, size);
    // Example with height 600, bottom padding 12, item size 48 and gap 8: the profile stands at
    // 540 and settings at 484, then 17 for gap and rule and 56 for the next item put connections
    // at 411.
    y -= gap + size;
    item(HomeSection::settings)->setGeometry(x, y, size, size);
    y -= gap + 9; // the rule with 4 above and below
    y -= gap + size;
    item(HomeSection::connections)->setGeometry(x, y, size, size);
    const int bottomTop = y;
    // Section group, centred between the logo block and the bottom group.
    const int top = qRound(nav.topPadding) + (nav.logoSize > 0 ? qRound(nav.logoSize + nav.logoGap + 20) : 0);
    // Five items, three plain gaps and one group gap before moderation: 5 * 48 + 3 * 8 + 24 = 288
    // for size 48, gap 8 and group gap 24.
    const int groupHeight = 5 * size + 3 * gap + qRound(nav.groupGap);
    int groupTop = top + std::max(0, (bottomTop - gap - top - groupHeight) / 2);
    const HomeSection order[] = {HomeSection::stream, HomeSection::widgets, HomeSection::lumora_links, HomeSection::music};
    for (HomeSection section : order) {
        item(section)->setGeometry(x, groupTop, size, size);
        groupTop += size + gap;
    }
    // The loop has already added a plain gap after its last item, so that is taken back and the
    // group gap put in its place.
    groupTop += qRound(nav.groupGap) - gap;
    item(HomeSection::moderation)->setGeometry(x, groupTop, size, size);
    update();
}

void HomeNavigation::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto &nav = _metrics;
    const auto workspace = LumoraWorkspacePalette::resolve(_context.theme.theme());
    painter.fillRect(rect(), workspace.navigationSurface);
    if (nav.showRailBorder)
        painter.fillRect(QRect(width() - 1, 0, 1, height()), workspace.divider);
    if (nav.logoSize > 0) {
        const qreal logo = nav.logoSize;
        LumoraBrandLogo::paint(painter, QRectF((width() - logo) / 2, nav.topPadding + 10, logo, logo));
    }
    // The rule between connections and settings.
    const HomeNavigationItem *connections = item(HomeSection::connections);
    // Has to follow the same steps as place(). QRect::bottom() is the last row inside, hence the +
    // 1, then come the gap and the 4 above the rule: in the example there, 458 + 1 + 8 + 4 = 471.
    const int ruleY = connections->geometry().bottom() + 1 + qRound(nav.itemGap) + 4;
    painter.fillRect(QRectF(nav.dividerInset, ruleY, width() - 2 * nav.dividerInset, 1),
                     scaleAlpha(workspace.divider, 0.45));
    // Selection markers: a glowing dot centred on the rail's right edge;
    // the rail clips it, so only its inner half shows.
    if (nav.indicatorWidth <= 0) {
        const QColor accent = _context.theme.accent();
        for (const HomeNavigationItem *candidate : _items) {
            const qreal t = candidate->markerValue();
            if (t <= 0.001)
                continue;
            const qreal scale = 0.72 + 0.28 * t;
            // The dot slides in from 9 inside the edge while it grows: at t = 0.5 it is centred
            // 4.5 from the edge with a radius of 5.5 * 0.86 = 4.73.
            const QPointF centre(width() - 9 * (1 - t), candidate->geometry().center().y() + 0.5);
            const qreal r = 5.5 * scale;
            // A halo of four discs, the largest first, whose faint layers add up towards the
            // middle. At t = 1 their alphas run from 0.056 to 0.224.
            for (int i = 4; i >= 1; --i) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(scaleAlpha(accent, 0.56 * std::clamp(t, 0.0, 1.0) / (i * 2.5)));
                painter.drawEllipse(centre, r + i * 3, r + i * 3);
            }
            // The marker overshoots 1 on its way in, so t is clamped for the alpha but left free
            // for position and size.
            painter.setBrush(scaleAlpha(accent, std::clamp(t, 0.0, 1.0)));
            painter.drawEllipse(centre, r, r);
        }
    }
}
