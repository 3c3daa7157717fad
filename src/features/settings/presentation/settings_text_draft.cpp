/*
 * Holds one editable text and signals after storing a new value, so listeners already read it.
 */
#include "features/settings/presentation/settings_text_draft.h"

SettingsTextDraft::SettingsTextDraft(QString text, QObject *parent) : QObject(parent), _text(std::move(text)) {}

void SettingsTextDraft::setText(const QString &text)
{
    if (text == _text)
        return;
    _text = text;
    Q_EMIT changed();
}

#include "moc_settings_text_draft.cpp"
