/*
 * Builds one row entirely in its constructor: an icon column at its natural width and, taking the
 * remaining width, a text column with the title and chip above a wrapping description. Afterwards
 * only the chip is kept as a member, so it is the part a caller can still reach through chip().
 */
#include "features/yandex_music/presentation/yandex_music_info_row.h"

#include "ui/design_system/controls/lumora_svg_icon.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_wrap_layout.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

YandexMusicInfoRow::YandexMusicInfoRow(LumoraThemeScope &theme, const QString &icon, const QString &title,
                                       const QString &label, LumoraChipTone tone, const QString &description,
                                       QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(12);
    // The icon has its own column with a stretch below it, so it stays at the top beside the title
    // when the description runs to several lines.
    auto *iconColumn = new QVBoxLayout;
    iconColumn->setContentsMargins(0, 2, 0, 0);
    iconColumn->addWidget(new LumoraSvgIcon(icon, 18, theme.palette().textMuted));
    iconColumn->addStretch(1);
    row->addLayout(iconColumn);
    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    // The title and chip share a wrapping layout, which lets the chip move below a long title in a
    // narrow row.
    auto *head = new QWidget;
    auto *wrap = new LumoraWrapLayout(Qt::AlignLeft | Qt::AlignVCenter, 8, 6, head);
    wrap->addWidget(new LumoraText(theme, title, [](const LumoraTextTheme &t) { return t.titleSmall; },
                                   LumoraTextColor::primary));
    _chip = new LumoraChip(theme, label, tone);
    wrap->addWidget(_chip);
    column->addWidget(head);
    auto *text = new LumoraText(theme, description, [](const LumoraTextTheme &t) { return t.bodySmall; },
                                LumoraTextColor::muted);
    text->setWrap(true);
    column->addWidget(text);
    row->addLayout(column, 1);
}

#include "moc_yandex_music_info_row.cpp"
