#include "ui/design_system/controls/lumora_scroll_area.h"

#include "ui/design_system/controls/lumora_focus_ring.h"
#include "ui/design_system/controls/lumora_scroll_bar_style.h"

#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <QPointer>
#include <QScrollArea>

namespace {

// Room kept between a focused box and the edge of the view it is brought into.
constexpr int focusRevealMargin = 24;

// Brings `focused` into the view of every scroll area around it, the
// innermost first, so each outer one sees where the inner one put it.
void revealFocusedWidget(QWidget *focused)
{
    for (QWidget *up = focused->parentWidget(); up; up = up->parentWidget()) {
        auto *scroll = qobject_cast<QScrollArea *>(up);
        QWidget *content = scroll ? scroll->widget() : nullptr;
        if (!content || !content->isAncestorOf(focused))
            continue;
        QWidget *box = lumoraFocusedBox(focused, content);
        // Taller than the view: the caret (or the top) of the widget itself.
        // (The kit's areas scroll up and down; a box wider than the view is
        // brought in by its middle.)
        const bool fits = box->height() + 2 * focusRevealMargin <= scroll->viewport()->height();
        scroll->ensureWidgetVisible(fits ? box : focused, focusRevealMargin, focusRevealMargin);
    }
}

class LumoraScrollAreaFocusFollower final : public QObject {
public:
    static constexpr auto name = "lumora-scroll-area-focus-follower";

    explicit LumoraScrollAreaFocusFollower(QScrollArea &scroll) : QObject(&scroll), _scroll(scroll)
    {
        setObjectName(QLatin1String(name));
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) { follow(old, now); });
    }

    static bool follows(const QScrollArea &scroll)
    {
        return scroll.findChild<QObject *>(QLatin1String(name), Qt::FindDirectChildrenOnly) != nullptr;
    }

private:
    void follow(QWidget *old, QWidget *now)
    {
        // The focus given back to the widget that just lost it has not
        // moved: the view stays where the hand scrolled it. Just: on the
        // same turn (a rebuilt card keeping its field), or the window's
        // last focus when it is active again.
        if (!now) {
            _lost = old;
            if (old && old->isActiveWindow())
                QMetaObject::invokeMethod(this, [this] { _lost = nullptr; }, Qt::QueuedConnection);
            return;
        }
        const bool regained = now == _lost;
        _lost = nullptr;
        // A press gives the focus to what the pointer is on: it is in view.
        if (regained || QGuiApplication::mouseButtons() != Qt::NoButton)
            return;
        const QWidget *content = _scroll.widget();
        if (!content || !content->isAncestorOf(now))
            return;
        // The innermost following area acts for every area around it.
        for (QWidget *up = now->parentWidget(); up && up != &_scroll; up = up->parentWidget())
            if (const auto *inner = qobject_cast<QScrollArea *>(up); inner && follows(*inner))
                return;
        // On a later turn: a widget focused as it is placed (a rebuilt card's
        // field) has its place only once the layouts have run.
        QMetaObject::invokeMethod(
            this,
            [focused = QPointer<QWidget>(now)] {
                if (focused && focused->hasFocus())
                    revealFocusedWidget(focused);
            },
            Qt::QueuedConnection);
    }

    QScrollArea &_scroll;
    QPointer<QWidget> _lost;
};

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

void followLumoraScrollAreaFocus(QScrollArea &scroll)
{
    if (!LumoraScrollAreaFocusFollower::follows(scroll))
        new LumoraScrollAreaFocusFollower(scroll);
}
