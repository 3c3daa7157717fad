#pragma once

#include "ui/design_system/controls/lumora_chip.h"

#include <QString>
#include <QWidget>

class LumoraThemeScope;

// One capability of the account: an icon, a title with a toned chip, and a
// muted description below.
class YandexMusicInfoRow final : public QWidget {
    Q_OBJECT

public:
    YandexMusicInfoRow(LumoraThemeScope &theme, const QString &icon, const QString &title, const QString &label,
                       LumoraChipTone tone, const QString &description, QWidget *parent = nullptr);

    LumoraChip *chip() const { return _chip; }

private:
    LumoraChip *_chip;
};
