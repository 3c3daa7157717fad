#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class LumoraText;
class LumoraThemeScope;
class QBoxLayout;

// A setting's text (label and optional description) with its control: side
// by side (text first, 24 px, control) when the row is at least the
// stacking width wide, else the control 12 px under the text. 8 px above
// and below. A disabled row shows its texts muted.
class SettingsLabeledRow : public QWidget {
    Q_OBJECT

public:
    struct Options {
        QString label = {};
        std::optional<QString> description = std::nullopt;
        QWidget *control = nullptr;
        bool enabled = true;
        Qt::Alignment wideAlignment = Qt::AlignVCenter;
        int stackingWidth = 420;
    };

    SettingsLabeledRow(LumoraThemeScope &theme, Options options, QWidget *parent = nullptr);

    bool isStacked() const { return _stacked; }
    bool isRowEnabled() const { return _enabled; }
    QWidget *control() const { return _control; }
    LumoraText *labelText() const { return _label; }
    LumoraText *descriptionText() const { return _description; }
    int stackingWidth() const { return _stackingWidth; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange(bool stacked);

    QWidget *_control;
    QWidget *_textBlock;
    LumoraText *_label;
    LumoraText *_description = nullptr;
    QBoxLayout *_layout;
    bool _enabled;
    Qt::Alignment _wideAlignment;
    int _stackingWidth;
    bool _stacked = false;
};
