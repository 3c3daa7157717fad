/*
 * Draws a focusable header row and reports taps on it, without opening anything itself. Mouse,
 * keyboard and assistive technology lead to the same onTap callback, and the new state comes back
 * through setState, which updates the chip, the chevron's tween and the painted frame. _expanded
 * is the state shared by setState, the accessibility facts and paintEvent.
 */
#include "features/widgets/presentation/editors/alert_configured_header.h"
#include "ui/design_system/accessibility/lumora_accessible.h"

#include "ui/design_system/controls/lumora_chip.h"
#include "ui/design_system/controls/lumora_icon_button.h"
#include "ui/design_system/controls/lumora_svg_icon.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_tween.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

AlertConfiguredHeader::AlertConfiguredHeader(LumoraThemeScope &theme, Texts texts, std::function<void()> onTap,
                                             std::function<void()> onRemove, QWidget *parent)
    : QWidget(parent), _theme(theme), _texts(std::move(texts)), _onTap(std::move(onTap)),
      _label(new LumoraText(theme, _texts.label, [](const LumoraTextTheme &t) { return t.labelLarge; },
                            LumoraTextColor::primary)),
      _chip(new LumoraChip(theme, _texts.active, LumoraChipTone::success)),
      _chevron(new LumoraSvgIcon(QStringLiteral("assets/svg/chevron.svg"), 20, theme.palette().textMuted)),
      _remove(new LumoraIconButton(theme, QStringLiteral("assets/svg/trash.svg"), _texts.removeTooltip,
                                   LumoraButtonVariant::ghost, LumoraButtonSize::small)),
      _turn(new LumoraTween(*this, theme, std::chrono::milliseconds(180), QEasingCurve::OutCubic))
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(_texts.label);
    _label->setObjectName(QStringLiteral("alert-kind-label"));
    // Ignoring the label's own width lets a long name shrink with the row instead of forcing it
    // wider. The stretch of 1 below then gives it the space the other controls leave.
    _label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    _remove->setObjectName(QStringLiteral("remove-alert"));
    // Without its own cursor the button would inherit the pointing hand of the row.
    _remove->setCursor(Qt::ArrowCursor);
    // onRemove is called without a test for emptiness, so the caller has to pass a real callable.
    // onTap may be empty, as each of its uses checks it.
    connect(_remove, &LumoraIconButton::clicked, this, [onRemove = std::move(onRemove)] { onRemove(); });
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 6, 6);
    row->setSpacing(8);
    row->addWidget(_label, 1, Qt::AlignVCenter);
    row->addWidget(_chip, 0, Qt::AlignVCenter);
    row->addWidget(_chevron, 0, Qt::AlignVCenter);
    row->addWidget(_remove, 0, Qt::AlignVCenter);
    _turn->setOnStep([this] { _chevron->setRotation(180 * _turn->value()); });
    // A button named by the kind, expanded while the kind is open; the
    // remove button is read inside it.
    lumoraDescribe(this, [this] {
        // Built from the members on request, so the expanded fact follows _expanded without being
        // pushed.
        LumoraAccessibleFacts facts;
        facts.name = _texts.label;
        facts.hasPopup = true;
        facts.expanded = _expanded;
        facts.leaf = true;
        facts.keptChildren = {_remove};
        return facts;
    }, [this] {
        if (_onTap)
            _onTap();
    });
    connect(&theme, &LumoraThemeScope::changed, this, [this] { _chevron->setColor(_theme.palette().textMuted); });
}

void AlertConfiguredHeader::setState(bool enabled, bool expanded)
{
    // The chip is refreshed on every call, while the tween and the repaint wait for a real change
    // of the open state. Switching a rule off therefore leaves the chevron untouched.
    _chip->setLabel(enabled ? _texts.active : _texts.paused);
    _chip->setTone(enabled ? LumoraChipTone::success : LumoraChipTone::neutral);
    if (expanded != _expanded) {
        _expanded = expanded;
        _turn->setTarget(expanded);
        update();
    }
}

QString AlertConfiguredHeader::label() const { return _label->text(); }

qreal AlertConfiguredHeader::chevronRotation() const { return _chevron->rotation(); }

void AlertConfiguredHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The inset of half a pixel centers the 1 px border on whole pixels: in a row 200 wide the
    // path runs from 0.5 to 199.5, and the pen covers 0 to 200.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    if (_expanded) {
        QColor fill = _theme.palette().surfaceHover;
        // Halves whatever opacity the palette color already has, so a fill at 0.8 is drawn at 0.4.
        fill.setAlphaF(fill.alphaF() * 0.5f);
        painter.fillPath(path, fill);
    }
    // Focus wins over the open state, so the keyboard position stays visible on an open row too.
    const QColor border = hasFocus() ? _theme.accent()
                          : _expanded ? _theme.palette().borderStrong
                                      : _theme.palette().border;
    painter.setPen(QPen(border, 1));
    painter.drawPath(path);
}

void AlertConfiguredHeader::mouseReleaseEvent(QMouseEvent *event)
{
    // Without a callback, or when released outside the row, the event goes to QWidget, which
    // leaves it for the parent.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onTap) {
        event->accept();
        _onTap();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void AlertConfiguredHeader::keyPressEvent(QKeyEvent *event)
{
    // Return is the main key and Enter the one on the keypad; Qt reports them separately.
    if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && _onTap) {
        event->accept();
        _onTap();
        return;
    }
    QWidget::keyPressEvent(event);
}

void AlertConfiguredHeader::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // The border color depends on focus, so gaining or losing it calls for a repaint.
    update();
}

void AlertConfiguredHeader::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

#include "moc_alert_configured_header.cpp"
