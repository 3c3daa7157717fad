#pragma once

#include <QHash>
#include <QString>

#include <optional>

class LumoraInput;
class QObject;
class SettingsTextDraft;

// Unsaved texts of the settings cards, kept by the screen's owner while the
// cards come and go: a language or developer-mode change builds the page
// anew, and what the streamer was typing must still be there. A draft is
// kept only while it differs from the stored value it started from; saving
// (the stored value catching up) drops it. Leaving the section, or the
// settings, is leaving without saving: everything kept goes (clearAll), and
// the cards built next start from the stored values.
class SettingsDraftStore {
public:
    // The kept draft of `key`, or none.
    std::optional<QString> value(const QString &key) const;
    // Keeps `text` as the draft of `key`, or drops it when it is the stored value.
    void set(const QString &key, const QString &text, const QString &stored);
    void clear(const QString &key) { _drafts.remove(key); }
    void clearAll() { _drafts.clear(); }
    bool isEmpty() const { return _drafts.isEmpty(); }

    // Shows the kept draft of `key` in `input` (when there is one and it
    // differs from `stored`), and keeps every edit of it.
    void bind(LumoraInput *input, const QString &key, const QString &stored);
    // The same for a shared draft object of a card.
    void bind(SettingsTextDraft *draft, const QString &key, const QString &stored);

private:
    QHash<QString, QString> _drafts;
};
