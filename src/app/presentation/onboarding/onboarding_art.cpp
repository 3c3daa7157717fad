#include "app/presentation/onboarding/onboarding_art.h"

#include "ui/design_system/theme/lumora_color_values.h"
#include "ui/assets/shell_assets.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "core/common/clock.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QSvgRenderer>

#include <cmath>
#include <numbers>

namespace {

constexpr qreal twoPi = 2 * std::numbers::pi;

QSvgRenderer &logoRenderer()
{
    registerShellAssets();
    static QSvgRenderer renderer(QStringLiteral(":/lumora/assets/images/lumora-logo.svg"));
    return renderer;
}

qreal fraction(qreal value) { return value - std::floor(value); }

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

} // namespace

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

void OnboardingAmbientPhase::refresh()
{
    const bool run = _theme.animationsEnabled() && _owner.isVisible();
    if (!run) {
        if (_timer || _value != 0) {
            _timer.reset();
            _value = 0;
            _owner.update();
        }
        return;
    }
    if (_timer)
        return;
    _startedAt = _theme.clock().monotonicNow() - std::chrono::duration_cast<std::chrono::microseconds>(
                                                     std::chrono::duration<double, std::milli>(_value * _period.count()));
    _timer = _theme.clock().periodic(_frameInterval, [this] { tick(); });
}

void OnboardingAmbientPhase::tick()
{
    const auto elapsed = _theme.clock().monotonicNow() - _startedAt;
    const qreal periodMicros = std::chrono::duration_cast<std::chrono::microseconds>(_period).count();
    _value = fraction(static_cast<qreal>(elapsed.count()) / periodMicros);
    _owner.update();
}

OnboardingBrandAura::OnboardingBrandAura(LumoraThemeScope &theme, qreal logoSize, QWidget *parent)
    : QWidget(parent), _theme(theme), _logoSize(logoSize),
      _phase(new OnboardingAmbientPhase(*this, theme, std::chrono::milliseconds(7000)))
{
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&theme, &LumoraThemeScope::changed, this, qOverload<>(&QWidget::update));
}

void OnboardingBrandAura::setLogoSize(qreal size)
{
    if (size == _logoSize)
        return;
    _logoSize = size;
    setFixedSize(sizeHint());
    update();
}

QSize OnboardingBrandAura::sizeHint() const
{
    const int side = qRound(_logoSize + 48);
    return QSize(side, side);
}

void OnboardingBrandAura::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = _theme.accent();
    const qreal a = _phase->value() * twoPi;
    const QRectF square(rect());
    const QPointF centre = square.center();
    const qreal r = 0.46 * std::min(square.width(), square.height());

    QRadialGradient disc(centre, r);
    disc.setColorAt(0, withAlpha(accent, 0.12 + 0.025 * std::sin(a)));
    disc.setColorAt(0.42, withAlpha(accent, 0.043));
    disc.setColorAt(1, withAlpha(accent, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(disc);
    painter.drawEllipse(centre, r, r);

    const auto arc = [&](qreal diameter, qreal stroke, qreal alpha, qreal start, qreal sweep) {
        QPen pen(withAlpha(accent, alpha), stroke);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        const QRectF box(centre.x() - diameter / 2, centre.y() - diameter / 2, diameter, diameter);
        // Qt counts angles anticlockwise in 1/16 degree; the art turns clockwise.
        painter.drawArc(box, qRound(-start * 180 / std::numbers::pi * 16), qRound(-sweep * 180 / std::numbers::pi * 16));
    };
    arc(1.8 * r, 1.45, 0.26, 0.2 * a - 0.7, 1.12);
    arc(1.98 * r, 1.0, 0.16, 2 - 0.14 * a, 0.62);

    const qreal lift = -2.7 * std::sin(a);
    LumoraBrandLogo::paint(painter, QRectF(centre.x() - _logoSize / 2, centre.y() - _logoSize / 2 + lift, _logoSize,
                                           _logoSize));
}

WelcomeBackdrop::WelcomeBackdrop(LumoraThemeScope &theme, QWidget *parent)
    : QWidget(parent), _theme(theme),
      _phase(new OnboardingAmbientPhase(*this, theme, std::chrono::milliseconds(24000), std::chrono::milliseconds(100)))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&theme, &LumoraThemeScope::changed, this, qOverload<>(&QWidget::update));
}

void WelcomeBackdrop::paintEvent(QPaintEvent *event)
{
    const FrameKey key{size(), devicePixelRatioF(), _phase->value(), _theme.palette().background, _theme.accent(),
                       _theme.theme().isDark()};
    if (!(key == _frameKey) || _frame.isNull()) {
        _frame = QPixmap((QSizeF(key.size) * key.pixelRatio).toSize());
        _frame.setDevicePixelRatio(key.pixelRatio);
        _frame.fill(key.base);
        QPainter frame(&_frame);
        paint(frame, key.size, key.phase, key.base, key.accent, key.dark);
        _frameKey = key;
        ++_renderedFrames;
    }
    QPainter painter(this);
    const QRect area = event->rect();
    painter.drawPixmap(QRectF(area), _frame, QRectF(QPointF(area.topLeft()) * key.pixelRatio, QSizeF(area.size()) * key.pixelRatio));
}

void WelcomeBackdrop::hideEvent(QHideEvent *event)
{
    // A window-sized pixmap is not kept for a page nobody sees.
    _frame = QPixmap();
    _frameKey = FrameKey();
    QWidget::hideEvent(event);
}

void WelcomeBackdrop::paint(QPainter &painter, const QSizeF &size, qreal ambient, const QColor &base,
                            const QColor &accent, bool dark)
{
    const qreal w = size.width(), h = size.height();
    if (w <= 0 || h <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor primary = accent;
    const QColor secondary = rotatedHue(accent, 55);
    const qreal k = dark ? 1.0 : 0.67;
    const qreal t = ambient * twoPi;
    const qreal m = std::max(w, h);

    painter.fillRect(QRectF(0, 0, w, h), base);
    glow(painter, QPointF((0.23 + 0.038 * std::sin(t)) * w, (0.23 + 0.045 * std::cos(t)) * h), 0.64 * m, primary,
         0.19 * k);
    glow(painter, QPointF((0.87 + 0.035 * std::sin(t + 1.8)) * w, (0.74 + 0.045 * std::cos(t + 0.8)) * h), 0.52 * m,
         secondary, 0.11 * k);
    glow(painter, QPointF(0.52 * w, (0.4 + 0.02 * std::sin(t + 2)) * h), 0.34 * m, primary, 0.053 * k);

    painter.setBrush(Qt::NoBrush);
    const qreal lineAlpha = dark ? 0.07 : 0.045;
    for (int i = 0; i < 6; ++i) {
        const qreal s = 0.012 * h * std::sin(0.65 * i + t);
        const qreal d = (0.32 + 0.078 * i) * h;
        QPainterPath path(QPointF(-0.1 * w, d + s));
        path.cubicTo(QPointF(0.23 * w, d - 0.12 * h + s), QPointF(0.63 * w, d + 0.13 * h - s),
                     QPointF(1.1 * w, d - 0.06 * h + s));
        const bool even = i % 2 == 0;
        painter.setPen(QPen(withAlpha(even ? primary : secondary, lineAlpha * (1 - 0.085 * i)), even ? 1.3 : 1.0));
        painter.drawPath(path);
    }

    painter.setPen(Qt::NoPen);
    const qreal dotAlpha = dark ? 0.2 : 0.11;
    for (int j = 0; j < 15; ++j) {
        const qreal x = fraction(0.61803398875 * j + 0.11) * w + 7 * std::sin(1.2 * j + t);
        const qreal y = fraction(0.41421356237 * j + 0.17) * h + 8 * std::cos(1.5 * j + 0.8 * t);
        const qreal radius = j % 4 == 0 ? 1.5 : 0.8;
        painter.setBrush(withAlpha(primary, dotAlpha * (0.65 + 0.35 * std::abs(std::sin(0.7 * j + t)))));
        painter.drawEllipse(QPointF(x, y), radius, radius);
    }
    painter.restore();
}
