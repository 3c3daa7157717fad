#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class LumoraText;
class LumoraThemeScope;

// The caption of a settings row: the label (label medium) with an optional
// element at its right (the studio's reset link), and under it an optional
// description in body small, muted.
class LumoraFieldLabel final : public QWidget {
    Q_OBJECT
public:
    LumoraFieldLabel(LumoraThemeScope &theme, const QString &label, const std::optional<QString> &description = {},
                     QWidget *resetAction = nullptr, QWidget *parent = nullptr);

    LumoraText *labelText() const { return _label; }
    LumoraText *descriptionText() const { return _description; }

private:
    LumoraText *_label;
    LumoraText *_description = nullptr;
};
