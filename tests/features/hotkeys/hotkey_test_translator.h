/*
 * Serves translation lookups from a fixed table in memory, so tests of hotkey messages can compare
 * exact English text without loading real translations. The table is filled when the object is
 * built and only read afterwards.
 */
#pragma once

#include "ui/localization/translator.h"

#include <QHash>
#include <QString>

// Fixed English texts for the hotkey keys that carry values; any other key
// comes back as itself.
class HotkeyTestTranslator final : public Translator {
public:
    // The key doubles as the default value, so a lookup never turns into an empty text. Overriding
    // this one overload would hide the others of Translator, hence the using line after it.
    QString text(const QString &key) const override { return _texts.value(key, key); }
    using Translator::text;

private:
    // Placeholders such as {error} come back unfilled from the lookup above, so their spelling
    // must match the names used to fill them.
    QHash<QString, QString> _texts{
        {QStringLiteral("ui.toggleTTS_a2fabf"), QStringLiteral("Toggle speech")},
        {QStringLiteral("ui.hotkeySkipTts"), QStringLiteral("Skip")},
        {QStringLiteral("ui.hotkeyClearQueue"), QStringLiteral("Clear queue")},
        {QStringLiteral("ui.hotkeyMarkMoment"), QStringLiteral("Mark moment")},
        {QStringLiteral("ui.hotkeyToggleOverlay"), QStringLiteral("Toggle overlay")},
        {QStringLiteral("ui.hotkeyInitFailed"), QStringLiteral("Hotkeys unavailable: {error}")},
        {QStringLiteral("ui.hotkeyRegistrationFailed"), QStringLiteral("Not registered: {error}")},
        {QStringLiteral("ui.hotkeyActionFailed"), QStringLiteral("{action} failed: {error}")},
        {QStringLiteral("ui.hotkeyAlreadyAssigned"), QStringLiteral("Already used by {action}.")},
        {QStringLiteral("ui.hotkeyReplaceFailed"), QStringLiteral("Could not replace {shortcut}: {error}")},
        {QStringLiteral("ui.hotkeyRegisterFailed"), QStringLiteral("Could not register {shortcut}: {error}")},
        {QStringLiteral("ui.hotkeyRestoreFailed"), QStringLiteral("Could not restore {shortcut}: {error}")},
        {QStringLiteral("ui.hotkeySaveFailed"), QStringLiteral("Could not save {shortcut}: {error}")},
        {QStringLiteral("ui.hotkeyRecordingFailed"), QStringLiteral("Could not record: {error}")},
        {QStringLiteral("ui.hotkeySaveDefaultsFailed"), QStringLiteral("Could not save the defaults: {error}")},
    };
};
