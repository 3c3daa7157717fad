#pragma once

#include <QWidget>

class LumoraThemeScope;

// A label in the medium label style, 8 px, then its control, left-aligned.
class SettingsField final : public QWidget {
    Q_OBJECT

public:
    SettingsField(LumoraThemeScope &theme, const QString &label, QWidget *control, QWidget *parent = nullptr);

    QWidget *control() const { return _control; }

private:
    QWidget *_control;
};
