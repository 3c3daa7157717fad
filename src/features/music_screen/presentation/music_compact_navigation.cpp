/*
 * Builds a row of a label and a select whose entries get their text from entryText. The sections
 * are gathered group by group and then sorted, and a choice goes straight to onSelect; the widget
 * keeps no selection besides the select's own.
 */
#include "features/music_screen/presentation/music_compact_navigation.h"

#include "features/music_screen/presentation/music_navigation_panel.h"
#include "features/music_screen/presentation/music_view_context.h"
#include "ui/design_system/controls/lumora_select.h"
#include "ui/design_system/controls/lumora_text.h"

#include <QHBoxLayout>

QString MusicCompactNavigation::entryText(const MusicViewContext &context, MusicSection section)
{
    const MusicSectionInfo info = musicSectionInfo(section);
    QString text = musicGroupLabel(context, info.group) + QStringLiteral(" · ") + musicSectionText(context, info.label);
    if (section == MusicSection::spotify)
        text += QStringLiteral(" · ") + context.tr(QStringLiteral("ui.comingSoonStatus"));
    return text;
}

MusicCompactNavigation::MusicCompactNavigation(const MusicViewContext &context, MusicSection selected,
                                               std::function<void(MusicSection)> onSelect, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("musicCompactNavigation"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(new LumoraText(context.theme, context.tr(QStringLiteral("ui.musicSectionLabel")),
                                  [](const LumoraTextTheme &t) { return t.labelLarge; }, LumoraTextColor::muted));
    // The text function holds the address of the caller's context, not a copy, so the context must
    // outlive the select.
    const MusicViewContext *shown = &context;
    _select = new LumoraSelect<MusicSection>(
        context.theme, [shown](const MusicSection &section) { return entryText(*shown, section); });
    QList<MusicSection> offered;
    for (const QString &group : musicSectionGroups())
        offered += musicSectionsOf(group);
    // Gathering by group yields the order of the groups; sorting replaces it with the order of the
    // MusicSection values.
    std::sort(offered.begin(), offered.end());
    _select->setItems(offered);
    _select->setValue(selected);
    // Attached after the first value is set, so filling the select cannot call onSelect.
    _select->setOnChanged([onSelect](const MusicSection &section) { onSelect(section); });
    row->addWidget(_select, 1);
}

#include "moc_music_compact_navigation.cpp"
