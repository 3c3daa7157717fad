#pragma once

#include "features/music_screen/presentation/music_section.h"

#include "ui/design_system/controls/lumora_select.h"

#include <QWidget>

#include <functional>

struct MusicViewContext;

// The section choice of narrow windows: a label and a select of the offered
// sections, each read as "group · section" (Spotify with " · coming soon").
class MusicCompactNavigation final : public QWidget {
    Q_OBJECT

public:
    MusicCompactNavigation(const MusicViewContext &context, MusicSection selected,
                           std::function<void(MusicSection)> onSelect, QWidget *parent = nullptr);

    LumoraSelect<MusicSection> *select() const { return _select; }
    // The entry text of a section.
    static QString entryText(const MusicViewContext &context, MusicSection section);

private:
    LumoraSelect<MusicSection> *_select;
};
