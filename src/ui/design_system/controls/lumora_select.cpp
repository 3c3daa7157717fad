/*
 * Draws a closed select field and, when activated, opens a popup list below it. The field holds
 * the labels, chosen index and shown text; the open list reads them through a reference, while
 * keeping the width and theme it opened with. A click or accessible press on a row goes to pick(),
 * which runs choose(), emits chosen() and closes the popup. open() sets the popup and list
 * pointers together and the popup's closed signal clears them together. Three tweens for hover,
 * open and enabled supply the field's animated colours and the chevron's turn.
 */
#include "ui/design_system/controls/lumora_select.h"

#include "ui/design_system/controls/lumora_box_shadow.h"
#include "ui/design_system/controls/lumora_icon_painter.h"
#include "ui/design_system/controls/lumora_popup_overlay.h"
#include "ui/design_system/controls/lumora_scroll_area.h"
#include "ui/design_system/controls/lumora_tween.h"
#include "ui/design_system/theme/lumora_color_values.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

using namespace std::chrono_literals;

namespace {
constexpr int fieldHeight = 40;
constexpr int listGap = 4;         // between the field and the list
constexpr int listMaxHeight = 256;
constexpr int listPadding = 4;
constexpr int selectShadowMargin = 16; // room around the list for its shadow
constexpr int rowHorizontalPadding = 12;
constexpr int rowVerticalPadding = 8;
} // namespace

// The open list: its box with the shadow, and the rows in a scroll area. It
// keeps the width and theme it opened with; labels and the chosen row are
// read from the field each time it paints.
class LumoraSelectField::List final : public QWidget {
public:
    // The rows are pointer-only: no focus, no keys, no hover or keyboard look.
    // Assistive technology reads them as a list named after the field, one
    // item per choice, the chosen one selected; pressing an item chooses it.
    class Rows final : public QWidget, public LumoraAccessibleSubject {
    public:
        // Created without a parent, as the scroll area adopts it through setWidget().
        Rows(List &list) : QWidget(nullptr), _list(list)
        {
            setFocusPolicy(Qt::NoFocus);
            setCursor(Qt::PointingHandCursor);
        }
        int rowHeight() const { return _list.rowHeight(); }

        LumoraAccessibleFacts accessibleFacts() const override
        {
            LumoraAccessibleFacts facts;
            facts.role = QAccessible::List;
            const LumoraAccessibleFacts field = _list._field.accessibleFacts();
            facts.name = lumoraAccessibleName(_list._field, field);
            facts.itemRole = QAccessible::ListItem;
            const QStringList &labels = _list._field.labels();
            for (int i = 0; i < labels.size(); ++i) {
                LumoraAccessibleFacts::Item item;
                item.name = labels[i];
                item.checkable = false;
                item.selectable = true;
                item.selected = i == _list._field.selectedIndex();
                // In the rows' own coordinates, matching what paintEvent() draws: with rows 36
                // high, item 2 starts at 72.
                item.area = QRect(0, i * rowHeight(), width(), rowHeight());
                facts.items.append(item);
            }
            return facts;
        }
        void accessiblePress(int item) override
        {
            // Checked here because pick() takes the index as it is.
            if (item >= 0 && item < _list._field.labels().size())
                _list._field.pick(item);
        }

    protected:
        void paintEvent(QPaintEvent *) override
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            const LumoraTheme &theme = _list._theme;
            const QFont font = theme.font(theme.textTheme().bodySmall);
            painter.setFont(font);
            const QStringList &labels = _list._field.labels();
            const int selected = _list._field.selectedIndex();
            for (int i = 0; i < labels.size(); ++i) {
                const QRectF row(0, i * rowHeight(), width(), rowHeight());
                if (i == selected) {
                    painter.setPen(Qt::NoPen);
                    painter.setBrush(withAlpha(theme.accent(), 0.08));
                    painter.drawRoundedRect(row, 4, 4);
                }
                // The check mark takes its room from the label. In a row 232 wide, labels run from
                // 12 to 220; in the chosen row the mark covers 204 to 220 and the label must end
                // at 196.
                qreal textRight = row.right() - rowHorizontalPadding;
                if (i == selected) {
                    const QRectF check(textRight - 16, row.center().y() - 8, 16, 16);
                    paintLumoraIcon(painter, check, QStringLiteral("assets/svg/check.svg"), theme.accent());
                    textRight = check.left() - 8;
                }
                const QRectF text(row.left() + rowHorizontalPadding, row.top(), textRight - row.left() - rowHorizontalPadding,
                                  row.height());
                painter.setPen(theme.palette().textPrimary);
                painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                                 QFontMetricsF(font).elidedText(labels[i], Qt::ElideRight, text.width()));
            }
        }
        void mousePressEvent(QMouseEvent *event) override
        {
            // Only a left press arms a row. Any other button sets -1, which no release can match.
            _pressedRow = event->button() == Qt::LeftButton ? rowAt(event->position().toPoint()) : -1;
            event->accept();
        }
        void mouseReleaseEvent(QMouseEvent *event) override
        {
            const int row = rowAt(event->position().toPoint());
            event->accept();
            // A row is picked only if press and release fall on the same one, so sliding off it
            // cancels. pick() comes last because it closes the list these rows belong to.
            if (row >= 0 && row == std::exchange(_pressedRow, -1))
                _list._field.pick(row);
        }
        QSize sizeHint() const override
        {
            return QSize(width(), static_cast<int>(_list._field.labels().size()) * rowHeight());
        }

    private:
        int rowAt(QPoint at) const
        {
            const int row = at.y() / rowHeight();
            // The rectangle test is needed for points above the rows as well: integer division
            // turns a y of -5 into row 0.
            return rect().contains(at) && row < _list._field.labels().size() ? row : -1;
        }
        List &_list;
        int _pressedRow = -1;
    };

    // The rows must exist before the scroll area that takes them, and both before relayout(). The
    // scroll area is not resizable, because relayout() sets the rows' size itself.
    List(LumoraSelectField &field) : _field(field), _theme(field.themeScope().theme())
    {
        _rows = new Rows(*this);
        _scroll = newLumoraScrollArea(field.themeScope(), _rows, false, this);
        _width = field.width();
        relayout();
    }

    int rowHeight() const
    {
        // The line height is rounded up so that rows fall on whole pixels: 19.6 becomes 20, plus
        // 16 of padding gives 36. Painting, hit testing and layout all use this value.
        return static_cast<int>(std::ceil(_theme.textTheme().bodySmall.lineHeight())) + 2 * rowVerticalPadding;
    }

    // The visible box. The widget is larger by the shadow margin on every side, since a widget
    // cannot paint outside itself.
    QRect box() const
    {
        constexpr int m = selectShadowMargin;
        return rect().marginsRemoved(QMargins(m, m, m, m));
    }

    // The rows in list order from the top; a list that opens shows its
    // first rows (it does not scroll to the chosen one).
    void relayout()
    {
        // Three rows of 36 in a 240 px field need 108, so the box is 116 high and the widget 272
        // by 148. Ten rows need 360; the box stops at 256, leaving 248 inside, and the rows
        // scroll.
        const int rowsHeight = static_cast<int>(_field.labels().size()) * rowHeight();
        const int boxHeight = std::min(listMaxHeight, rowsHeight + 2 * listPadding);
        resize(_width + 2 * selectShadowMargin, boxHeight + 2 * selectShadowMargin);
        const QRect inner = box().marginsRemoved(QMargins(listPadding, listPadding, listPadding, listPadding));
        _scroll->setGeometry(inner);
        // The scroll bar takes its width away from the rows, so they are narrowed by it exactly
        // when it is shown. The same comparison sets the bar's policy below; the two must agree or
        // the rows would lie under the bar or leave a gap.
        const int rowsWidth = inner.width() - (rowsHeight > inner.height() ? _scroll->verticalScrollBar()->sizeHint().width() : 0);
        _rows->resize(rowsWidth, rowsHeight);
        _scroll->setVerticalScrollBarPolicy(rowsHeight > inner.height() ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    }

    Rows *rows() const { return _rows; }
    QScrollArea *scroll() const { return _scroll; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal radius = _theme.components().popoverRadius;
        const QRectF frame = QRectF(box()).adjusted(0.5, 0.5, -0.5, -0.5);
        // The shadow goes first, so that the box covers the part beneath it.
        paintLumoraBoxShadow(painter, frame, radius, QColor(0, 0, 0, qRound(0.16 * 255)), 16, -8, QPointF(0, 8));
        painter.setPen(QPen(_theme.palette().borderStrong, 1));
        painter.setBrush(_theme.palette().surfaceRaised);
        painter.drawRoundedRect(frame, radius, radius);
    }

private:
    friend class Rows;
    LumoraSelectField &_field;
    // A copy, so a theme change while the list is open does not alter its row height or colours.
    const LumoraTheme _theme;
    int _width = 0;
    QScrollArea *_scroll;
    Rows *_rows;
};

LumoraSelectField::LumoraSelectField(LumoraThemeScope &theme, QWidget *parent) : LumoraControl(theme, parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(fieldHeight);
    _hover = new LumoraTween(*this, theme, 180ms);
    _open = new LumoraTween(*this, theme, 180ms);
    // Starts at 1, so an enabled field has its full colours from the first paint instead of fading
    // in.
    _enabled = new LumoraTween(*this, theme, 180ms, QEasingCurve::Linear, 1);
}

LumoraSelectField::~LumoraSelectField()
{
    // The list refers back to this field, so an open popup is closed while the members its closed
    // handler uses still exist.
    if (_popup)
        _popup->close(std::nullopt);
}

// Replaces everything the field shows, without emitting chosen(). The index is not checked: one
// that fits no label, such as -1, leaves every row unmarked. Without a value label the placeholder
// is shown.
void LumoraSelectField::setEntries(QStringList labels, int selectedIndex, std::optional<QString> valueLabel)
{
    _labels = std::move(labels);
    _selected = selectedIndex;
    // The shown text depends on the value label and placeholder, not on the labels or index, so it
    // can still be read here, before the value label is replaced.
    const QString before = shownText();
    _valueLabel = std::move(valueLabel);
    if (const QString after = shownText(); after != before)
        announceLumoraValueChange(this, after);
    if (_list) {
        // The number of rows may have changed, so an open list is sized again. The rows are also
        // repainted explicitly, as their size may stay the same while their labels differ.
        _list->relayout();
        _list->update();
        _list->rows()->update();
    }
    update();
}

LumoraAccessibleFacts LumoraSelectField::accessibleFacts() const
{
    LumoraAccessibleFacts facts = LumoraControl::accessibleFacts();
    facts.role = QAccessible::ComboBox;
    facts.value = shownText();
    facts.hasPopup = true;
    facts.expanded = isOpen();
    return facts;
}

QString LumoraSelectField::placeholder() const
{
    // Looked up at each call, so the kit's own text is never stored in the field.
    return _placeholder.value_or(themeScope().kitTexts().selectAnOption());
}

void LumoraSelectField::setPlaceholder(const std::optional<QString> &placeholder)
{
    _placeholder = placeholder;
    update();
}

QString LumoraSelectField::shownText() const
{
    return _valueLabel.value_or(placeholder());
}

QWidget *LumoraSelectField::listWidget() const
{
    // Gives the rows, not the surrounding box with its shadow; null while no list is open.
    return _list ? static_cast<QWidget *>(_list->rows()) : nullptr;
}

void LumoraSelectField::open()
{
    // A second popup would replace the pointer to the first. A field without width has nothing to
    // pass on, as the list takes its width from it.
    if (_popup || !isEnabled() || !isVisible() || width() <= 0)
        return;
    auto *list = new List(*this);
    _list = list;
    // The list has no keyboard handling: it leaves the focus where it is.
    // Escape closes it, and only it (not the dialog it opened in).
    LumoraOverlay::Options options;
    options.takesFocus = false;
    // The offset makes up for the shadow margin: the widget starts at (-16, 28), so the box inside
    // it starts at (0, 44), flush with the field and 4 px below it.
    _popup = new LumoraPopupOverlay(this, QPoint(-selectShadowMargin, fieldHeight + listGap - selectShadowMargin), list,
                                    options);
    connect(_popup, &LumoraOverlay::closed, this, [this] {
        // The order matters: the notice needs the rows, so it comes before the pointers are
        // cleared. They are cleared before stateChanged(), which asks whether the list is open to
        // set the tween's target.
        if (_list)
            announceLumoraPopup(_list->rows(), false);
        _popup = nullptr;
        _list = nullptr;
        stateChanged();
        update();
        announceExpanded();
        // Assistive technology returns to the field the list opened from.
        announceLumoraFocus(this);
    });
    stateChanged();
    announceExpanded();
    announceLumoraPopup(list->rows(), true);
}

// The two flags say which states changed, not their new values, so the same call serves opening
// and closing.
void LumoraSelectField::announceExpanded()
{
    QAccessible::State changed;
    changed.expanded = true;
    changed.collapsed = true;
    announceLumoraStateChange(this, changed);
}

void LumoraSelectField::close()
{
    if (_popup)
        _popup->close(std::nullopt);
}

// Runs the virtual hook, then the signal, then closes, also when the chosen row is picked again.
// The selected index is not changed here; setEntries() does that. Slots run while the list is
// still open and must leave the field alive, because close() follows.
void LumoraSelectField::pick(int index)
{
    choose(index);
    emit chosen(index);
    close();
}

// Does nothing by default; an override is called before chosen() is emitted.
void LumoraSelectField::choose(int) {}

void LumoraSelectField::activate()
{
    if (isOpen())
        close();
    else
        open();
}

void LumoraSelectField::stateChanged()
{
    // The flags become targets of 0 or 1, and the colours below blend by the tweens' current
    // values.
    _hover->setTarget(isHovered());
    _open->setTarget(isOpen());
    _enabled->setTarget(isEnabled());
}

QColor LumoraSelectField::fieldFill() const
{
    const LumoraPalette &p = themeScope().palette();
    // The stronger of hover and open counts, so the fill stays fully pressed while the list is
    // open, even after the pointer has left. The result is then blended with the dimmed fill by
    // the enabled tween.
    const QColor enabled = lerpColor(p.surfaceHover, p.surfacePressed, std::max(_hover->value(), _open->value()));
    return lerpColor(withAlpha(p.surfaceHover, themeScope().components().disabledOpacity), enabled, _enabled->value());
}

QColor LumoraSelectField::fieldBorder() const
{
    const LumoraPalette &p = themeScope().palette();
    // Hover raises the border's opacity from 0.72 to 1; opening then blends that result into the
    // accent colour.
    const QColor rest = lerpColor(withAlpha(p.border, 0.72), withAlpha(p.border, 1.0), _hover->value());
    return lerpColor(rest, withAlpha(themeScope().accent(), themeScope().components().controlBorderOpacity),
                     _open->value());
}

QColor LumoraSelectField::textColor() const
{
    const LumoraPalette &p = themeScope().palette();
    return dimmedWhileDisabled(showsPlaceholder() ? p.textMuted : p.textPrimary);
}

QColor LumoraSelectField::chevronColor() const
{
    return dimmedWhileDisabled(themeScope().palette().textMuted);
}

QColor LumoraSelectField::dimmedWhileDisabled(const QColor &color) const
{
    const qreal disabled = themeScope().components().disabledOpacity;
    // Scales the colour's own alpha, so a translucent colour keeps its proportion. With a disabled
    // opacity of 0.5, halfway through the fade the factor is 0.75.
    return withAlpha(color, color.alphaF() * lerpReal(disabled, 1.0, _enabled->value()));
}

qreal LumoraSelectField::chevronTurn() const
{
    // In degrees: half a turn, so the chevron points the other way once the list is fully open.
    return _open->value() * 180;
}

QSize LumoraSelectField::sizeHint() const
{
    return QSize(240, fieldHeight);
}

void LumoraSelectField::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const LumoraThemeScope &scope = themeScope();
    const qreal radius = scope.components().controlRadius;
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(fieldBorder(), 1));
    painter.setBrush(fieldFill());
    painter.drawRoundedRect(frame, radius, radius);

    const QRectF chevron(width() - 12 - 20, (height() - 20) / 2.0, 20, 20);
    paintLumoraIcon(painter, chevron, QStringLiteral("assets/svg/chevron.svg"), chevronColor(), chevronTurn());
    const QFont font = scope.font(scope.textTheme().bodyMedium);
    // In a 240 px field the chevron covers 208 to 228 and the text runs from 12 to 200, which
    // leaves 8 px between them.
    const QRectF text(12, 0, chevron.left() - 8 - 12, height());
    painter.setFont(font);
    painter.setPen(textColor());
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QFontMetricsF(font).elidedText(shownText(), Qt::ElideRight, text.width()));
}

#include "moc_lumora_select.cpp"
