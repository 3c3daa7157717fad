#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class LumoraInput;
class LumoraText;
class LumoraTextField;
class LumoraThemeScope;
class Translator;

// A labelled text field bound to one string of the draft. Every edit
// reports the whole text (untrimmed). setValue() from a rebuild takes a
// different value (a filter removed a character, another part of the editor
// changed it) with the cursor at its end and leaves an equal one alone, so
// typing keeps its cursor and selection.
//
// Under the box a note may say what became of the typed text, and a field
// with a length limit may count its characters as they are typed, so the
// streamer sees the limit before the field stops taking characters.
class LumoraLinksDraftInput final : public QWidget {
    Q_OBJECT

public:
    struct Options {
        QString hint;
        QString prefix;
        int lines = 1;
        std::optional<int> length;
        // Shows "count / limit" under the box (with a length and a translator).
        bool counter = false;
        const Translator *translator = nullptr;
    };

    LumoraLinksDraftInput(LumoraThemeScope &theme, const QString &label, const QString &value,
                          std::function<void(const QString &)> onChanged, Options options, QWidget *parent = nullptr);

    LumoraInput *input() const;
    QString text() const;
    void setValue(const QString &value);
    // A line under the box; an empty text hides it.
    void setNote(const QString &note);
    QString note() const;
    // "count / limit", empty without a counter.
    QString counterText() const;

private:
    void updateCounter();

    LumoraTextField *_field;
    LumoraText *_note = nullptr;
    LumoraText *_counter = nullptr;
    std::optional<int> _length;
    const Translator *_translator = nullptr;
};
