#pragma once

#include <QString>
#include <QWidget>

class LumoraImageLoader;
class LumoraThemeScope;

// A round viewer picture of `size`: the address loaded through the image
// loader when there is one (retried every 15 s, at most twice), else (and
// while it loads or after it failed) the first character of the name,
// upper-cased, bold on the pressed-surface colour; "?" for an empty name.
class StreamRoundAvatar final : public QWidget {
    Q_OBJECT
public:
    StreamRoundAvatar(LumoraThemeScope &theme, LumoraImageLoader *images, const QString &url, const QString &name,
                      int size, QWidget *parent = nullptr);

    static QString initialOf(const QString &name);
    QSize sizeHint() const override { return QSize(_size, _size); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    LumoraThemeScope &_theme;
    QString _initial;
    int _size;
};
