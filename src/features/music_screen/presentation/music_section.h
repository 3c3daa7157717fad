#pragma once

#include "core/common/enum_names.h"

#include <QList>
#include <QString>

// The sections of the music screen, in navigation order.
enum class MusicSection { general, youtube, yandexMusic, vkMusic, appleMusic, spotify };

template<>
struct EnumNames<MusicSection> {
    static constexpr std::array<std::string_view, 6> names{"general",    "youtube",    "yandexMusic",
                                                           "vkMusic",    "appleMusic", "spotify"};
};

// How a section is offered: its label and description (localization keys
// when they begin with "ui.", shown unchanged otherwise), its group
// ("PLAYBACK" or "SERVICES"), its icon, an optional brand icon drawn in its
// own colours, and whether the navigation offers it.
struct MusicSectionInfo {
    QString label;
    QString group;
    QString icon;
    QString description;
    QString brandIcon;
    bool inNavigation = true;
};

MusicSectionInfo musicSectionInfo(MusicSection section);
// The groups in their order.
QStringList musicSectionGroups();
// The offered sections of a group, in enumeration order.
QList<MusicSection> musicSectionsOf(const QString &group);
