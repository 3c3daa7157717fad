#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class LumoraInput;
class LumoraTextField;
class LumoraThemeScope;

// A labelled text field bound to one string of the draft. Every edit
// reports the whole text (untrimmed). setValue() from a rebuild takes a
// different value (a filter removed a character, another part of the editor
// changed it) with the cursor at its end and leaves an equal one alone, so
// typing keeps its cursor and selection.
class LumoraLinksDraftInput final : public QWidget {
    Q_OBJECT

public:
    struct Options {
        QString hint;
        QString prefix;
        int lines = 1;
        std::optional<int> length;
    };

    LumoraLinksDraftInput(LumoraThemeScope &theme, const QString &label, const QString &value,
                          std::function<void(const QString &)> onChanged, Options options, QWidget *parent = nullptr);

    LumoraInput *input() const;
    QString text() const;
    void setValue(const QString &value);

private:
    LumoraTextField *_field;
};
