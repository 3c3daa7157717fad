/*
 * Wraps one of two Qt editors, chosen once from the line limit, and paints the frame around it.
 * User edits pass through applyFilter(), which filters and limits the text, writes it back if it
 * differs and then emits edited(); setText() skips that path. Whatever alters the look or the
 * content ends in relayout(), which places the children by boxHeight(), while updateState() feeds
 * hover, focus and enabled state to the tweens that frameBorder() and frameFill() mix into
 * colours. build() has to run before anything else that touches the editor.
 */
#include "ui/design_system/controls/lumora_input.h"

#include "ui/design_system/accessibility/lumora_accessible.h"
#include "ui/design_system/controls/lumora_field_icon_slot.h"
#include "ui/design_system/controls/lumora_scroll_bar_style.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_tween.h"
#include "ui/design_system/theme/lumora_color_values.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <utility>

using namespace std::chrono_literals;

namespace {

constexpr int singleLineHeight = 40;
constexpr int multiLineVerticalPadding = 8;
constexpr int errorGap = 4;
constexpr int prefixGap = 8;

// Obscured characters show as "•" whatever the platform's habit.
class BulletStyle final : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        // Only this hint is answered here; everything else goes to the proxied style, so the
        // editor otherwise looks as it would without this class.
        if (hint == SH_LineEdit_PasswordCharacter)
            return 0x2022;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

LumoraInput::LumoraInput(LumoraThemeScope &theme, int maxLines, QWidget *parent)
    : QWidget(parent), _theme(theme), _maxLines(maxLines)
{
    // Makes Qt send the HoverEnter and HoverLeave events that event() turns into the hovered
    // state.
    setAttribute(Qt::WA_Hover);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The height depends on the width, through wrapped text and a wrapped error line. Layouts call
    // heightForWidth() only when the policy carries this flag.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    _hover = new LumoraTween(*this, _theme, 180ms);
    _focus = new LumoraTween(*this, _theme, 180ms);
    _enabled = new LumoraTween(*this, _theme, 180ms, QEasingCurve::Linear, 1);
    _errorTween = new LumoraTween(*this, _theme, 180ms);
    // The editor and the error label must exist before restyle() runs, as it sets the editor's
    // palette and font without a null check.
    build();
    connect(&_theme, &LumoraThemeScope::changed, this, &LumoraInput::restyle);
    restyle();
}

LumoraInput::~LumoraInput() = default;

void LumoraInput::build()
{
    if (!isMultiLine()) {
        _line = new QLineEdit(this);
        _line->setFrame(false);
        _line->setAttribute(Qt::WA_MacShowFocusRect, false);
        auto *bullets = new BulletStyle;
        // QWidget::setStyle() does not take ownership, so the line is made the parent and deletes
        // the style with itself.
        bullets->setParent(_line);
        _line->setStyle(bullets);
        _line->installEventFilter(this);
        // textEdited comes before textChanged, so applyFilter() still finds the text from before
        // the edit in _lastText. The textChanged handler below reads the line itself and not the
        // signal's argument, because the filter may have replaced the text in between.
        connect(_line, &QLineEdit::textEdited, this, [this] { applyFilter(); });
        // Any change, the program's own too: the next edit starts from it.
        connect(_line, &QLineEdit::textChanged, this, [this] { _lastText = _line->text(); });
        connect(_line, &QLineEdit::returnPressed, this, [this] { emit submitted(_line->text()); });
    } else {
        _multi = new QPlainTextEdit(this);
        _multi->setFrameShape(QFrame::NoFrame);
        // A form field: Tab moves on to the next control, as in a line.
        _multi->setTabChangesFocus(true);
        _multi->setBackgroundVisible(false);
        // boxHeight() adds its own vertical padding and textLineCount() its own horizontal
        // padding. A document margin would take room that neither of them counts.
        _multi->document()->setDocumentMargin(0);
        _multi->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // A scroll bar only once the text has more lines than the box shows.
        _multi->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        useLumoraScrollBars(*_multi, _theme);
        _multi->viewport()->setAutoFillBackground(false);
        _multi->installEventFilter(this);
        _multi->viewport()->installEventFilter(this);
        // Unlike textEdited, this signal also fires for texts set by code. _settingText keeps
        // those away from applyFilter(), which would otherwise call itself again through its own
        // setPlainText().
        connect(_multi, &QPlainTextEdit::textChanged, this, [this] {
            if (!_settingText)
                applyFilter();
            _lastText = _multi->toPlainText();
            // updateGeometry() only tells the parent layout that the wanted height may have
            // changed. relayout() is still needed, since no resize event comes when the size stays
            // the same, for example once the line limit is reached.
            updateGeometry();
            relayout();
        });
    }
    // Focusing the input (its owner's setFocus) puts the caret in its editor.
    setFocusProxy(editor());
    _error = new LumoraText(
        _theme, QString(), [](const LumoraTextTheme &t) { return t.bodySmall; }, LumoraTextColor::danger, this);
    _error->setWrap(true);
    _error->hide();
}

QWidget *LumoraInput::editor() const
{
    // After build() exactly one of the two pointers is set, and every branch on _line or _multi
    // relies on that.
    return _line ? static_cast<QWidget *>(_line) : static_cast<QWidget *>(_multi);
}

QString LumoraInput::text() const
{
    return _line ? _line->text() : _multi->toPlainText();
}

void LumoraInput::setText(const QString &text)
{
    // An owner that writes the text from edited() straight back must not move the caret, which
    // would jump to the end on each keystroke without this check.
    if (text == this->text())
        return;
    // Needed for the multi-line editor; QLineEdit::setText() does not emit textEdited. The filter
    // is not applied to a text set here.
    _settingText = true;
    if (_line) {
        _line->setText(text);
        _line->setCursorPosition(static_cast<int>(text.size()));
    } else {
        _multi->setPlainText(text);
        _multi->moveCursor(QTextCursor::End);
    }
    _settingText = false;
}

// Runs after the editor has already taken the edit, so it works by correcting the result. Example
// with a limit of 5: "x" typed after "ab" in "abcde" gives the head "abx" and the tail "cde", six
// characters. The old text less the tail leaves 2 unchanged characters, so before is 2 and room is
// 5 - 2 - 3 = 0. The head is cut to "ab", the text is "abcde" again and the caret returns to 2.
void LumoraInput::applyFilter()
{
    const QString current = text();
    const qsizetype caret = _line ? _line->cursorPosition() : _multi->textCursor().position();
    const auto filtered = [this](const QString &part) { return _filter ? _filter(part) : part; };
    // An edit inserts a run that ends at the caret; the text after the caret
    // was there before it.
    QString head = filtered(current.left(caret));
    // Filtering the two sides apart is what keeps the caret in place: its new position is simply
    // the length of the filtered head, however many characters were dropped on either side.
    const QString tail = filtered(current.mid(caret));
    if (_maxLength && head.size() + tail.size() > *_maxLength) {
        // Past the limit the edit keeps only as much of what it inserted as
        // fits, as a line's own limit does: a full entry refuses a typed
        // character wherever the caret is, and a paste keeps its first
        // characters. The limit applies to what the filter keeps, so a
        // pasted "#A78BFAFF" keeps its eight digits.
        qsizetype before = 0;
        const qsizetype unchanged = std::max<qsizetype>(0, _lastText.size() - tail.size());
        // The common start of the old and new heads is what the edit left alone. The bound from
        // _lastText stops the comparison before the old text's tail, so a typed character equal to
        // its right neighbour is not taken for old text.
        while (before < unchanged && before < head.size() && _lastText.at(before) == head.at(before))
            ++before;
        const qsizetype room = std::max<qsizetype>(0, *_maxLength - before - tail.size());
        head.truncate(before + std::min(room, head.size() - before));
    }
    QString kept = head + tail;
    // A text given longer by the program is cut at the end.
    if (_maxLength && kept.size() > *_maxLength)
        kept.truncate(*_maxLength);
    if (kept != current) {
        // The head alone can be longer than the kept text when the limit cut into it, so the caret
        // is held within what remains.
        const int keptCaret = static_cast<int>(std::min(head.size(), kept.size()));
        _settingText = true;
        if (_line) {
            _line->setText(kept);
            _line->setCursorPosition(keptCaret);
        } else {
            _multi->setPlainText(kept);
            QTextCursor cursor = _multi->textCursor();
            cursor.setPosition(keptCaret);
            _multi->setTextCursor(cursor);
        }
        _settingText = false;
    }
    _lastText = kept;
    // Emitted even when the filter or the limit undid the edit, so a listener can receive the same
    // text twice in a row.
    emit edited(kept);
}

void LumoraInput::setPlaceholder(const QString &placeholder)
{
    _placeholder = placeholder;
    if (_line)
        _line->setPlaceholderText(placeholder);
    else
        _multi->setPlaceholderText(placeholder);
    nameEditor();
}

void LumoraInput::setLabelledBy(QWidget *label)
{
    // Ends the watch on the previous caption, so that its later changes no longer lead here. The
    // label itself is held in a QPointer and reads as null once it is deleted.
    disconnect(_labelWatch);
    _labelledBy = label;
    // A caption written after the field was built (or again in another
    // language) renames the editor: its name is set on it, not read.
    if (auto *caption = qobject_cast<LumoraText *>(label))
        _labelWatch = connect(caption, &LumoraText::textChanged, this, [this] { nameEditor(); });
    nameEditor();
}

void LumoraInput::nameEditor()
{
    // A name the owner gave the editor itself stays.
    const QString current = editor()->accessibleName();
    // _editorName is the last name set from here. A current name that is neither empty nor equal
    // to it must have come from elsewhere and is left alone.
    if (!current.isEmpty() && current != _editorName)
        return;
    LumoraAccessibleFacts facts;
    facts.labelledBy = _labelledBy;
    QString name = lumoraAccessibleName(*this, facts);
    if (name.isEmpty())
        name = _placeholder;
    _editorName = name;
    if (current != name)
        editor()->setAccessibleName(name);
}

void LumoraInput::setObscureText(bool obscure)
{
    if (_line)
        _line->setEchoMode(obscure ? QLineEdit::Password : QLineEdit::Normal);
}

void LumoraInput::setLeadingIcon(const QString &asset)
{
    _leadingIcon = asset;
    // A multi-line input stores the asset but gets no slot; the same holds for the prefix and the
    // trailing icon.
    if (isMultiLine())
        return;
    if (asset.isEmpty()) {
        delete _leadingSlot;
        _leadingSlot = nullptr;
    } else if (_leadingSlot) {
        _leadingSlot->setIcon(asset);
    } else {
        _leadingSlot = new LumoraFieldIconSlot(asset, [this] { return _theme.palette().textMuted; }, this);
        _leadingSlot->show();
    }
    relayout();
}

void LumoraInput::setPrefixText(const QString &prefix)
{
    _prefixText = prefix;
    if (isMultiLine())
        return;
    if (prefix.isEmpty()) {
        delete _prefix;
        _prefix = nullptr;
    } else if (_prefix) {
        _prefix->setText(prefix);
    } else {
        // The lambdas look up _prefixStyle and _prefixColor when they are called, so the style may
        // be set before the prefix exists.
        _prefix = new LumoraText(
            _theme, prefix,
            [this](const LumoraTextTheme &t) { return _prefixStyle ? _prefixStyle(t) : t.bodyMedium.withWeight(600); },
            [this](const LumoraTheme &t) { return _prefixColor ? _prefixColor() : t.palette().textMuted; }, this);
        _prefix->show();
    }
    relayout();
}

void LumoraInput::setPrefixStyle(StyleOf style, std::function<QColor()> color)
{
    _prefixStyle = std::move(style);
    _prefixColor = std::move(color);
    if (_prefix) {
        _prefix->setStyle(
            [this](const LumoraTextTheme &t) { return _prefixStyle ? _prefixStyle(t) : t.bodyMedium.withWeight(600); });
    }
    relayout();
}

void LumoraInput::setTrailingIcon(const QString &asset)
{
    _trailingIcon = asset;
    if (isMultiLine())
        return;
    if (asset.isEmpty()) {
        // A tap on it may be what led here (a search field's clear button).
        if (LumoraFieldIconSlot *slot = std::exchange(_trailingSlot, nullptr)) {
            // deleteLater() waits for the event loop, so the slot is hidden at once. The member is
            // already null by then, which makes relayout() give its room back to the line.
            slot->hide();
            slot->deleteLater();
        }
    } else if (_trailingSlot) {
        _trailingSlot->setIcon(asset);
    } else {
        _trailingSlot = new LumoraFieldIconSlot(asset, [this] { return _theme.palette().textMuted; }, this);
        connect(_trailingSlot, &LumoraFieldIconSlot::tapped, this, &LumoraInput::trailingIconTapped);
        _trailingSlot->setTappable(_trailingTappable);
        _trailingSlot->setAccessibleName(_trailingName);
        _trailingSlot->show();
    }
    relayout();
}

void LumoraInput::setTrailingIconTappable(bool tappable, const QString &name)
{
    // Both values are remembered because the slot may not exist yet; setTrailingIcon() applies
    // them when it creates one.
    _trailingTappable = tappable;
    _trailingName = name;
    if (_trailingSlot) {
        _trailingSlot->setTappable(tappable);
        _trailingSlot->setAccessibleName(name);
    }
}

void LumoraInput::setMaxLength(std::optional<int> maxLength)
{
    _maxLength = maxLength;
    limitLine();
}

// Called when the limit or the filter changes, since the two together decide who enforces the
// limit. 32767 is QLineEdit's default maximum length.
void LumoraInput::limitLine()
{
    // With a filter the editor takes the whole edit and the limit applies to
    // what the filter keeps (applyFilter): cut first, a pasted "#A78BFAFF"
    // would lose its last digit before the filter dropped the "#".
    if (_line)
        _line->setMaxLength(_maxLength && !_filter ? *_maxLength : 32767);
}

void LumoraInput::setAutofocus(bool autofocus)
{
    _autofocus = autofocus;
    // Focus is taken at most once. If the input is not visible yet, showEvent() does it on the
    // first show, and the flag keeps later shows from pulling the focus back.
    if (autofocus && isVisible() && !_autofocusDone) {
        _autofocusDone = true;
        editor()->setFocus(Qt::OtherFocusReason);
    }
}

void LumoraInput::setInputFilter(InputFilter filter)
{
    _filter = std::move(filter);
    limitLine();
}

void LumoraInput::setTextAlignment(Qt::Alignment alignment)
{
    _alignment = alignment;
    if (_line)
        _line->setAlignment(alignment | Qt::AlignVCenter);
}

void LumoraInput::setTextStyle(StyleOf style, std::function<QColor()> color)
{
    // Style and colour are kept as functions and not as values, so restyle() can evaluate them
    // again for each new theme.
    _style = std::move(style);
    _textColor = std::move(color);
    restyle();
}

void LumoraInput::setPlaceholderStyle(StyleOf style, std::function<QColor()> color)
{
    _placeholderStyle = std::move(style);
    _placeholderColor = std::move(color);
    restyle();
}

void LumoraInput::setCursorColor(std::function<QColor()> color)
{
    _cursorColor = std::move(color);
    restyle();
}

void LumoraInput::setFontFamilies(const QStringList &families)
{
    _fontFamilies = families;
    restyle();
}

void LumoraInput::setHorizontalPadding(qreal padding)
{
    _horizontalPadding = padding;
    relayout();
}

void LumoraInput::setFramed(bool framed)
{
    _framed = framed;
    update();
}

void LumoraInput::setErrorText(const QString &errorText)
{
    // Stored first, because showsError() reads it and both heightForWidth() and relayout() use
    // that to decide on the room for the error line.
    _errorText = errorText;
    _error->setText(errorText);
    _error->setVisible(!errorText.isEmpty());
    _errorTween->setTarget(!errorText.isEmpty());
    updateGeometry();
    relayout();
}

bool LumoraInput::isFocused() const
{
    return editor()->hasFocus();
}

void LumoraInput::restyle()
{
    const LumoraTextTheme &text = _theme.textTheme();
    const LumoraPalette &colors = _theme.palette();
    QFont font = _theme.font(_style ? _style(text) : text.bodyMedium);
    if (!_fontFamilies.isEmpty())
        font.setFamilies(_fontFamilies);
    QPalette palette = editor()->palette();
    // The editor's own background stays clear so that the fill painted by paintEvent() shows
    // through it.
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Window, Qt::transparent);
    // The caret is drawn in the text colour; the accent goes to the selection.
    const QColor textColor = _textColor ? _textColor() : colors.textPrimary;
    palette.setColor(QPalette::Text, textColor);
    palette.setColor(QPalette::PlaceholderText, _placeholderColor ? _placeholderColor() : colors.textMuted);
    palette.setColor(QPalette::Highlight, withAlpha(_cursorColor ? _cursorColor() : _theme.accent(), 0.32));
    palette.setColor(QPalette::HighlightedText, textColor);
    editor()->setPalette(palette);
    // The font must be set before the layout calls below, as the line count and the line height
    // are measured with it.
    editor()->setFont(font);
    updateGeometry();
    relayout();
    update();
}

int LumoraInput::textLineCount(int width) const
{
    if (!isMultiLine())
        return 1;
    // Lay the text out as the editor does: each paragraph wrapped at word
    // boundaries (or anywhere in a long word) within the editor's width less
    // the caret.
    const qreal available = std::max<qreal>(1, width - 2 * _horizontalPadding - 1);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    int lines = 0;
    for (const QString &paragraph : text().split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, _multi->font());
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(available);
            ++lines;
        }
        layout.endLayout();
    }
    // An empty text still takes one line. With a width of 240 and the default padding of 12, lines
    // wrap at 240 - 24 - 1 = 215 pixels.
    return std::max(1, lines);
}

int LumoraInput::boxHeight() const
{
    return boxHeight(width());
}

int LumoraInput::boxHeight(int width) const
{
    if (!isMultiLine())
        return singleLineHeight;
    // The editor gives every line a whole number of pixels and counts a line
    // as shown only with one more pixel under it.
    const int lineHeight = static_cast<int>(std::ceil(QFontMetricsF(_multi->font()).lineSpacing()));
    // A limit of 0 or less lets the box grow with the text without end. Otherwise, with 20 px
    // lines and a limit of 3, five wrapped lines count as three and give 3 * 20 + 1 + 16 = 77
    // pixels; a single line would give 37 and is raised to 40.
    int lines = textLineCount(width);
    if (_maxLines > 0)
        lines = std::min(lines, _maxLines);
    return std::max(singleLineHeight, lines * lineHeight + 1 + 2 * multiLineVerticalPadding);
}

QRect LumoraInput::boxRect() const
{
    return QRect(0, 0, width(), boxHeight());
}

int LumoraInput::heightForWidth(int width) const
{
    int height = boxHeight(width);
    if (showsError())
        height += errorGap + _error->heightForWidth(width);
    return height;
}

QSize LumoraInput::sizeHint() const
{
    // The height is computed for the present width when that is larger, since a wider box wraps
    // into fewer lines and 240 would ask for too much height.
    return QSize(240, heightForWidth(std::max(width(), 240)));
}

QSize LumoraInput::minimumSizeHint() const
{
    return QSize(80, heightForWidth(std::max(width(), 80)));
}

void LumoraInput::relayout()
{
    const int w = width();
    const int box = boxHeight();
    const int padding = static_cast<int>(std::round(_horizontalPadding));
    if (_line) {
        int left = padding;
        // A leading icon takes precedence over the prefix, which is hidden but kept, and shown
        // again by the other branch once the icon is gone. A prefix 20 px wide puts the text at 12
        // + 20 + 8 = 40 with the default padding.
        if (_leadingSlot) {
            _leadingSlot->setGeometry(0, (box - 40) / 2, 40, 40);
            left = 40;
            if (_prefix)
                _prefix->hide();
        } else if (_prefix) {
            _prefix->show();
            const QSize hint = _prefix->sizeHint();
            _prefix->setGeometry(padding, (box - hint.height()) / 2, hint.width(), hint.height());
            left = padding + hint.width() + prefixGap;
        }
        int right = padding;
        if (_trailingSlot) {
            _trailingSlot->setGeometry(w - 40, (box - 40) / 2, 40, 40);
            right = 40;
        }
        _line->setGeometry(left, 0, std::max(0, w - left - right), box);
    } else {
        // Uses the unclamped line count, because boxHeight() has already cut its own to the limit
        // and could not tell a full box from an overflowing one.
        const bool overflows = _maxLines > 0 && textLineCount(w) > _maxLines;
        _multi->setVerticalScrollBarPolicy(overflows ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        _multi->setGeometry(padding, multiLineVerticalPadding, std::max(0, w - 2 * padding),
                            box - 2 * multiLineVerticalPadding);
    }
    if (showsError())
        _error->setGeometry(0, box + errorGap, w, _error->heightForWidth(w));
}

// Reads the current state and sets all targets together, so any event that may have changed one of
// them can simply call it.
void LumoraInput::updateState()
{
    _hover->setTarget(_hovered);
    _focus->setTarget(isFocused());
    _enabled->setTarget(isEnabled());
    const Qt::CursorShape shape = isEnabled() ? Qt::IBeamCursor : Qt::ArrowCursor;
    setCursor(shape);
    // The editor, and the viewport below, carry cursors of their own that would hide the one set
    // on the input.
    editor()->setCursor(shape);
    if (_multi)
        _multi->viewport()->setCursor(shape);
    update();
}

QColor LumoraInput::frameBorder() const
{
    const LumoraPalette &p = _theme.palette();
    const LumoraComponentTheme &c = _theme.components();
    const QColor rest = withAlpha(p.border, 0.72);
    const QColor hovered = withAlpha(p.border, 1.0);
    // The mixing order sets the precedence: focus covers hover, the disabled look covers both, and
    // the error colour, mixed in last, covers everything once its tween reaches 1.
    const QColor enabled = lerpColor(lerpColor(rest, hovered, _hover->value()), _theme.accent(), _focus->value());
    const QColor drawn = lerpColor(withAlpha(p.border, c.disabledOpacity), enabled, _enabled->value());
    return lerpColor(drawn, p.danger, _errorTween->value());
}

QColor LumoraInput::frameFill() const
{
    const LumoraPalette &p = _theme.palette();
    const LumoraComponentTheme &c = _theme.components();
    const QColor active = alphaBlend(withAlpha(p.surfacePressed, 0.56), p.surfaceHover);
    // The stronger of the two counts, not their sum: hover at 0.4 and focus at 0.7 light the fill
    // by 0.7, and losing one while the other is full changes nothing.
    const qreal lit = std::max(_hover->value(), _focus->value());
    const QColor enabled = lerpColor(p.surfaceHover, active, lit);
    return lerpColor(withAlpha(p.surfaceHover, c.disabledOpacity), enabled, _enabled->value());
}

void LumoraInput::paintEvent(QPaintEvent *)
{
    if (!_framed)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = _theme.components().controlRadius;
    painter.setPen(QPen(frameBorder(), 1));
    painter.setBrush(frameFill());
    // Half a pixel of inset keeps the 1 px border inside the box. The error line lies below
    // boxRect() and stays outside the frame.
    painter.drawRoundedRect(QRectF(boxRect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

void LumoraInput::resizeEvent(QResizeEvent *)
{
    relayout();
}

void LumoraInput::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    relayout();
    updateState();
    nameEditor();
    if (_autofocus && !_autofocusDone) {
        _autofocusDone = true;
        editor()->setFocus(Qt::OtherFocusReason);
    }
}

void LumoraInput::changeEvent(QEvent *event)
{
    // Qt sends this also when an ancestor is enabled or disabled, so the frame follows a whole
    // form being switched off.
    if (event->type() == QEvent::EnabledChange)
        updateState();
    QWidget::changeEvent(event);
}

bool LumoraInput::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::Enter:
        // Enter and HoverEnter can both arrive for one entry of the pointer; the flag lets only
        // the first of them update the state, and the leave events work the same way.
        if (isVisible() && !_hovered) {
            _hovered = true;
            updateState();
        }
        break;
    case QEvent::HoverLeave:
    case QEvent::Leave:
        if (_hovered) {
            _hovered = false;
            updateState();
        }
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool LumoraInput::eventFilter(QObject *watched, QEvent *event)
{
    // The editor holds the focus, so the input learns of changes by watching it. Qt has already
    // moved the focus when it sends these events, so isFocused() gives the new state in
    // updateState(). The event is not consumed and still reaches the editor.
    if (watched == editor() && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        updateState();
        emit focusChanged(event->type() == QEvent::FocusIn);
    }
    return QWidget::eventFilter(watched, event);
}

#include "moc_lumora_input.cpp"
