#pragma once

#include "ui/design_system/controls/lumora_chip.h"

#include <QString>
#include <QWidget>

#include <optional>

class LumoraSvgIcon;
class LumoraText;
class LumoraThemeScope;

// A tinted box (the tone's colour at 8 %, bordered at 24 %) with an
// optional icon, an optional bold title, the text and an optional action.
class SettingsNotice final : public QWidget {
    Q_OBJECT

public:
    struct Options {
        std::optional<QString> title = std::nullopt;
        QString text = {};
        std::optional<QString> icon = std::nullopt;
        LumoraChipTone tone = LumoraChipTone::neutral;
        QWidget *action = nullptr;
    };

    SettingsNotice(LumoraThemeScope &theme, Options options, QWidget *parent = nullptr);

    LumoraChipTone tone() const { return _tone; }
    const QString &text() const { return _text; }
    QColor toneColor() const;
    LumoraText *textView() const { return _textView; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    LumoraThemeScope &_theme;
    LumoraChipTone _tone;
    QString _text;
    LumoraSvgIcon *_icon = nullptr;
    LumoraText *_textView;
};
