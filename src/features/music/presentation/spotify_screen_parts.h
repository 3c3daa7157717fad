#pragma once

#include "ui/localization/translator.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class LumoraButton;
class LumoraImageLoader;
class LumoraSwitch;
class LumoraThemeScope;
class SystemBrowser;
class Clock;

// What the Spotify screen's views draw and speak with; owned by the
// screen's owner, kept by the views for their life.
struct SpotifyScreenContext {
    LumoraThemeScope &theme;
    const Translator &translator;
    LumoraImageLoader &images;
    SystemBrowser &browser;
    Clock &clock;

    QString tr(const QString &key) const { return translator.text(key); }
};

// The small shapes the Spotify cards share with the other music pages: a
// titled setting with a switch, the framed service connection panel and the
// header of a collapsible test area.
namespace SpotifyScreenParts {

// Spotify's own green.
inline const QColor spotifyGreen{0x1E, 0xD7, 0x60};

// A title above a muted description, with a switch to the right.
QWidget *toggleRow(const SpotifyScreenContext &context, const QString &title, const QString &description, bool value,
                   std::function<void(bool)> onChanged, LumoraSwitch **control, QWidget *parent);

// A framed panel lightly tinted with the accent: an icon tile in the
// service's colour, the information and, to the right, the actions.
class ConnectionSurface final : public QWidget {
    Q_OBJECT
public:
    ConnectionSurface(LumoraThemeScope &theme, const QString &icon, const QColor &accent, QWidget *info,
                      QWidget *actions, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    LumoraThemeScope &_theme;
};

// The title ("Test & diagnostics" unless given) with its subtitle, and a
// show/hide button turning a chevron; disabled without a toggle action.
QWidget *diagnosticsHeader(const SpotifyScreenContext &context, const QString &subtitle, bool expanded,
                           std::function<void()> onToggle, LumoraButton **toggle, QWidget *parent);

} // namespace SpotifyScreenParts
