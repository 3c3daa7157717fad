#pragma once

#include <QString>
#include <QWidget>

class LumoraCard;
class LumoraThemeScope;
class QLayout;
class QVBoxLayout;

// One card of a music page: an optional section title (with its subtitle)
// above the rows the page adds, in one column.
class MusicPageSection : public QWidget {
    Q_OBJECT

public:
    struct Options {
        QString title; // none when empty
        QString subtitle;
        int spacing = 12;
        bool accentStripe = false;
    };

    MusicPageSection(LumoraThemeScope &theme, const Options &options, QWidget *parent = nullptr);

    void addWidget(QWidget *widget);
    void addLayout(QLayout *layout);
    LumoraCard *card() const { return _card; }

private:
    LumoraCard *_card;
    QVBoxLayout *_column;
};
