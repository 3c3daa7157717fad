/*
 * Lays out a generated summary as an icon beside a column of title and selectable text, over a
 * tinted background. Title and body are made well-formed Unicode before they reach a widget.
 * Colours follow the theme in two ways: the constructor's restyle step sets the icon and body text
 * again on each theme change, while paintEvent() reads the accent and panel colours afresh.
 */
#include "features/stream/presentation/stream_summary_chat_item.h"

#include "ui/design_system/controls/lumora_svg_icon.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "core/common/well_formed_unicode.h"
#include "features/stream/presentation/stream_platform_style.h"
#include "features/stream/presentation/stream_selectable_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

StreamSummaryChatItem::StreamSummaryChatItem(LumoraThemeScope &theme, const QString &title, const QString &text,
                                             QWidget *parent)
    : QWidget(parent), _theme(theme), _title(ensureWellFormedUnicode(title))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(18, 12, 16, 12);
    row->setSpacing(12);
    auto *icon = new LumoraSvgIcon(QStringLiteral("assets/svg/sparkle.svg"), 16, theme.accent(), this);
    row->addWidget(icon, 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    column->addWidget(new LumoraText(
        theme, _title, [](const LumoraTextTheme &t) { return t.labelSmall.withWeight(700); },
        [](const LumoraTheme &t) { return t.accent(); }, this));
    _text = new StreamSelectableText(this);
    _text->setFont(theme.font(theme.textTheme().bodyMedium));
    _text->setPlainText(ensureWellFormedUnicode(text));
    // Recoloured with the theme: a summary already on screen follows a switch.
    const auto restyle = [this, icon, scope = &theme] {
        icon->setColor(scope->accent());
        QPalette colors = _text->palette();
        colors.setColor(QPalette::Text, scope->palette().textPrimary);
        _text->setPalette(colors);
    };
    // Run once by hand because the signal only reports later changes. Naming this as the
    // connection's context ends it with the widget, so the captured pointers are not used after
    // destruction.
    restyle();
    connect(&theme, &LumoraThemeScope::changed, this, restyle);
    column->addWidget(_text);
    row->addLayout(column, 1);
}

QString StreamSummaryChatItem::text() const
{
    // Reads back from the widget, so callers get the cleaned text and not the raw constructor
    // argument.
    return _text->toPlainText();
}

void StreamSummaryChatItem::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor accent = _theme.accent();
    const QColor panel = LumoraWorkspacePalette::resolve(_theme.theme()).panelSurface;
    // The background mixes a 4 percent share of the accent with the panel surface; the 2 px bar on
    // the left edge is painted afterwards so that it stays on top.
    painter.fillRect(rect(), streamBlend(accent, 0.04, panel));
    painter.fillRect(QRectF(0, 0, 2, height()), streamWithAlpha(accent, 0.72));
}

#include "moc_stream_summary_chat_item.cpp"
