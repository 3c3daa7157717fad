#pragma once

#include <QString>

#include <optional>

// A track link of the service's web site, e.g.
// "https://music.yandex.ru/album/7/track/42". The ids go into API paths, so
// only links whose track id (and album id, when there is one) are plain
// digits are taken; anything else is not a supported link.
struct YandexMusicTrackLink {
    QString trackId;
    std::optional<QString> albumId;

    // `siteHost` is the web site's host under its main country domain
    // ("music.yandex.ru"); the same site under another country domain
    // ("music.yandex.com") is accepted, with or without "www.".
    static std::optional<YandexMusicTrackLink> parse(const QString &text, const QString &siteHost);
    static bool isSupported(const QString &text, const QString &siteHost) { return parse(text, siteHost).has_value(); }
    // True for a non-empty run of ASCII digits.
    static bool isNumericId(const QString &id);
};
