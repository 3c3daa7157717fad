#pragma once

#include <QWidget>

class LumoraThemeScope;

// A full-width line 1 px high in the palette's border colour.
class SettingsDivider final : public QWidget {
    Q_OBJECT

public:
    explicit SettingsDivider(LumoraThemeScope &theme, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    LumoraThemeScope &_theme;
};
