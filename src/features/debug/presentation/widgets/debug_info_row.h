#pragma once

#include <QList>
#include <QWidget>

class DebugSelectableText;
class LumoraText;
class LumoraThemeScope;

// A label and value row of the developer tabs: the label muted in a column
// of at least 64 px, the value selectable and wrapping in the rest. The
// label wraps only between words: a word wider than the column (a long word
// of another language) widens the column instead of being broken.
class DebugInfoRow final : public QWidget {
    Q_OBJECT

public:
    static constexpr int minimumLabelWidth = 64;
    static constexpr int maximumLabelWidth = 160;

    DebugInfoRow(LumoraThemeScope &theme, const QString &label, const QString &value, QWidget *parent = nullptr);

    QString label() const;
    QString value() const;
    void setValue(const QString &value);
    int labelWidth() const;
    void setLabelWidth(int width);

    // Gives the rows of one list the same label column: the widest they need.
    static void align(const QList<DebugInfoRow *> &rows);

private:
    LumoraText *_label;
    DebugSelectableText *_value;
};
