/*
 * Builds and paints the chat and event lists of the compact overlay. A section's setSnapshot()
 * compares the new entries with those it shows, replaces the row widgets when they differ, and has
 * the list fitter size the content to them. Rows measure and paint with the same fonts and
 * wrapping, so the height they report matches what they draw. The chat section also follows its
 * newest message, using flags updated by the scroll bar and one timer that first waits a frame and
 * then drives the animation. Resizing passes from section to card to scroll area, whose viewport
 * triggers the fitter.
 */
#include "app/windowing/compact_overlay_lists.h"

#include "core/common/clock.h"
#include "ui/design_system/controls/lumora_icon_painter.h"
#include "ui/design_system/controls/lumora_scroll_area.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "ui/localization/viewer_name_text.h"

#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextCharFormat>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Used both as the layout spacing and in preferredHeight(), which have to agree for the events
// section to ask for the right height.
constexpr int overlayRowGap = 8;
constexpr int overlayChatIconSize = 16;
constexpr int overlayChatIconGap = 6;
// Bar width and gap together put an event's text 4 + 10 = 14 px from the left edge, in measuring
// as well as in painting.
constexpr int overlayEventBarWidth = 4;
constexpr int overlayEventBarHeight = 32;
constexpr int overlayEventBarGap = 10;

QColor overlayTextColor(const LumoraThemeScope &theme) { return theme.palette().textPrimary; }
QColor overlayMutedColor(const LumoraThemeScope &theme) { return theme.palette().textMuted; }

// The lines of `text` laid out in `width`, at most `maximum`, the last one
// cut with an ellipsis when the text goes on.
QStringList overlayWrappedLines(const QString &text, const QFont &font, int width, int maximum)
{
    QStringList lines;
    // No room gives an empty list, so callers that need a height count at least one line
    // themselves.
    if (width <= 0)
        return lines;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width decides how much text the line takes, so it must be set before the line's
        // start and length are read and before the next line is created.
        line.setLineWidth(width);
        // The last permitted line takes everything that is left, not just its own share. With a
        // maximum of 2, the second line starts where the first one ended and is elided only if
        // that whole rest is wider than the line.
        if (lines.size() == maximum - 1) {
            const QString rest = text.mid(line.textStart()).simplified();
            lines.append(QFontMetrics(font).elidedText(rest, Qt::ElideRight, width));
            break;
        }
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

// Sizes a list's content to its rows at the viewport's width (rows wrap,
// so their height depends on it), never shorter than the viewport; again
// whenever the viewport changes size.
class CompactOverlayListFitter final : public QObject {
public:
    // The scroll area owns the fitter. Automatic resizing is turned off because the fitter sets
    // the content's size itself.
    CompactOverlayListFitter(QScrollArea &scroll, QWidget &content) : QObject(&scroll), _scroll(scroll), _content(content)
    {
        scroll.setWidgetResizable(false);
        scroll.viewport()->installEventFilter(this);
    }

    void fit()
    {
        const int width = _scroll.viewport()->width();
        // The content must already have its layout here, so the sections install the column before
        // they create the fitter.
        QLayout *layout = _content.layout();
        const int needed = layout->hasHeightForWidth() ? layout->heightForWidth(width) : layout->sizeHint().height();
        // Rows needing 300 px in a viewport 420 px high give a content of 420 px, which leaves
        // nothing to scroll and lets a stretch push rows to the bottom.
        _content.resize(width, std::max(needed, _scroll.viewport()->height()));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            fit();
        // The event is passed on, not consumed, so the viewport still handles its own resize.
        return QObject::eventFilter(watched, event);
    }

private:
    QScrollArea &_scroll;
    QWidget &_content;
};

// The sections hold the fitter as a plain QObject because its class is local to this source. The
// cast is unchecked: pass nothing but a CompactOverlayListFitter.
void fitCompactOverlayList(QObject *fitter) { static_cast<CompactOverlayListFitter *>(fitter)->fit(); }

// A cut name may have lost the ends of its isolates: they are closed again,
// so the message after it keeps its own direction.
QString overlayClosedIsolates(QString text)
{
    // Counts isolates still open. U+2066 to U+2068 open one and U+2069 closes one, so a name cut
    // between U+2068 and its U+2069 ends with a count of 1 and gets one U+2069 appended. A closing
    // mark with nothing open is ignored, so it cannot cancel a later opening.
    int open = 0;
    for (const QChar character : std::as_const(text)) {
        const char16_t unit = character.unicode();
        if (unit == u'\u2066' || unit == u'\u2067' || unit == u'\u2068')
            ++open;
        else if (unit == u'\u2069' && open > 0)
            --open;
    }
    return text + QString(open, QChar(0x2069));
}

} // namespace

// --- Section card ----------------------------------------------------------------

CompactOverlaySectionCard::CompactOverlaySectionCard(const CompactOverlayViewContext &context, const QString &title,
                                                     QWidget *body, bool fillsRemainingHeight, bool showsTitle,
                                                     QWidget *parent)
    : QWidget(parent), _context(context), _title(title), _body(body), _fills(fillsRemainingHeight),
      _showsTitle(showsTitle)
{
    _body->setParent(this);
}

void CompactOverlaySectionCard::setFontScale(double fontScale)
{
    _fontScale = fontScale;
    // A new scale changes the title's height without any resize event, so the body has to be
    // placed again here.
    _body->setGeometry(0, titleHeight(), width(), std::max(0, height() - titleHeight()));
    update();
}

void CompactOverlaySectionCard::setTitle(const QString &title)
{
    // The title's height depends on its font and not on its text, so a repaint is enough and the
    // body stays where it is.
    _title = title;
    update();
}

QFont CompactOverlaySectionCard::titleFont() const
{
    LumoraTextStyle style = _context.theme.textTheme().labelSmall.withWeight(700);
    style.letterSpacing = 1.2;
    return _context.font(style, _fontScale);
}

int CompactOverlaySectionCard::titleHeight() const
{
    // The 8 px gap is part of this height: a font 14 px high puts the body at 22. paintEvent()
    // takes the 8 off again to centre the text in its own band.
    return _showsTitle ? QFontMetrics(titleFont()).height() + 8 : 0;
}

void CompactOverlaySectionCard::resizeEvent(QResizeEvent *)
{
    // A card shorter than its title gives the body a height of 0 instead of a negative one.
    _body->setGeometry(0, titleHeight(), width(), std::max(0, height() - titleHeight()));
}

void CompactOverlaySectionCard::paintEvent(QPaintEvent *)
{
    if (!_showsTitle)
        return;
    QPainter painter(this);
    painter.setFont(titleFont());
    painter.setPen(overlayMutedColor(_context.theme));
    painter.drawText(QRect(0, 0, width(), titleHeight() - 8), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(titleFont()).elidedText(_title, Qt::ElideRight, width()));
}

// --- Chat row --------------------------------------------------------------------

CompactOverlayChatRow::CompactOverlayChatRow(const CompactOverlayViewContext &context, CompactOverlayMessageEntry entry,
                                             double fontScale, QWidget *parent)
    : QWidget(parent), _context(context), _entry(std::move(entry)), _fontScale(fontScale)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// A hidden message starts 16 + 6 = 22 px in. layOut() takes the same amount off the wrapping
// width, so all lines of the row stay clear of the icon.
int CompactOverlayChatRow::textLeft() const { return _entry.hidden ? overlayChatIconSize + overlayChatIconGap : 0; }

QFont CompactOverlayChatRow::bodyFont() const
{
    return _context.font(_context.theme.textTheme().bodyMedium, _fontScale);
}

QFont CompactOverlayChatRow::nameFont() const
{
    QFont name = bodyFont();
    name.setWeight(QFont::Bold);
    return name;
}

QFont CompactOverlayChatRow::messageFont() const
{
    QFont message = bodyFont();
    message.setItalic(_entry.spoiler);
    return message;
}

// The single source of the row's lines: height, drawnLines() and painting all come from here. It
// wraps name and message as one text and records for each line how many leading characters belong
// to the name part, so that painting can switch fonts there.
QList<CompactOverlayChatRow::Line> CompactOverlayChatRow::layOut(int width) const
{
    QList<Line> lines;
    const int available = width - textLeft();
    if (available <= 0)
        return lines;
    const QFont name = nameFont();
    const QFont message = messageFont();
    const QFontMetricsF nameMetrics(name);
    const QString separator = QStringLiteral(": ");
    QString user = _entry.user;
    // In 200 px with a separator 8 px wide, the name gets 200 * 0.5 - 8 = 92 px before it is cut.
    // In a very narrow row this turns negative, which is why the cut below uses at least 0.
    const qreal nameRoom = available * nameShare - nameMetrics.horizontalAdvance(separator);
    if (nameMetrics.horizontalAdvance(user) > nameRoom)
        user = overlayClosedIsolates(nameMetrics.elidedText(user, Qt::ElideRight, std::max<qreal>(0, nameRoom)));
    const QString prefix = user + separator;
    const QString text = prefix + oneLineText(_entry.text);

    // Laid out in the fonts it is drawn in: the name part bold, the message
    // in its own font.
    QTextLayout layout(text, bodyFont());
    QTextCharFormat nameFormat;
    nameFormat.setFont(name);
    QTextCharFormat messageFormat;
    messageFormat.setFont(message);
    const int prefixLength = static_cast<int>(prefix.size());
    // The two ranges meet at the end of the prefix and cover the whole text, so each character is
    // measured in the font it is painted in.
    layout.setFormats({QTextLayout::FormatRange{0, prefixLength, nameFormat},
                       QTextLayout::FormatRange{prefixLength, static_cast<int>(text.size()) - prefixLength,
                                                messageFormat}});
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(available);
        const qsizetype start = line.textStart();
        // Characters of the prefix that lie at or after this line's start. With the prefix "Ada: "
        // of 5 characters, a line starting at 0 gets 5 and a line starting at 12 gets 0, as 5 - 12
        // is raised to 0.
        const qsizetype inName = std::clamp<qsizetype>(prefix.size() - start, 0, text.size() - start);
        // Reached on the fourth line, when three are already stored.
        if (lines.size() == maximumLines - 1) {
            // The last line takes the rest, its message part cut to the room
            // the name part leaves.
            const QString namePart = text.mid(start, inName);
            // Only the message part is elided, in its own font, so the bold part's width has to
            // come off the room first.
            const qreal room = available - nameMetrics.horizontalAdvance(namePart);
            const QString messagePart =
                QFontMetricsF(message).elidedText(text.mid(start + inName), Qt::ElideRight, std::max<qreal>(0, room));
            lines.append({namePart + messagePart, inName});
            break;
        }
        QString shown = text.mid(start, line.textLength());
        // Only trailing spaces are removed. Taking any from the front would shift the text against
        // its count of name characters.
        while (!shown.isEmpty() && shown.back().isSpace())
            shown.chop(1);
        // The line may hold less of the prefix than inName says, because the name wraps or its
        // last space was just removed: "Ada: " alone on a line becomes "Ada:", and the count falls
        // from 5 to 4.
        lines.append({shown, std::min(inName, shown.size())});
    }
    layout.endLayout();
    return lines;
}

QStringList CompactOverlayChatRow::drawnLines(int width) const
{
    QStringList texts;
    for (const Line &line : layOut(width))
        texts.append(line.text);
    return texts;
}

int CompactOverlayChatRow::heightForWidth(int width) const
{
    // A row too narrow for any text still keeps the height of one line.
    const qsizetype lines = std::max<qsizetype>(1, layOut(width).size());
    // Uses the same line spacing as paintEvent() and rounds up so the last line is not clipped:
    // three lines of 18.4 px make 55.2, reported as 56.
    return int(std::ceil(QFontMetricsF(bodyFont()).lineSpacing() * lines));
}

QSize CompactOverlayChatRow::sizeHint() const
{
    // The hint is measured at 200 px or more, so a row that is still very narrow does not ask for
    // the height of heavily wrapped text. Layouts get the height for the real width from
    // heightForWidth().
    const int w = std::max(width(), 200);
    return {w, heightForWidth(w)};
}

LumoraAccessibleFacts CompactOverlayChatRow::accessibleFacts() const
{
    LumoraAccessibleFacts facts;
    facts.role = QAccessible::StaticText;
    facts.name = _entry.user + QStringLiteral(": ") + oneLineText(_entry.text);
    facts.leaf = true;
    return facts;
}

void CompactOverlayChatRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const LumoraThemeScope &theme = _context.theme;
    const QFont name = nameFont();
    const QFont message = messageFont();
    const QFontMetricsF metrics(bodyFont());
    if (_entry.hidden)
        paintLumoraIcon(painter,
                        QRectF(0, (metrics.lineSpacing() - overlayChatIconSize) / 2, overlayChatIconSize,
                               overlayChatIconSize),
                        QStringLiteral("assets/svg/eye-off.svg"), overlayMutedColor(theme));

    // The name and its ": " share the first line with the start of the text;
    // each line is drawn in the runs of the two fonts it was laid out in.
    const QColor platform = compactOverlayPlatformColor(_entry.platform);
    const QColor text = _entry.spoiler ? overlayMutedColor(theme) : overlayTextColor(theme);
    // drawText() with a point takes the baseline, so the first line starts one ascent below the
    // top edge.
    qreal y = metrics.ascent();
    for (const Line &line : layOut(width())) {
        // Each line starts again at textLeft(), so wrapped lines align with the first one and not
        // with the message after the name.
        qreal x = textLeft();
        if (line.nameCharacters > 0) {
            const QString part = line.text.left(line.nameCharacters);
            painter.setFont(name);
            painter.setPen(platform);
            painter.drawText(QPointF(x, y), part);
            // The message continues where the bold part ends, measured in the bold font as
            // layOut() did.
            x += QFontMetricsF(name).horizontalAdvance(part);
        }
        if (line.nameCharacters < line.text.size()) {
            painter.setFont(message);
            painter.setPen(text);
            painter.drawText(QPointF(x, y), line.text.mid(line.nameCharacters));
        }
        y += metrics.lineSpacing();
    }
}

// --- Event row -------------------------------------------------------------------

CompactOverlayEventRow::CompactOverlayEventRow(const CompactOverlayViewContext &context, CompactOverlayEventEntry entry,
                                               double fontScale, QWidget *parent)
    : QWidget(parent), _context(context), _entry(std::move(entry)), _fontScale(fontScale)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// Fonts, text width and the limit of two title lines must stay the same as in paintEvent(), or the
// drawn text no longer fits the reported height.
int CompactOverlayEventRow::heightForWidth(int width) const
{
    const LumoraTextTheme &text = _context.theme.textTheme();
    const QFont title = _context.font(text.bodyMedium.withWeight(600), _fontScale);
    const QFont user = _context.font(text.bodySmall, _fontScale);
    const int textWidth = width - overlayEventBarWidth - overlayEventBarGap;
    const qsizetype titleLines = std::max<qsizetype>(1, overlayWrappedLines(_entry.title, title, textWidth, 2).size());
    qreal height = QFontMetricsF(title).lineSpacing() * titleLines;
    if (!_entry.user.isEmpty())
        height += QFontMetricsF(user).lineSpacing();
    // The row is at least as high as its bar, so a short title without a name still gets 32 px.
    return std::max(overlayEventBarHeight, int(std::ceil(height)));
}

QSize CompactOverlayEventRow::sizeHint() const
{
    const int w = std::max(width(), 200);
    return {w, heightForWidth(w)};
}

LumoraAccessibleFacts CompactOverlayEventRow::accessibleFacts() const
{
    LumoraAccessibleFacts facts;
    facts.role = QAccessible::StaticText;
    // The separator is added only when there is a name, so a title alone is not read with a
    // trailing comma.
    facts.name = _entry.user.isEmpty() ? _entry.title : _entry.title + QStringLiteral(", ") + _entry.user;
    facts.leaf = true;
    return facts;
}

void CompactOverlayEventRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const LumoraTextTheme &text = _context.theme.textTheme();
    const QColor platform = compactOverlayPlatformColor(_entry.platform);
    // Centres the bar in the row: a height of 50 px puts it at (50 - 32) / 2 = 9.
    const int top = std::max(0, (height() - overlayEventBarHeight) / 2);
    QPainterPath bar;
    bar.addRoundedRect(QRectF(0, top, overlayEventBarWidth, overlayEventBarHeight), 2, 2);
    painter.fillPath(bar, platform);

    const QFont title = _context.font(text.bodyMedium.withWeight(600), _fontScale);
    const QFont user = _context.font(text.bodySmall, _fontScale);
    const int left = overlayEventBarWidth + overlayEventBarGap;
    const int textWidth = width() - left;
    qreal y = QFontMetricsF(title).ascent();
    painter.setFont(title);
    painter.setPen(overlayTextColor(_context.theme));
    for (const QString &line : overlayWrappedLines(_entry.title, title, textWidth, 2)) {
        painter.drawText(QPointF(left, y), line);
        y += QFontMetricsF(title).lineSpacing();
    }
    if (!_entry.user.isEmpty()) {
        painter.setFont(user);
        painter.setPen(platform);
        // After the loop, y is the baseline a further title line would have, so it is moved to the
        // baseline of the smaller font. With ascents of 15 and 12 and one title line of 20 px, y
        // goes from 35 to 32, which is 12 below the title's line.
        y += QFontMetricsF(user).ascent() - QFontMetricsF(title).ascent();
        painter.drawText(QPointF(left, y), QFontMetrics(user).elidedText(_entry.user, Qt::ElideRight, textWidth));
    }
}

// --- Chat section ----------------------------------------------------------------

CompactOverlayChatSection::CompactOverlayChatSection(const CompactOverlayViewContext &context, QWidget *parent)
    : QWidget(parent), _context(context)
{
    _content = new QWidget;
    _content->setAttribute(Qt::WA_TranslucentBackground);
    _column = new QVBoxLayout(_content);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(overlayRowGap);
    _scroll = newLumoraScrollArea(context.theme, _content, true, nullptr);
    _scroll->setObjectName(QStringLiteral("compact_overlay_chat_section"));
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->viewport()->setAutoFillBackground(false);
    _fitter = new CompactOverlayListFitter(*_scroll, *_content);
    // The chat card gets no title, so its title height is 0 and the list fills it from the top.
    _card = new CompactOverlaySectionCard(context, QString(), _scroll, true, false, this);
    // A list that shows its newest line keeps showing it when its size or
    // content changes, unless a scroll to the end is already on its way.
    QScrollBar *bar = _scroll->verticalScrollBar();
    // The flag changes only when the value does, so growth at the end does not switch following
    // off by itself. A distance of 71 px still follows, 72 does not.
    connect(bar, &QScrollBar::valueChanged, this, [this] { _followingEnd = distanceFromEnd() < followDistance; });
    // New or rewrapped rows move the maximum away from the current value. Jumping there during an
    // animated scroll would cut the animation short, so that case is left to the timer.
    connect(bar, &QScrollBar::rangeChanged, this, [this] {
        if (_followingEnd && !_animating)
            _scroll->verticalScrollBar()->setValue(_scroll->verticalScrollBar()->maximum());
    });
}

// Defined here because the header only forward-declares ScheduledTimer, and destroying the
// unique_ptr needs the complete type.
CompactOverlayChatSection::~CompactOverlayChatSection() = default;

QList<CompactOverlayChatRow *> CompactOverlayChatSection::rows() const
{
    // Rows are looked up among the content's children instead of being kept in a second list that
    // each rebuild would have to update.
    return _content->findChildren<CompactOverlayChatRow *>(Qt::FindDirectChildrenOnly);
}

int CompactOverlayChatSection::distanceFromEnd() const
{
    const QScrollBar *bar = _scroll->verticalScrollBar();
    return bar->maximum() - bar->value();
}

// The card's own resize then places the scroll area, and the change of its viewport makes the
// fitter wrap the rows again.
void CompactOverlayChatSection::resizeEvent(QResizeEvent *) { _card->setGeometry(rect()); }

void CompactOverlayChatSection::setSnapshot(const CompactOverlaySnapshot &snapshot)
{
    // Kept because _messages is overwritten below, while the last ids are compared after that.
    const QList<CompactOverlayMessageEntry> before = _messages;
    // Has to be worked out before the next line stores the new font scale. Rows take their scale
    // when they are created, so a change of scale needs new rows even for the same messages.
    const bool rebuild = snapshot.messages != _messages || snapshot.preferences.fontScale != _fontScale;
    _fontScale = snapshot.preferences.fontScale;
    _card->setFontScale(_fontScale);
    // Whether the streamer is reading older lines, measured before the list changes.
    const bool scrolledUp = distanceFromEnd() >= followDistance;
    if (rebuild) {
        _messages = snapshot.messages;
        // takeAt() hands the item over, so both it and its widget are deleted here. The stretch
        // goes too, which is why it is added again; its widget() is null, and deleting null does
        // nothing.
        while (QLayoutItem *item = _column->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        // Few lines sit at the bottom, next to what comes below, as in a chat.
        _column->addStretch(1);
        for (const CompactOverlayMessageEntry &entry : _messages) {
            auto *row = new CompactOverlayChatRow(_context, entry, _fontScale, _content);
            _column->addWidget(row);
            row->show(); // laid out now, not on a later turn
        }
    }
    // Sizes the content now, so the scroll range already covers the new rows when the code below
    // uses it.
    if (rebuild)
        fitCompactOverlayList(_fitter);
    // The first snapshot jumps to the end at once and again a frame later, when sizes may have
    // changed. It does so even when it has no messages, so a first message that comes later
    // scrolls in as a new one.
    if (_firstBuild) {
        _firstBuild = false;
        QScrollBar *bar = _scroll->verticalScrollBar();
        bar->setValue(bar->maximum());
        scrollToEndAfterFrame(false);
        return;
    }
    // Also protects the last() call on _messages below, which needs a non-empty list.
    if (_messages.isEmpty())
        return;
    // The same last id means nothing was added at the end, only a change to existing messages or
    // the font scale. A list that was empty before counts as having a new message.
    if (!before.isEmpty() && before.last().id == _messages.last().id)
        return;
    if (scrolledUp)
        return;
    scrollToEndAfterFrame(true);
}

// Waits 16 ms, then fits the list again and either jumps to the end or starts the animation. Both
// stages use _scrollTimer, so a later call takes the place of the scroll before it.
void CompactOverlayChatSection::scrollToEndAfterFrame(bool animated)
{
    Clock &clock = _context.theme.clock();
    // Set before the wait, not when the movement starts. Otherwise the range handler could jump to
    // the end during the wait and leave nothing to animate.
    _animating = animated;
    _scrollTimer = clock.singleShot(std::chrono::milliseconds(16), [this, animated, &clock] {
        fitCompactOverlayList(_fitter);
        QScrollBar *bar = _scroll->verticalScrollBar();
        // A hidden section or a theme with animations off goes straight to the end, even when an
        // animated scroll was asked for.
        if (!isVisible() || !_context.theme.animationsEnabled() || !animated) {
            _animating = false;
            bar->setValue(bar->maximum());
            return;
        }
        const int from = bar->value();
        const auto started = clock.monotonicNow();
        _scrollTimer = clock.periodic(std::chrono::milliseconds(16), [this, from, started, &clock] {
            QScrollBar *scrollBar = _scroll->verticalScrollBar();
            // The share of the 180 ms that has passed. The divisor is 180000 microseconds, so the
            // clock's difference must count microseconds too; 90 ms then gives 0.5.
            const double elapsed = double((clock.monotonicNow() - started).count()) /
                                   double(std::chrono::duration_cast<std::chrono::microseconds>(scrollDuration).count());
            // A late tick can pass 1, and the limit keeps the scroll from overshooting.
            const double t = std::clamp(elapsed, 0.0, 1.0);
            const double eased = 1 - std::pow(1 - t, 3); // ease-out cubic
            // Read again on each tick, so rows added during the scroll are still reached. Halfway,
            // eased is 1 - 0.5³ = 0.875, so from 100 to a maximum of 300 the bar stands at 100 +
            // 175 = 275.
            const int target = scrollBar->maximum();
            scrollBar->setValue(from + int(std::lround((target - from) * eased)));
            // Here eased is exactly 1 and the bar is at its maximum. Clearing the flag lets the
            // range handler follow the end again.
            if (t >= 1) {
                _animating = false;
                _scrollTimer.reset();
            }
        });
    });
}

// --- Events section --------------------------------------------------------------

CompactOverlayEventsSection::CompactOverlayEventsSection(const CompactOverlayViewContext &context, QWidget *parent)
    : QWidget(parent), _context(context)
{
    _content = new QWidget;
    _content->setAttribute(Qt::WA_TranslucentBackground);
    _column = new QVBoxLayout(_content);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(overlayRowGap);
    _scroll = newLumoraScrollArea(context.theme, _content, true, nullptr);
    _scroll->setObjectName(QStringLiteral("compact_overlay_events_section"));
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->viewport()->setAutoFillBackground(false);
    _fitter = new CompactOverlayListFitter(*_scroll, *_content);
    // Unlike the chat card, this one shows a title and does not fill, so the section's height can
    // come from preferredHeight().
    _card = new CompactOverlaySectionCard(context, context.text("ui.recentEVENTS_7c70e9"), _scroll, false, true, this);
}

void CompactOverlayEventsSection::retranslate() { _card->setTitle(_context.text("ui.recentEVENTS_7c70e9")); }

QList<CompactOverlayEventRow *> CompactOverlayEventsSection::rows() const
{
    return _content->findChildren<CompactOverlayEventRow *>(Qt::FindDirectChildrenOnly);
}

void CompactOverlayEventsSection::setSnapshot(const CompactOverlaySnapshot &snapshot)
{
    _fontScale = snapshot.preferences.fontScale;
    _card->setFontScale(_fontScale);
    // The entries on show are read back from the rows, so this depends on rows() returning them in
    // the order they were created.
    QList<CompactOverlayEventEntry> shown;
    for (const CompactOverlayEventRow *row : rows())
        shown.append(row->entry());
    if (shown == snapshot.events)
        return;
    while (QLayoutItem *item = _column->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const CompactOverlayEventEntry &entry : snapshot.events) {
        auto *row = new CompactOverlayEventRow(_context, entry, _fontScale, _content);
        _column->addWidget(row);
        row->show(); // measured now, not on a later turn
    }
    // The new rows change the height needed without resizing the viewport, so the fitter has to be
    // called by hand.
    fitCompactOverlayList(_fitter);
}

// Adds up rows, gaps and title: rows of 40, 32 and 32 px with two gaps of 8 make 120, plus the
// title's height. Without rows, size - 1 is raised from -1 to 0 and the title's height alone
// remains.
int CompactOverlayEventsSection::preferredHeight(int width) const
{
    int height = 0;
    const QList<CompactOverlayEventRow *> list = rows();
    for (const CompactOverlayEventRow *row : list)
        height += row->heightForWidth(width);
    height += overlayRowGap * int(std::max<qsizetype>(0, list.size() - 1));
    return _card->titleHeight() + height;
}

void CompactOverlayEventsSection::resizeEvent(QResizeEvent *) { _card->setGeometry(rect()); }

#include "moc_compact_overlay_lists.cpp"
