/*
 * Turns the controller's mode, accent and profile into a concrete theme and hands it to the scope.
 * After the first refresh() in the constructor, two things lead there again: the controller's
 * changed() signal, and a palette change of the application while the mode is "system". Controller
 * and scope are held by reference, so both must outlive the binding.
 */
#include "ui/design_system/theme/lumora_theme_binding.h"

#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

LumoraThemeBinding::LumoraThemeBinding(LumoraThemeController &controller, LumoraThemeScope &scope,
                                       SystemPrefersDark systemPrefersDark, QObject *parent)
    : QObject(parent), _controller(controller), _scope(scope), _systemPrefersDark(std::move(systemPrefersDark))
{
    // With animations off, setTheme() ends in finish() at once, so the first theme does not glide.
    // The setting is read beforehand and put back, so a scope that came with animations off keeps
    // them off.
    const bool animations = _scope.animationsEnabled();
    _scope.setAnimationsEnabled(false);
    refresh();
    _scope.setAnimationsEnabled(animations);
    connect(&_controller, &LumoraThemeController::changed, this, &LumoraThemeBinding::refresh);
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

LumoraTheme LumoraThemeBinding::resolve(LumoraThemeMode mode, const QColor &accent, bool systemDark,
                                        const LumoraDesignProfile &profile)
{
    const bool dark = mode == LumoraThemeMode::dark || (mode == LumoraThemeMode::system && systemDark);
    return dark ? LumoraTheme::dark(accent, profile) : LumoraTheme::light(accent, profile);
}

bool LumoraThemeBinding::desktopPrefersDark()
{
    // Without a GUI application there is no palette to ask, so the answer is dark, as in refresh()
    // when no function was given.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return true;
    const QPalette palette = QGuiApplication::palette();
    // Dark means the window is darker than its text: lightness 30 against 220 gives true, equal
    // values give false.
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

void LumoraThemeBinding::refresh()
{
    const bool systemDark = _systemPrefersDark ? _systemPrefersDark() : true;
    _scope.setTheme(resolve(_controller.themeMode(), _controller.accentColor(), systemDark, _controller.profile()));
}

bool LumoraThemeBinding::eventFilter(QObject *watched, QEvent *event)
{
    // A filter on the application object also sees events bound for other objects, hence the test
    // on watched. In the light and dark modes the desktop has no say, so nothing is rebuilt.
    if (event->type() == QEvent::ApplicationPaletteChange && watched == QCoreApplication::instance()
        && _controller.themeMode() == LumoraThemeMode::system)
        refresh();
    return QObject::eventFilter(watched, event);
}

#include "moc_lumora_theme_binding.cpp"
