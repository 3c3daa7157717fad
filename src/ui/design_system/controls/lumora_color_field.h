#pragma once


#include <QColor>
#include <QCoroTask>
#include <QWidget>

#include <optional>

class LumoraFieldBox;
class LumoraThemeScope;

// The form row of a colour setting: the caption (with an optional element
// such as a reset link) beside a box with a swatch of the colour over the
// transparency pattern and its "#RRGGBBAA" text. A value that is not a CSS
// hex colour shows (and opens the picker on) white. A tap opens the colour
// picker titled with the label; an applied colour is reported as
// "#RRGGBBAA".
class LumoraColorField final : public QWidget {
    Q_OBJECT
public:
    LumoraColorField(LumoraThemeScope &theme, const QString &label, const std::optional<QString> &description = {},
                     QWidget *resetAction = nullptr, QWidget *parent = nullptr);

    void setValue(const QString &value);
    const QString &value() const { return _value; }
    // The colour shown: the value, or white when it does not parse.
    QColor shownColor() const;
    QString shownText() const;
    QWidget *box() const;

    QCoro::Task<> pick();

signals:
    void changed(const QString &hex);

private:
    LumoraThemeScope &_theme;
    QString _label;
    QString _value;
    LumoraFieldBox *_box;
};
