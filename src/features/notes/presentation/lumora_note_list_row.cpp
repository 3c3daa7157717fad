/*
 * Draws one note as a clickable row and reports a left click, Return, Enter, Space or an
 * accessible press through the one signal tapped. The constructor builds title and preview once
 * from the note it is given, so a changed note needs a new row. Pointer events go through
 * setHovered, which either jumps to the end look or starts a frame timer; stepHover then moves
 * _hoverProgress, from which paintEvent mixes its colours.
 */
#include "features/notes/presentation/lumora_note_list_row.h"

#include "core/common/clock.h"
#include "core/common/frame_timer.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/theme/lumora_color_values.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <QtMath>

#include <algorithm>

LumoraNoteListRow::LumoraNoteListRow(LumoraThemeScope &theme, const LumoraNote &note,
                                     const QString &untitledLabel, const QString &emptyLabel,
                                     const QString &accessibleLabel, bool compact, QWidget *trailing,
                                     QWidget *parent)
    : QWidget(parent), _theme(theme), _noteId(note.id()), _compact(compact)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(accessibleLabel);
    setAttribute(Qt::WA_Hover);
    auto *row = new QHBoxLayout(this);
    const int padding = compact ? 10 : 14;
    row->setContentsMargins(padding, compact ? 8 : 12, padding, compact ? 8 : 12);
    row->setSpacing(10);
    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(compact ? 2 : 4);
    _title = new LumoraText(
        theme, note.displayTitle(untitledLabel),
        [](const LumoraTextTheme &t) { return t.bodyMedium.withWeight(600); },
        LumoraTextColor::primary);
    // White space is collapsed before the cut, so blank lines in the body do not use up the 160
    // characters.
    QString shown = preview(note.body());
    // Two lines of a list row hold far less than this; the cut keeps a long
    // note from laying out its whole body.
    constexpr qsizetype previewCharacters = 160;
    // Trimming again after the cut keeps a space from standing before the ellipsis; 161 characters
    // or more end up as at most 161.
    if (shown.size() > previewCharacters)
        shown = shown.left(previewCharacters).trimmed() + QChar(0x2026);
    _preview = new LumoraText(theme, shown.isEmpty() ? emptyLabel : shown,
                              [](const LumoraTextTheme &t) { return t.bodySmall; }, LumoraTextColor::muted);
    _preview->setWrap(true);
    // Room for two lines, rounded up, and one pixel to spare: a line height of 17.6 gives 35.2,
    // then 36, then 37.
    _preview->setMaximumHeight(qCeil(theme.textTheme().bodySmall.lineHeight() * 2) + 1);
    column->addWidget(_title);
    column->addWidget(_preview);
    row->addLayout(column, 1);
    // The layout makes the trailing control a child of the row, so it is destroyed with the row.
    if (trailing)
        row->addWidget(trailing, 0, Qt::AlignVCenter);
    _trailing = trailing;
    // The fill and border are read from the theme at each paint, so a repaint is enough to take on
    // a changed theme.
    connect(&theme, &LumoraThemeScope::changed, this, qOverload<>(&QWidget::update));
}

// Defined here because the header only declares ScheduledTimer, and unique_ptr needs the complete
// type to destroy it.
LumoraNoteListRow::~LumoraNoteListRow() = default;

LumoraAccessibleFacts LumoraNoteListRow::accessibleFacts() const
{
    LumoraAccessibleFacts facts;
    facts.role = QAccessible::Button;
    facts.leaf = true;
    if (_trailing)
        facts.keptChildren.append(_trailing);
    return facts;
}

void LumoraNoteListRow::accessiblePress(int item)
{
    if (item < 0 && isEnabled())
        Q_EMIT tapped();
}

QString LumoraNoteListRow::preview(const QString &body)
{
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
    return body.trimmed().replace(whiteSpace, QStringLiteral(" "));
}

void LumoraNoteListRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(drawnBorder(), 1));
    painter.setBrush(drawnFill());
    // The half-pixel inset keeps the one-pixel outline, which is centred on its path, wholly
    // inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    if (hasFocus()) {
        painter.setPen(QPen(_theme.accent(), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
    }
}

QColor LumoraNoteListRow::drawnFill() const
{
    const LumoraPalette &palette = _theme.palette();
    // At rest the fill is already surfaceHover; hovering moves it on to surfacePressed.
    return lerpColor(palette.surfaceHover, palette.surfacePressed, _hoverProgress);
}

QColor LumoraNoteListRow::drawnBorder() const
{
    const LumoraPalette &palette = _theme.palette();
    return lerpColor(palette.border, palette.borderStrong, _hoverProgress);
}

void LumoraNoteListRow::setHovered(bool hovered)
{
    if (hovered == _hovered)
        return;
    _hovered = hovered;
    const qreal target = hovered ? 1 : 0;
    // Without animation, or while hidden, the look jumps to its end. The timer is dropped so that
    // a fade under way cannot go on stepping.
    if (!_theme.animationsEnabled() || !isVisible()) {
        _hoverFade.reset();
        _hoverProgress = target;
        update();
        return;
    }
    // From wherever the look is now, over the whole duration.
    _hoverFrom = _hoverProgress;
    // A running timer is kept when the direction turns, because stepHover reads the start, origin
    // and target afresh. Leaving at 0.4 fades from 0.4 to 0 over a full 180 ms.
    _hoverStartedAt = std::chrono::duration_cast<std::chrono::microseconds>(_theme.clock().monotonicNow());
    if (!_hoverFade)
        _hoverFade = startFrameTimer(_theme.clock(), [this] { stepHover(); });
}

void LumoraNoteListRow::stepHover()
{
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::microseconds>(_theme.clock().monotonicNow()) - _hoverStartedAt;
    // 45 ms into the fade this is 0.25; a late frame, say at 200 ms, is held at 1 so that the look
    // never overshoots.
    const qreal progress =
        std::clamp(qreal(elapsed.count()) / qreal(std::chrono::microseconds(hoverFadeDuration).count()), 0.0, 1.0);
    _hoverProgress = lerpReal(_hoverFrom, _hovered ? 1 : 0, progress);
    update();
    // Clearing the pointer also lets setHovered start a new timer for the next fade.
    if (progress >= 1)
        _hoverFade.reset();
}

void LumoraNoteListRow::enterEvent(QEnterEvent *event)
{
    setHovered(true);
    QWidget::enterEvent(event);
}

void LumoraNoteListRow::leaveEvent(QEvent *event)
{
    setHovered(false);
    QWidget::leaveEvent(event);
}

void LumoraNoteListRow::mouseReleaseEvent(QMouseEvent *event)
{
    // A release after dragging off the row, or of another button, is no tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT tapped();
    QWidget::mouseReleaseEvent(event);
}

void LumoraNoteListRow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        Q_EMIT tapped();
        // Returning without the base class keeps the key from travelling on to the parent, which
        // could act on Enter itself.
        return;
    }
    QWidget::keyPressEvent(event);
}

#include "moc_lumora_note_list_row.cpp"
