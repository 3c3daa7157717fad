#include "ui/design_system/controls/lumora_scroll_area.h"

#include "ui/design_system/controls/lumora_scroll_bar_style.h"

#include <QEvent>
#include <QLayout>
#include <QScrollArea>

namespace {

class LumoraFittingScrollArea final : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        const QWidget *content = widget();
        if (!content)
            return 0;
        if (const QLayout *layout = content->layout(); layout && layout->hasHeightForWidth())
            return layout->totalHeightForWidth(width);
        if (content->hasHeightForWidth())
            return content->heightForWidth(width);
        return content->sizeHint().height();
    }
    QSize sizeHint() const override
    {
        const QSize content = widget() ? widget()->sizeHint() : QSize();
        return {content.width(), heightForWidth(content.width())};
    }

protected:
    bool viewportEvent(QEvent *event) override
    {
        // The content asks for another size (a field took a line): so does
        // the area, so the dialog around it grows with it while it has room.
        if (event->type() == QEvent::LayoutRequest)
            updateGeometry();
        return QScrollArea::viewportEvent(event);
    }
};

} // namespace

QScrollArea *newLumoraScrollArea(LumoraThemeScope &theme, QWidget *content, bool resizable, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    setUpLumoraScrollArea(*scroll, theme, content, resizable);
    return scroll;
}

QScrollArea *newLumoraFittingScrollArea(LumoraThemeScope &theme, QWidget *content, QWidget *parent)
{
    auto *scroll = new LumoraFittingScrollArea(parent);
    setUpLumoraScrollArea(*scroll, theme, content, true);
    return scroll;
}

void setUpLumoraScrollArea(QScrollArea &scroll, LumoraThemeScope &theme, QWidget *content, bool resizable)
{
    scroll.setFrameShape(QFrame::NoFrame);
    scroll.setWidgetResizable(resizable);
    scroll.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll.viewport()->setAutoFillBackground(false);
    useLumoraScrollBars(scroll, theme);
    scroll.setWidget(content);
    content->setAutoFillBackground(false);
}
