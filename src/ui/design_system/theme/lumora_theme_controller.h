#pragma once

#include "ui/design_system/theme/lumora_design_profile.h"
#include "ui/design_system/theme/lumora_palette.h"
#include "ui/design_system/theme/lumora_theme_preferences_store.h"
#include "core/common/enum_names.h"

#include <QObject>

#include <optional>

enum class LumoraThemeMode { light, dark, system };

template <>
struct EnumNames<LumoraThemeMode> {
    static constexpr std::array<std::string_view, 3> names{"light", "dark", "system"};
};

// The user's two appearance choices, theme mode and accent preset, kept in
// "ui_preferences.json". One controller lives for the whole process; the
// application root creates it, calls initialize() before showing any view,
// and binds a LumoraThemeScope to it (LumoraThemeBinding).
class LumoraThemeController final : public QObject {
    Q_OBJECT
public:
    explicit LumoraThemeController(LumoraThemePreferencesStore store, QObject *parent = nullptr);
    // A write that is still waiting runs before the controller goes.
    ~LumoraThemeController() override;

    // Reads the file: a missing, unknown or non-text member takes its default
    // (dark, lavender), the other member is still read. Neither notifies nor
    // writes.
    void initialize();

    LumoraThemeMode themeMode() const { return _themeMode; }
    LumoraAccentPreset accentPreset() const { return _accentPreset; }
    QColor accentColor() const { return accentPresetColor(_accentPreset); }
    const LumoraDesignProfile &profile() const { return _profile; }
    const LumoraThemePreferencesStore &store() const { return _store; }

    // An equal value does nothing. Otherwise: store, notify, then write the
    // file from the event loop (several changes in one turn write once, and
    // the file always ends with the last choice).
    void setThemeMode(LumoraThemeMode mode);
    void setAccent(LumoraAccentPreset preset);

    // Writes a pending change now (also done by the destructor).
    void flush();

signals:
    void changed();

private:
    void scheduleWrite();

    LumoraThemePreferencesStore _store;
    const LumoraDesignProfile &_profile = LumoraDesignProfile::standard();
    LumoraThemeMode _themeMode = LumoraThemeMode::dark;
    LumoraAccentPreset _accentPreset = LumoraAccentPreset::lavender;
    bool _writePending = false;
};
