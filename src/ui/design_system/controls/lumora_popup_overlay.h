#pragma once

#include "ui/design_system/controls/lumora_overlay.h"

#include <QPointer>

// An overlay whose content opens next to an anchor widget (menus, select
// lists): placed at the anchor's top-left corner moved by `offset`, kept
// inside the window, and moved with the anchor. It has no visible barrier;
// a click outside the content closes it, and so does Escape unless the
// options say otherwise. When the anchor is hidden or goes away, the popup
// closes.
class LumoraPopupOverlay final : public LumoraOverlay {
    Q_OBJECT
public:
    LumoraPopupOverlay(QWidget *anchor, QPoint offset, QWidget *content, Options options = Options{});

    QWidget *anchor() const { return _anchor; }

protected:
    void placeContent(const QRect &area) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> _anchor;
    QPoint _offset;
};
