#pragma once

#include "ui/design_system/theme/lumora_theme.h"
#include "ui/design_system/theme/lumora_theme_controller.h"

#include <QObject>

#include <functional>

class LumoraThemeScope;

// Keeps a theme scope on the theme the controller's choices call for: the
// light or dark theme built on the accent preset's colour, chosen by the
// theme mode ("system" follows the desktop's light or dark appearance).
// The first theme is set at once, every later change glides.
class LumoraThemeBinding final : public QObject {
    Q_OBJECT
public:
    using SystemPrefersDark = std::function<bool()>;

    LumoraThemeBinding(LumoraThemeController &controller, LumoraThemeScope &scope,
                       SystemPrefersDark systemPrefersDark = desktopPrefersDark, QObject *parent = nullptr);

    // The theme for a mode, an accent and the desktop's appearance.
    static LumoraTheme resolve(LumoraThemeMode mode, const QColor &accent, bool systemDark,
                               const LumoraDesignProfile &profile = LumoraDesignProfile::standard());
    // Whether the desktop's application palette is dark.
    static bool desktopPrefersDark();

    // Re-reads the desktop's appearance (called on palette changes).
    void refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    LumoraThemeController &_controller;
    LumoraThemeScope &_scope;
    SystemPrefersDark _systemPrefersDark;
};
