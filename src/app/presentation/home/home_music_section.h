#pragma once

#include <QWidget>

#include <functional>

class MusicScreenSource;
struct ShellContext;

// The Music section of the home screen over the signed-in account: the
// music screen with the Yandex Music and Apple Music pages. `spotifyPage`
// builds the Spotify page; without it that section shows its placeholder.
QWidget *buildHomeMusicSection(const ShellContext &context, MusicScreenSource &source,
                               std::function<QWidget *()> spotifyPage);
