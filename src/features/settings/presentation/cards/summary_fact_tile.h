#pragma once

#include "features/settings/presentation/rows/settings_box.h"

class LumoraText;

// A small fact of the AI assistant's hero: an icon tile, the label (muted)
// over the value (bold), in a raised box at least 176 px wide.
class SummaryFactTile final : public SettingsBox {
    Q_OBJECT

public:
    SummaryFactTile(LumoraThemeScope &theme, const QString &icon, const QString &label, const QString &value,
                    QWidget *parent = nullptr);

    const QString &icon() const { return _icon; }
    LumoraText *labelText() const { return _label; }
    LumoraText *valueText() const { return _value; }

private:
    QString _icon;
    LumoraText *_label;
    LumoraText *_value;
};
