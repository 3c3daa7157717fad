#pragma once

#include <QWidget>

#include <optional>

class LumoraThemeScope;
class QScrollArea;
class QVBoxLayout;

// The frame of a page: the content aligned to the top-left corner, at most the
// page's maximum content width wide, with the page padding around it. A
// scrolling frame puts content and padding into one vertical scroll area.
class LumoraPageFrame final : public QWidget {
    Q_OBJECT
public:
    LumoraPageFrame(LumoraThemeScope &theme, QWidget *child, bool scrollable, std::optional<qreal> width = {},
                    QWidget *parent = nullptr);

    QWidget *child() const { return _child; }
    // The page's scroll area (scrolling frames only).
    QScrollArea *scrollArea() const { return _scroll; }
    bool isScrollable() const { return _scroll != nullptr; }

private:
    void applyMetrics();

    LumoraThemeScope &_theme;
    QWidget *_child;
    QWidget *_padded;
    std::optional<qreal> _width;
    QScrollArea *_scroll = nullptr;
};
