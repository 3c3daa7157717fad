#pragma once

#include "features/music_screen/presentation/music_view_context.h"
#include "ui/localization/translator.h"

#include <QColor>
#include <QString>

class LumoraImageLoader;
class LumoraThemeScope;
class SystemBrowser;
class Clock;

// Spotify's own green: the accent of its page.
inline const QColor spotifyGreen{0x1E, 0xD7, 0x60};

// What the Spotify screen's views draw and speak with; owned by the
// screen's owner, kept by the views for their life.
struct SpotifyScreenContext {
    LumoraThemeScope &theme;
    const Translator &translator;
    LumoraImageLoader &images;
    SystemBrowser &browser;
    Clock &clock;

    QString tr(const QString &key) const { return translator.text(key); }
    // The same for the music pages' shared parts (which open and copy nothing here).
    MusicViewContext musicView() const { return MusicViewContext{theme, translator, clock, {}, {}}; }
};
