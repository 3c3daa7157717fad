#pragma once

#include "ui/design_system/controls/lumora_chip.h"

#include <QString>
#include <QStringList>

#include <optional>

struct SettingsViewContext;

// The template a draft stands for: the draft itself (not trimmed) when it has
// any non-blank character, else the default "{name}: {message}".
QString effectiveTtsTemplateDraft(const QString &text);

// The status line of the hosted voice catalog, with the number of voices
// offered in the speech language when it is loaded.
QString ttsCatalogStatusLabel(const SettingsViewContext &context, const QString &status, int count);
LumoraChipTone ttsCatalogStatusTone(const QString &status);

// "Google Gemini", the installed system voices (id "windows"), or Lumora
// Standard for any other id, in the interface language.
QString ttsProviderLabel(const SettingsViewContext &context, const QString &providerId);

// What the audio output select shows for a device: the system's default
// output (id "auto") in the interface language, any other device by its label.
QString ttsAudioOutputLabel(const SettingsViewContext &context, const QString &deviceId, const QString &label);

// The installed voices' speaking rate: "+3", "0", "-2".
QString ttsWindowsRateText(int rate);

// The speech languages offered ("en", "ru", "uk", "ja", "ko") and the one a
// stored code shows as ("en" for none or any other language).
QStringList ttsSpeechLanguageCodes();
QString ttsShownSpeechLanguage(const std::optional<QString> &stored);
