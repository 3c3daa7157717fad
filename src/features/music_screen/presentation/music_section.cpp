#include "features/music_screen/presentation/music_section.h"

MusicSectionInfo musicSectionInfo(MusicSection section)
{
    const QString playback = QStringLiteral("PLAYBACK");
    const QString services = QStringLiteral("SERVICES");
    switch (section) {
    case MusicSection::general:
        return {QStringLiteral("ui.musicSectionGeneral"), playback, QStringLiteral("assets/svg/settings.svg"),
                QStringLiteral("ui.musicSectionGeneralDescription"), QString(), true};
    case MusicSection::youtube:
        return {QStringLiteral("YouTube"), services, QStringLiteral("assets/svg/youtube.svg"),
                QStringLiteral("ui.musicSectionYouTubeDescription"), QStringLiteral("assets/svg/youtube.svg"), true};
    case MusicSection::yandexMusic:
        return {QStringLiteral("Yandex Music"), services, QStringLiteral("assets/svg/yandex-music.svg"),
                QStringLiteral("ui.musicSectionYandexDescription"), QStringLiteral("assets/svg/yandex-music.svg"),
                true};
    case MusicSection::vkMusic:
        return {QStringLiteral("VK Music"), services, QStringLiteral("assets/svg/vk-music.svg"),
                QStringLiteral("ui.musicSectionVkDescription"), QStringLiteral("assets/svg/vk-music.svg"), true};
    case MusicSection::appleMusic:
        return {QStringLiteral("Apple Music"), services, QStringLiteral("assets/svg/apple-music.svg"),
                QStringLiteral("ui.musicSectionAppleDescription"), QStringLiteral("assets/svg/apple-music.svg"),
                true};
    case MusicSection::spotify:
        return {QStringLiteral("Spotify"), services, QStringLiteral("assets/svg/spotify.svg"),
                QStringLiteral("ui.musicSectionSpotifyDescription"), QStringLiteral("assets/svg/spotify.svg"), true};
    }
    return {};
}

QStringList musicSectionGroups() { return {QStringLiteral("PLAYBACK"), QStringLiteral("SERVICES")}; }

QList<MusicSection> musicSectionsOf(const QString &group)
{
    QList<MusicSection> sections;
    for (const MusicSection section : enumValues<MusicSection>()) {
        const MusicSectionInfo info = musicSectionInfo(section);
        if (info.group == group && info.inNavigation)
            sections.append(section);
    }
    return sections;
}
