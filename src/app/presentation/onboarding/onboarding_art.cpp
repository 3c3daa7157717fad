/*
 * Paints the onboarding art: the logo, its pulsing halo with two turning arcs, and a backdrop of
 * glows, lines and drifting dots. OnboardingAmbientPhase drives the motion, turning clock time
 * into a value that runs from 0 towards 1 while its owner is visible and animations are on, and
 * signalling each step. The widgets keep the costly parts as images, redraw them when a key of
 * their inputs changes, and drop them when hidden. The backdrop's slow layers advance in coarse
 * steps while its dots follow each tick, so most ticks need to repaint only small squares.
 */
#include "app/presentation/onboarding/onboarding_art.h"

#include "ui/design_system/controls/lumora_banded_fill.h"
#include "ui/design_system/theme/lumora_color_values.h"
#include "ui/assets/shell_assets.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "core/common/clock.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QRadialGradient>
#include <QSvgRenderer>

#include <array>
#include <cmath>
#include <numbers>

namespace {

constexpr qreal twoPi = 2 * std::numbers::pi;

QSvgRenderer &logoRenderer()
{
    // The assets have to be registered before the renderer is built, because the renderer loads
    // its file in the constructor. Being static, it parses the file once and serves all later
    // calls.
    registerShellAssets();
    static QSvgRenderer renderer(QStringLiteral(":/lumora/assets/images/lumora-logo.svg"));
    return renderer;
}

// Rounding down, not towards zero, keeps negative values in range too: -0.25 gives 0.75.
qreal fraction(qreal value) { return value - std::floor(value); }

// Falls off quickly near the centre and slowly towards the edge: an alpha of 0.19 is down to
// 0.0665 at 37% of the radius and reaches 0 at the rim, so the circle shows no border.
void glow(QPainter &painter, QPointF centre, qreal radius, const QColor &color, qreal alpha)
{
    QRadialGradient gradient(centre, radius);
    gradient.setColorAt(0, withAlpha(color, alpha));
    gradient.setColorAt(0.37, withAlpha(color, alpha * 0.35));
    gradient.setColorAt(1, withAlpha(color, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(centre, radius, radius);
}

// The backdrop's layers: what `WelcomeBackdrop::paint` draws in one go.
struct BackdropLayers {
    qreal w, h, t;
    QColor base, primary, secondary;
    bool dark;

    // ambient is a phase in cycles, and t is the same phase in radians. The glows and lines use t
    // with a factor of 1 inside sine and cosine, so they look the same at phase 0 and 1 and the
    // cycle closes without a jump.
    BackdropLayers(const QSizeF &size, qreal ambient, const QColor &baseColor, const QColor &accent, bool isDark)
        : w(size.width()), h(size.height()), t(ambient * twoPi), base(baseColor), primary(accent),
          secondary(rotatedHue(accent, 55)), dark(isDark)
    {
    }

    void glows(QPainter &painter) const
    {
        const qreal k = dark ? 1.0 : 0.67;
        const qreal m = std::max(w, h);
        // The opaque base comes first, as the glows are translucent and blend over it.
        painter.fillRect(QRectF(0, 0, w, h), base);
        glow(painter, QPointF((0.23 + 0.038 * std::sin(t)) * w, (0.23 + 0.045 * std::cos(t)) * h), 0.64 * m, primary,
             0.19 * k);
        glow(painter, QPointF((0.87 + 0.035 * std::sin(t + 1.8)) * w, (0.74 + 0.045 * std::cos(t + 0.8)) * h),
             0.52 * m, secondary, 0.11 * k);
        glow(painter, QPointF(0.52 * w, (0.4 + 0.02 * std::sin(t + 2)) * h), 0.34 * m, primary, 0.053 * k);
    }

    // The start, the two control points and the end of line `i`'s curve.
    std::array<QPointF, 4> line(int i) const
    {
        const qreal s = 0.012 * h * std::sin(0.65 * i + t);
        const qreal d = (0.32 + 0.078 * i) * h;
        return {QPointF(-0.1 * w, d + s), QPointF(0.23 * w, d - 0.12 * h + s), QPointF(0.63 * w, d + 0.13 * h - s),
                QPointF(1.1 * w, d - 0.06 * h + s)};
    }

    QPen linePen(int i) const
    {
        const qreal lineAlpha = dark ? 0.07 : 0.045;
        const bool even = i % 2 == 0;
        return QPen(withAlpha(even ? primary : secondary, lineAlpha * (1 - 0.085 * i)), even ? 1.3 : 1.0);
    }

    void lines(QPainter &painter) const
    {
        painter.setBrush(Qt::NoBrush);
        for (int i = 0; i < 6; ++i) {
            const auto [start, c1, c2, end] = line(i);
            QPainterPath path(start);
            path.cubicTo(c1, c2, end);
            painter.setPen(linePen(i));
            painter.drawPath(path);
        }
    }

    // The same lines, stroked onto `target` in columns of a few device
    // pixels: each column is drawn into a narrow image of its own, whose
    // edges cut the stroke before Qt counts its spans, and copied over (a
    // plain copy). Blending in two steps gives what one does. Each stroke of
    // each column has a fixed cost, so the columns are as wide as stays well
    // clear of the spans that wake the threads (a line across 48 device
    // pixels already does; at 32 half the strokes of 16 draw the same lines,
    // a level apart at most in a few edge pixels).
    void linesInColumns(QImage &target) const
    {
        constexpr int pieces = 160, column = 32;
        const qreal ratio = target.devicePixelRatio();
        std::array<QPolygonF, 6> curves;
        for (int i = 0; i < 6; ++i) {
            const auto [p0, p1, p2, p3] = line(i);
            curves[i].resize(pieces + 1);
            for (int p = 0; p <= pieces; ++p) {
                const qreal u = static_cast<qreal>(p) / pieces, v = 1 - u;
                // The Bezier curve of line(i), sampled at 161 evenly spaced parameters. Short
                // straight pieces let each column stroke just its own part of the curve.
                curves[i][p] = v * v * v * p0 + 3 * v * v * u * p1 + 3 * v * u * u * p2 + u * u * u * p3;
            }
        }
        // For each line, the point where the last column's search stopped. Columns run left to
        // right and x only grows, so the search resumes there and never goes back.
        std::array<int, 6> first{};
        QImage strip(column, target.height(), QImage::Format_ARGB32_Premultiplied);
        strip.setDevicePixelRatio(ratio);
        QPainter out(&target);
        for (int x = 0; x < target.width(); x += column) {
            const qreal left = x / ratio, right = (x + column) / ratio;
            // The strip is shared by all columns, so the strokes of the one before must be wiped.
            strip.fill(Qt::transparent);
            QPainter painter(&strip);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setBrush(Qt::NoBrush);
            // Moves the column's left edge to x = 0 of the strip. At ratio 2 the column at device
            // pixel 64 begins at logical 32.
            painter.translate(-left, 0);
            // Starts as an inverted range: points widen it, and if it stays inverted nothing is
            // copied.
            qreal top = h, bottom = 0;
            for (int i = 0; i < 6; ++i) {
                // The curve's x only grows: the points of a column are a range.
                const QPolygonF &curve = curves[i];
                const QPen pen = linePen(i);
                // Allows for the stroke's width and its anti-aliased edge, so a line that only
                // touches the column from next door is still drawn in it.
                const qreal reach = pen.widthF() + 1;
                int &from = first[i];
                while (from + 1 < curve.size() && curve[from + 1].x() < left - reach)
                    ++from;
                int to = from;
                while (to + 1 < curve.size() && curve[to].x() < right + reach)
                    ++to;
                // One piece more on each side: the joins and ends fall outside.
                const int start = std::max(0, from - 1), end = std::min<int>(curve.size() - 1, to + 1);
                for (int p = start; p <= end; ++p) {
                    top = std::min(top, curve[p].y() - reach);
                    bottom = std::max(bottom, curve[p].y() + reach);
                }
                painter.setPen(pen);
                painter.drawPolyline(curve.constData() + start, end - start + 1);
            }
            // Ended before the strip is read below, so the copy sees finished pixels.
            painter.end();
            if (bottom > top) {
                // Copies only the rows the lines touch. The cut with the picture's bounds matters
                // for the last column, which may reach beyond the right edge.
                const QRectF rows = QRectF(QRectF(left, top, right - left, bottom - top).toAlignedRect()) & QRectF(0, 0, w, h);
                out.drawImage(rows, strip, QRectF((rows.left() - left) * ratio, rows.top() * ratio,
                                                  rows.width() * ratio, rows.height() * ratio));
            }
        }
    }

    // Multiples of the two constants, reduced to their fractions, scatter the dots without random
    // numbers, so a dot can be found again from its index and phase alone. Dot 1 rests near 0.728
    // of the width and dot 2 at 1.346 - 1 = 0.346. Around that place a dot sways by up to 7 across
    // and 8 down.
    QPointF dotCentre(int j) const
    {
        return QPointF(fraction(0.61803398875 * j + 0.11) * w + 7 * std::sin(1.2 * j + t),
                       fraction(0.41421356237 * j + 0.17) * h + 8 * std::cos(1.5 * j + 0.8 * t));
    }
    static qreal dotRadius(int j) { return j % 4 == 0 ? 1.5 : 0.8; }
    static constexpr int dotCount = 15;

    // The square a dot's anti-aliased edge stays inside.
    QRect dotBounds(int j) const
    {
        const QPointF c = dotCentre(j);
        // This must cover all that dots() draws for the dot, because advance() repaints just these
        // squares; a larger radius or offset there has to be matched here. A dot of radius 1.5
        // reaches 3 to each side before rounding outwards.
        const qreal reach = dotRadius(j) + 1.5;
        return QRectF(c.x() - reach, c.y() - reach, 2 * reach, 2 * reach).toAlignedRect();
    }

    // A null area, the default, draws all the dots. Otherwise dots whose square misses the area
    // are skipped.
    void dots(QPainter &painter, const QRegion &area = QRegion()) const
    {
        painter.setPen(Qt::NoPen);
        const qreal dotAlpha = dark ? 0.2 : 0.11;
        for (int j = 0; j < dotCount; ++j) {
            if (!area.isNull() && !area.intersects(dotBounds(j)))
                continue;
            const qreal radius = dotRadius(j);
            painter.setBrush(withAlpha(primary, dotAlpha * (0.65 + 0.35 * std::abs(std::sin(0.7 * j + t)))));
            painter.drawEllipse(dotCentre(j), radius, radius);
        }
    }

    QRegion dotArea() const
    {
        QRegion area;
        for (int j = 0; j < dotCount; ++j)
            area += dotBounds(j);
        return area;
    }
};

// The soft glows lose nothing drawn this much smaller and scaled up.
constexpr int glowScale = 8;

} // namespace

// Saturation, lightness and alpha stay as they are. Hue wraps in both directions: 350 turned by 55
// gives 45, and 10 turned by -30 gives -20, which becomes 340.
QColor rotatedHue(const QColor &color, qreal degrees)
{
    float h = 0, s = 0, l = 0, a = 0;
    color.getHslF(&h, &s, &l, &a);
    if (h < 0)
        return color; // grey: no hue to turn
    qreal turned = std::fmod(h * 360.0 + degrees, 360.0);
    if (turned < 0)
        turned += 360.0;
    return QColor::fromHslF(static_cast<float>(turned / 360.0), s, l, a);
}

LumoraBrandLogo::LumoraBrandLogo(qreal size, QWidget *parent) : QWidget(parent), _size(size)
{
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

LumoraBrandLogo::~LumoraBrandLogo() = default;

QSize LumoraBrandLogo::sizeHint() const { return QSize(qRound(_size), qRound(_size)); }

// Also used by OnboardingBrandAura to fill its kept image, so it takes any painter and target and
// puts the painter's state back.
void LumoraBrandLogo::paint(QPainter &painter, const QRectF &target)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    logoRenderer().render(&painter, target);
    painter.restore();
}

void LumoraBrandLogo::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()));
}

OnboardingAmbientPhase::OnboardingAmbientPhase(QWidget &owner, LumoraThemeScope &theme,
                                               std::chrono::milliseconds period,
                                               std::chrono::milliseconds frameInterval)
    : QObject(&owner), _owner(owner), _theme(theme), _period(period), _frameInterval(frameInterval)
{
    // Watching the owner's show and hide events lets the timer follow its visibility without any
    // call from the owner.
    owner.installEventFilter(this);
    connect(&theme, &LumoraThemeScope::changed, this, [this] { refresh(); });
}

OnboardingAmbientPhase::~OnboardingAmbientPhase() = default;

bool OnboardingAmbientPhase::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &_owner && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        refresh();
    return QObject::eventFilter(watched, event);
}

// Brings the timer in line with visibility and the animation setting; it can be called at any
// time. Stopping returns the phase to 0 and signals once, so the owner redraws its resting state.
// The check on _timer and _value keeps further calls at rest from signalling again.
void OnboardingAmbientPhase::refresh()
{
    const bool run = _theme.animationsEnabled() && _owner.isVisible();
    if (!run) {
        if (_timer || _value != 0) {
            _timer.reset();
            _value = 0;
            emit advanced();
        }
        return;
    }
    // A theme change while running must leave the start time alone, or the motion would jump.
    if (_timer)
        return;
    // Dates the start back by the part of the cycle already covered: with _value at 0.25 and a
    // period of 8000 ms it lies 2000 ms in the past. Stopping sets _value to 0, so a restart
    // begins a new cycle.
    _startedAt = _theme.clock().monotonicNow() - std::chrono::duration_cast<std::chrono::microseconds>(
                                                     std::chrono::duration<double, std::milli>(_value * _period.count()));
    _timer = _theme.clock().periodic(_frameInterval, [this] { tick(); });
}

// The phase comes from elapsed time and not from a count of ticks, so late or missed ticks make
// the motion coarser but not slower. With a period of 10 s, 12.5 s give 1.25 and so a phase of
// 0.25. count() drops the unit, so both values must be in microseconds.
void OnboardingAmbientPhase::tick()
{
    const auto elapsed = _theme.clock().monotonicNow() - _startedAt;
    const qreal periodMicros = std::chrono::duration_cast<std::chrono::microseconds>(_period).count();
    _value = fraction(static_cast<qreal>(elapsed.count()) / periodMicros);
    emit advanced();
}

OnboardingBrandAura::OnboardingBrandAura(LumoraThemeScope &theme, qreal logoSize, QWidget *parent)
    : QWidget(parent), _theme(theme), _logoSize(logoSize),
      _phase(new OnboardingAmbientPhase(*this, theme, period, frameInterval))
{
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(_phase, &OnboardingAmbientPhase::advanced, this, qOverload<>(&QWidget::update));
    connect(&theme, &LumoraThemeScope::changed, this, qOverload<>(&QWidget::update));
}

// The phase goes first: destroying a shown widget hides it, and the phase
// answers a hide by telling its owner, by then half destroyed, to repaint.
OnboardingBrandAura::~OnboardingBrandAura()
{
    delete _phase;
}

void OnboardingBrandAura::setLogoSize(qreal size)
{
    if (size == _logoSize)
        return;
    _logoSize = size;
    // logo() compares only the pixel ratio, so a change of size has to drop the image here. The
    // disc needs no such step, as the widget's size is in its key.
    _logo = QImage();
    setFixedSize(sizeHint());
    update();
}

QSize OnboardingBrandAura::sizeHint() const
{
    // Leaves 24 on each side of the logo for the halo, the arcs and the logo's rise and fall.
    const int side = qRound(_logoSize + 48);
    return QSize(side, side);
}

const QImage &OnboardingBrandAura::logo(qreal pixelRatio)
{
    if (_logo.isNull() || _logo.devicePixelRatio() != pixelRatio) {
        // Rounded up so that the image is never smaller than the logo on screen.
        const int side = static_cast<int>(std::ceil(_logoSize * pixelRatio));
        _logo = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
        _logo.fill(Qt::transparent);
        QPainter painter(&_logo);
        LumoraBrandLogo::paint(painter, QRectF(0, 0, side, side));
        painter.end();
        // Set only after painting: the target above is given in device pixels, and a ratio set
        // earlier would scale it a second time.
        _logo.setDevicePixelRatio(pixelRatio);
        ++_renderedLogos;
    }
    return _logo;
}

const QImage &OnboardingBrandAura::disc(const DiscKey &key)
{
    if (!(key == _discKey) || _disc.isNull()) {
        _disc = QImage((QSizeF(key.size) * key.pixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
        _disc.setDevicePixelRatio(key.pixelRatio);
        // The circle does not reach the corners, and new image memory holds no defined pixels.
        _disc.fill(Qt::transparent);
        QPainter painter(&_disc);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF square(QPointF(0, 0), QSizeF(key.size));
        const QPointF centre = square.center();
        const qreal r = 0.46 * std::min(square.width(), square.height());
        QRadialGradient gradient(centre, r);
        QColor inner = key.accent;
        inner.setAlpha(key.centreAlpha);
        gradient.setColorAt(0, inner);
        gradient.setColorAt(0.42, withAlpha(key.accent, 0.043));
        gradient.setColorAt(1, withAlpha(key.accent, 0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        paintLumoraInBands(painter, QRect(QPoint(0, 0), key.size), 8, [&](QPainter &band) {
            band.setPen(Qt::NoPen);
            band.setBrush(gradient);
            band.drawEllipse(centre, r, r);
        });
        _discKey = key;
    }
    return _disc;
}

void OnboardingBrandAura::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor accent = _theme.accent();
    const qreal pixelRatio = lumoraPaintedPixelRatio(painter);
    const qreal a = _phase->value() * twoPi;
    const QRectF square(rect());
    const QPointF centre = square.center();
    const qreal r = 0.46 * std::min(square.width(), square.height());

    // The halo's pulse in steps of the colour's own resolution: its disc is
    // drawn again only when a step shows.
    const int centreAlpha = qRound(255 * accent.alphaF() * (0.12 + 0.025 * std::sin(a)));
    const QImage &halo = disc(DiscKey{size(), pixelRatio, accent, centreAlpha});
    const QImage &mark = logo(pixelRatio);
    // Each arc's outline is stroked once a frame and filled in every band
    // (stroking it again in each band costs more than the band's pixels).
    struct Arc {
        QPainterPath outline;
        QColor color;
    };
    // Angles come in radians, with start and sweep clockwise. A sweep of 1.12 is about 64 degrees.
    const auto arc = [&](qreal diameter, qreal stroke, qreal alpha, qreal start, qreal sweep) {
        const QRectF box(centre.x() - diameter / 2, centre.y() - diameter / 2, diameter, diameter);
        QPainterPath line;
        // Qt counts angles anticlockwise in degrees; the art turns clockwise.
        line.arcMoveTo(box, -start * 180 / std::numbers::pi);
        line.arcTo(box, -start * 180 / std::numbers::pi, -sweep * 180 / std::numbers::pi);
        QPainterPathStroker stroker;
        stroker.setWidth(stroke);
        stroker.setCapStyle(Qt::RoundCap);
        return Arc{stroker.createStroke(line), withAlpha(accent, alpha)};
    };
    // The start of the first arc grows with a and that of the second shrinks, so they turn in
    // opposite directions. Their radii of 0.9 r and 0.99 r keep both within the halo's rim.
    const Arc arcs[] = {arc(1.8 * r, 1.45, 0.26, 0.2 * a - 0.7, 1.12), arc(1.98 * r, 1.0, 0.16, 2 - 0.14 * a, 0.62)};
    // Negative y is up, so the logo stands 2.7 higher at a quarter of the cycle, the moment the
    // halo is brightest.
    const qreal lift = -2.7 * std::sin(a);
    const QRectF logoBox(centre.x() - _logoSize / 2, centre.y() - _logoSize / 2 + lift, _logoSize, _logoSize);
    // A band leaves out the arcs and the logo that lie wholly outside its
    // rows: they would add nothing there, and each fill still walks its
    // whole outline.
    const QRectF arcBounds[] = {arcs[0].outline.boundingRect(), arcs[1].outline.boundingRect()};
    paintLumoraInBands(painter, rect(), 8, [&](QPainter &band, const QRect &rows) {
        const QRectF area(rows);
        band.setRenderHint(QPainter::Antialiasing);
        band.setRenderHint(QPainter::SmoothPixmapTransform);
        // The order gives the depth: halo, then arcs, then the logo over both.
        band.drawImage(QPointF(0, 0), halo);
        for (std::size_t i = 0; i < std::size(arcs); ++i)
            if (arcBounds[i].intersects(area))
                band.fillPath(arcs[i].outline, arcs[i].color);
        if (logoBox.intersects(area))
            band.drawImage(logoBox, mark);
    });
}

void OnboardingBrandAura::hideEvent(QHideEvent *event)
{
    _logo = QImage();
    _disc = QImage();
    _discKey = DiscKey();
    QWidget::hideEvent(event);
}

WelcomeBackdrop::WelcomeBackdrop(LumoraThemeScope &theme, QWidget *parent)
    : QWidget(parent), _theme(theme), _phase(new OnboardingAmbientPhase(*this, theme, period, frameInterval))
{
    // Qt does not clear the background for such a widget, so paintEvent() has to cover the whole
    // exposed region; the scene image has no alpha and does.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(_phase, &OnboardingAmbientPhase::advanced, this, &WelcomeBackdrop::advance);
    connect(&theme, &LumoraThemeScope::changed, this, qOverload<>(&QWidget::update));
}

// As for the logo's halo: the phase goes before the widget hides.
WelcomeBackdrop::~WelcomeBackdrop()
{
    delete _phase;
}

// Holds all that the glows and lines are drawn from. The phase enters as a whole step, so ticks
// within one step share a scene. The remainder keeps the step below sceneStepsPerCycle even if the
// product rounds up to it.
WelcomeBackdrop::SceneKey WelcomeBackdrop::sceneKey(qreal pixelRatio) const
{
    const int step = static_cast<int>(std::floor(_phase->value() * sceneStepsPerCycle)) % sceneStepsPerCycle;
    return SceneKey{size(), pixelRatio, step, _theme.palette().background, _theme.accent(),
                    _theme.theme().isDark()};
}

// Runs on each tick and picks the smallest repaint. No painter exists here, so the pixel ratio of
// the last scene is used to ask whether the next paint would need a new one. A negative
// _paintedDots means that no dots are on screen yet.
void WelcomeBackdrop::advance()
{
    if (_scene.isNull() || !(sceneKey(_sceneKey.pixelRatio) == _sceneKey) || _paintedDots < 0) {
        update();
        return;
    }
    // Only the dots moved: their squares before and after.
    const BackdropLayers before(size(), _paintedDots, _sceneKey.base, _sceneKey.accent, _sceneKey.dark);
    const BackdropLayers after(size(), _phase->value(), _sceneKey.base, _sceneKey.accent, _sceneKey.dark);
    update(before.dotArea() + after.dotArea());
}

void WelcomeBackdrop::renderScene(const SceneKey &key)
{
    const QSizeF logical(key.size);
    // Drawn at the phase of the step's start, not at the current one, so that equal keys give
    // equal pictures.
    const BackdropLayers layers(logical, static_cast<qreal>(key.step) / sceneStepsPerCycle, key.base, key.accent,
                                key.dark);
    const QSize device = (logical * key.pixelRatio).toSize();

    // Adding glowScale - 1 before dividing keeps the small image from becoming empty: a single
    // device pixel gives (1 + 7) / 8 = 1.
    QImage glows((device + QSize(glowScale - 1, glowScale - 1)) / glowScale, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&glows);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        paintLumoraInBands(painter, glows.rect(), 8, [&](QPainter &band) {
            // Fits the logical size to the small image, so glows() can go on working in widget
            // coordinates.
            band.scale(glows.width() / logical.width(), glows.height() / logical.height());
            layers.glows(band);
        });
    }

    // The kept picture is painted over where its size stays: a new
    // window-sized image costs more in fresh memory pages than in pixels.
    if (_scene.size() != device)
        _scene = QImage(device, QImage::Format_RGB32);
    _scene.setDevicePixelRatio(key.pixelRatio);
    QPainter painter(&_scene);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    paintLumoraInBands(painter, QRect(QPoint(0, 0), key.size), 64, [&](QPainter &band) {
        band.setRenderHint(QPainter::SmoothPixmapTransform);
        band.drawImage(QRectF(QPointF(0, 0), logical), glows);
    });
    // linesInColumns() opens its own painter on the scene, and an image can have only one active
    // painter at a time.
    painter.end();
    layers.linesInColumns(_scene);
    _sceneKey = key;
    ++_renderedScenes;
}

void WelcomeBackdrop::paintEvent(QPaintEvent *event)
{
    if (size().isEmpty())
        return;
    QPainter painter(this);
    const SceneKey key = sceneKey(lumoraPaintedPixelRatio(painter));
    if (!(key == _sceneKey) || _scene.isNull())
        renderScene(key);
    // The picture is opaque (no alpha channel): Qt copies it line by line.
    for (const QRect &area : lumoraRowBands(event->region(), key.pixelRatio))
        painter.drawImage(QRectF(area), _scene, QRectF(QPointF(area.topLeft()) * key.pixelRatio, QSizeF(area.size()) * key.pixelRatio));
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal dots = _phase->value();
    // Dots go on top of the copied scene at the current phase and are never drawn into it, so
    // copying the scene back is enough to wipe them.
    BackdropLayers(QSizeF(key.size), dots, key.base, key.accent, key.dark).dots(painter, event->region());
    _paintedDots = dots;
}

void WelcomeBackdrop::hideEvent(QHideEvent *event)
{
    // A window-sized picture is not kept for a page nobody sees.
    _scene = QImage();
    _sceneKey = SceneKey();
    _paintedDots = -1;
    QWidget::hideEvent(event);
}

// Draws all the layers directly for a given size and phase, without a widget or kept images. The
// lines are stroked as whole curves here, not in columns. An empty size draws nothing, and the
// painter's state is put back.
void WelcomeBackdrop::paint(QPainter &painter, const QSizeF &size, qreal ambient, const QColor &base,
                            const QColor &accent, bool dark)
{
    if (size.width() <= 0 || size.height() <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const BackdropLayers layers(size, ambient, base, accent, dark);
    layers.glows(painter);
    layers.lines(painter);
    layers.dots(painter);
    painter.restore();
}
