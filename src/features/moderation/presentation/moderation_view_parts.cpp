/*
 * Supplies building blocks for the moderation views: helpers that create or empty parts of a
 * layout, and widgets that draw themselves in the theme's colours. The widgets keep a reference to
 * the theme scope, so it must outlive them, and they repaint or restyle on its change signal.
 */
#include "features/moderation/presentation/moderation_view_parts.h"

#include "ui/design_system/controls/lumora_card.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

LumoraText *moderationWrappedText(LumoraThemeScope &theme, const QString &text, LumoraText::Style style,
                                  LumoraText::Color color, QWidget *parent)
{
    auto *label = new LumoraText(theme, text, std::move(style), std::move(color), parent);
    label->setWrap(true);
    // An explicit minimum overrides the label's own, so a narrow row can squeeze the label and
    // wrap its text.
    label->setMinimumWidth(1);
    return label;
}

// takeAt passes ownership of each item to this loop, which therefore has to delete it.
void clearModerationLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // Hiding and detaching take the old widget off the page at once. Deletion waits for
            // the event loop, because the clearing may have been started by a signal of this very
            // widget.
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        } else if (QLayout *inner = item->layout()) {
            // The continue skips the delete below, which would free the same object a second time.
            delete inner; // the layout is its own item
            continue;
        }
        delete item;
    }
}

// Makes one card fill `owner`. Call it once for an owner that has no layout yet, since a widget
// takes only one.
LumoraCard *moderationCardFrame(LumoraThemeScope &theme, QWidget *content, QWidget *owner)
{
    auto *outer = new QVBoxLayout(owner);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = new LumoraCard(theme, owner);
    card->setContent(content);
    outer->addWidget(card);
    return card;
}

ModerationBorderedBox::ModerationBorderedBox(LumoraThemeScope &theme, QWidget *parent)
    : QWidget(parent), _theme(theme), _column(new QVBoxLayout(this))
{
    // One pixel on each side keeps the children off the border drawn in paintEvent.
    _column->setContentsMargins(1, 1, 1, 1);
    _column->setSpacing(0);
    connect(&theme, &LumoraThemeScope::changed, this, qOverload<>(&QWidget::update));
}

void ModerationBorderedBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(_theme.palette().border, 1));
    painter.setBrush(Qt::NoBrush);
    // Half a pixel inward puts the 1-pixel line on whole pixels: a box 100 wide gets its edges at
    // 0.5 and 99.5, within the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

ModeratorAvatar::ModeratorAvatar(LumoraThemeScope &theme, const QString &name, QWidget *parent)
    : QWidget(parent), _theme(theme), _initial(initialOf(name))
{
    setFixedSize(48, 48);
    connect(&theme, &LumoraThemeScope::changed, this, qOverload<>(&QWidget::update));
}

// " anna " gives "A"; an empty or blank name gives "?".
QString ModeratorAvatar::initialOf(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("?");
    // The first code point, a surrogate pair kept whole.
    const qsizetype length = trimmed.at(0).isHighSurrogate() && trimmed.size() > 1 ? 2 : 1;
    return trimmed.left(length).toUpper();
}

void ModeratorAvatar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = _theme.accent();
    // The disc is the accent colour at 8 percent opacity, so the letter in full accent stays
    // readable on it.
    fill.setAlphaF(0.08);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(QRectF(rect()));
    painter.setPen(_theme.accent());
    painter.setFont(_theme.font(_theme.textTheme().titleMedium.withWeight(700)));
    painter.drawText(rect(), Qt::AlignCenter, _initial);
}

ModerationSelectableText::ModerationSelectableText(LumoraThemeScope &theme, const QString &text, bool small,
                                                   QWidget *parent)
    : QLabel(text, parent), _theme(theme), _small(small)
{
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setWordWrap(true);
    // Keeps QLabel from detecting rich text, so markup in the text appears as plain characters.
    setTextFormat(Qt::PlainText);
    restyle();
    connect(&theme, &LumoraThemeScope::changed, this, [this] { restyle(); });
}

// Starts from the label's present palette, so only the text colour changes and the other roles
// stay.
void ModerationSelectableText::restyle()
{
    setFont(_theme.font(_small ? _theme.textTheme().bodySmall : _theme.textTheme().bodyMedium));
    QPalette colors = palette();
    colors.setColor(QPalette::WindowText, _theme.palette().textPrimary);
    setPalette(colors);
}
#include "moc_moderation_view_parts.cpp"
