#pragma once

#include "ui/design_system/controls/lumora_kit_texts.h"
#include "ui/design_system/controls/lumora_line_cache.h"
#include "ui/design_system/theme/lumora_theme.h"

#include <QObject>

#include <memory>

class Clock;
class ScheduledTimer;
class Translator;

// The theme in force for a window's view tree. The application root owns one
// and passes it to every screen and control, which read their colours and
// metrics from it when they paint and repaint on changed().
//
// setTheme() moves to a new theme over 200 ms (linear), interpolating every
// value, so a switch of mode or accent glides; changed() fires on every step.
// With animations off (reduced motion, offscreen rendering) it jumps, and the
// controls' own transitions jump too.
//
// It also carries the window's Translator for the texts the kit shows of its
// own (kitTexts()): a control reads them in the interface language in force
// when it is built or painted, and the lines its texts laid out lately
// (lineCache()).
class LumoraThemeScope final : public QObject {
    Q_OBJECT
public:
    LumoraThemeScope(Clock &clock, const Translator &translator, LumoraTheme initial, QObject *parent = nullptr);
    ~LumoraThemeScope() override;

    // The theme as drawn now (between two themes while a change runs).
    const LumoraTheme &theme() const { return _current; }
    // The theme a running change ends on.
    const LumoraTheme &targetTheme() const { return _target; }
    bool isChanging() const;

    void setTheme(const LumoraTheme &theme);

    bool animationsEnabled() const { return _animationsEnabled; }
    void setAnimationsEnabled(bool enabled);

    // Timers of the kit (theme changes, tooltip delays) run on this clock.
    Clock &clock() const { return _clock; }

    // "Cancel", "Close", "Select an option"… in the interface language.
    LumoraKitTexts kitTexts() const { return LumoraKitTexts(_translator); }

    // Shortcuts into theme().
    const LumoraPalette &palette() const { return _current.palette(); }
    const LumoraComponentTheme &components() const { return _current.components(); }
    const LumoraPageTheme &pageTheme() const { return _current.pageTheme(); }
    const LumoraNavigationTheme &navigationTheme() const { return _current.navigationTheme(); }
    const LumoraWorkspaceTheme &workspaceTheme() const { return _current.workspaceTheme(); }
    const LumoraTextTheme &textTheme() const { return _current.textTheme(); }
    QColor accent() const { return _current.accent(); }
    QFont font(const LumoraTextStyle &style) const { return _current.font(style); }

    // The single lines the window's texts have laid out lately, shared.
    LumoraLineCache &lineCache() { return _lineCache; }

signals:
    void changed();

private:
    void step();
    void finish();

    Clock &_clock;
    const Translator &_translator;
    LumoraTheme _from;
    LumoraTheme _target;
    LumoraTheme _current;
    bool _animationsEnabled = true;
    std::chrono::microseconds _startedAt{0};
    std::unique_ptr<ScheduledTimer> _frameTimer;
    std::unique_ptr<ScheduledTimer> _endTimer;
    LumoraLineCache _lineCache;
};
