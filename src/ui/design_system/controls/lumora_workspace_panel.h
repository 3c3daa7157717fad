#pragma once

#include <QColor>
#include <QMarginsF>
#include <QPointer>
#include <QWidget>

#include <optional>

class LumoraThemeScope;
class QPainter;

// The container of the stream workspace's panels (and of the settings and
// history panels). Under the separated look it is a bordered, shadowed card
// with rounded corners; under the flat look a plain surface. Every value can
// be set by its owner; what is not set follows the theme.
class LumoraWorkspacePanel final : public QWidget {
    Q_OBJECT
public:
    struct Options {
        std::optional<QMarginsF> padding;
        std::optional<qreal> radius;
        std::optional<QColor> color;
        std::optional<QColor> borderColor;
        std::optional<bool> bordered;
        std::optional<bool> shadow;
    };

    LumoraWorkspacePanel(LumoraThemeScope &theme, QWidget *child, Options options = {}, QWidget *parent = nullptr);
    ~LumoraWorkspacePanel() override;

    QWidget *child() const { return _child; }
    qreal radius() const;
    QColor fillColor() const;
    // The border drawn (transparent when none).
    QColor borderColor() const;
    // The shadow colour drawn (transparent when none).
    QColor shadowColor() const;
    bool clipsContent() const { return radius() > 0; }

    // How far in from the edges of a panel with this radius its content
    // lies wholly inside the rounded clip: `edge` along the straight sides,
    // `corner` deep where the corners curve. Content that changes in every
    // frame (a list sliding its rows) keeps clear of the clip: pixels it
    // changes there repaint the panel and every widget beneath it.
    struct ClipClearance {
        int edge = 0;
        int corner = 0;
    };
    static ClipClearance clipClearance(qreal radius);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    class Shadow;
    void restyle();
    void syncShadow();
    void paintSurface(QPainter &painter) const;

    LumoraThemeScope &_theme;
    QWidget *_child;
    QWidget *_holder;
    Options _options;
    QPointer<Shadow> _shadow;
};
