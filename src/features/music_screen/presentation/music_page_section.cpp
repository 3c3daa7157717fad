/*
 * Wraps a card around one vertical column and appends whatever the page adds to the end of it,
 * below the title if there is one.
 */
#include "features/music_screen/presentation/music_page_section.h"

#include "ui/design_system/controls/lumora_card.h"
#include "ui/design_system/controls/lumora_section_title.h"

#include <QVBoxLayout>

MusicPageSection::MusicPageSection(LumoraThemeScope &theme, const Options &options, QWidget *parent)
    : QWidget(parent), _card(new LumoraCard(theme, this))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_card);
    _card->setAccentStripe(options.accentStripe);
    auto *body = new QWidget;
    _column = new QVBoxLayout(body);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(options.spacing);
    // Without a title the subtitle is not shown either, since both belong to the same title
    // widget.
    if (!options.title.isEmpty())
        _column->addWidget(new LumoraSectionTitle(theme, options.title, options.subtitle));
    _card->setContent(body);
}

// Rows appear in the order of the calls, with options.spacing between them.
void MusicPageSection::addWidget(QWidget *widget) { _column->addWidget(widget); }

void MusicPageSection::addLayout(QLayout *layout) { _column->addLayout(layout); }

#include "moc_music_page_section.cpp"
