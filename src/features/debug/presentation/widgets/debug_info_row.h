#pragma once

#include <QWidget>

class DebugSelectableText;
class LumoraText;
class LumoraThemeScope;

// A label and value row of the developer tabs: the label muted in a
// 64 px column, the value selectable and wrapping in the rest.
class DebugInfoRow final : public QWidget {
    Q_OBJECT

public:
    DebugInfoRow(LumoraThemeScope &theme, const QString &label, const QString &value, QWidget *parent = nullptr);

    QString label() const;
    QString value() const;
    void setValue(const QString &value);

private:
    LumoraText *_label;
    DebugSelectableText *_value;
};
