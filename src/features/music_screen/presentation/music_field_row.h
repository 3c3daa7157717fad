#pragma once

#include <QList>
#include <QWidget>

class QLayout;

// Fields side by side, equally wide, from a width of `wideFrom`; narrower,
// they wrap 12 px apart, each `narrowWidth` wide (0: its own width).
class MusicFieldRow final : public QWidget {
    Q_OBJECT

public:
    MusicFieldRow(const QList<QWidget *> &fields, int wideFrom, int narrowWidth, QWidget *parent = nullptr);

    bool isWide() const { return _wide; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange(bool wide);

    QList<QWidget *> _fields;
    int _wideFrom;
    int _narrowWidth;
    QLayout *_layout = nullptr;
    bool _wide = false;
    bool _arranged = false;
};
