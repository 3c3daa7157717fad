#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class LumoraInput;
class LumoraText;
class LumoraThemeScope;

// A text entry with an optional caption above it: the caption (label medium),
// 8 px, and a framed LumoraInput with 12 px padding at both ends. Callers use
// one line or three. Focusing the field focuses its input's editor.
class LumoraTextField final : public QWidget {
    Q_OBJECT
public:
    LumoraTextField(LumoraThemeScope &theme, const std::optional<QString> &label, int maxLines = 1,
                    QWidget *parent = nullptr);

    LumoraInput *input() const { return _input; }
    LumoraText *label() const { return _label; }

private:
    LumoraText *_label = nullptr;
    LumoraInput *_input;
};
