#pragma once

#include <QPointer>

#include <functional>

class LumoraLocalization;
class LumoraThemeController;
class QWidget;
class SettingsAccountPort;
class SettingsCorePort;
class SettingsOverlayPort;
class SettingsSpeechPort;
class SettingsSummaryPort;
class SettingsUpdatePort;
class SettingsWindowPort;
class YouTubeTemporaryDiagnostics;

// The controllers the settings cards show and drive, handed down by the
// home screen. A card whose controller is missing is left out.
struct SettingsScreenServices {
    QPointer<LumoraThemeController> themes;
    QPointer<LumoraLocalization> localization;
    QPointer<SettingsCorePort> core;
    QPointer<SettingsSpeechPort> speech;
    QPointer<SettingsSummaryPort> summary;
    QPointer<SettingsWindowPort> window;
    QPointer<SettingsUpdatePort> updates;
    QPointer<SettingsOverlayPort> overlay;
    QPointer<SettingsAccountPort> account;
    QPointer<YouTubeTemporaryDiagnostics> diagnostics;
    // A tap on an accent swatch, with the preset's index (the developer
    // tools' hidden unlock counts them).
    std::function<void(int presetIndex)> onAccentTap;
    // Takes the streamer to the stream page.
    std::function<void()> onOpenStream;
    // The stream history page; none shows an empty page.
    std::function<QWidget *()> buildHistoryPage;
};
