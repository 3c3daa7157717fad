#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class LumoraSwitch;
class LumoraThemeScope;
class QBoxLayout;

// A labelled setting: the title above a muted description, with the control
// to their right from a width of 560, below them when narrower; 8 px of
// space above and below.
class MusicSettingRow : public QWidget {
    Q_OBJECT

public:
    static constexpr int wideFrom = 560;

    MusicSettingRow(LumoraThemeScope &theme, const QString &title, const QString &description, QWidget *control,
                    bool alignTop, QWidget *parent = nullptr);

    QWidget *control() const { return _control; }
    bool isWide() const { return _wide; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange(bool wide);

    QWidget *_texts;
    QWidget *_control;
    QBoxLayout *_layout;
    bool _alignTop;
    bool _wide = true;
};

// A setting switched on and off: a MusicSettingRow whose control is a switch.
class MusicToggleSettingRow final : public MusicSettingRow {
    Q_OBJECT

public:
    MusicToggleSettingRow(LumoraThemeScope &theme, const QString &title, const QString &description, bool value,
                          std::function<void(bool)> onChanged, QWidget *parent = nullptr);

    LumoraSwitch *toggle() const;
};
