#include "ui/design_system/controls/lumora_dialog_shell.h"

#include "ui/design_system/theme/lumora_theme_scope.h"

using namespace std::chrono_literals;

namespace {
// The standard barrier of dialog routes.
const QColor dialogBarrier(0, 0, 0, 138);

LumoraOverlay::Options dialogRouteOptions(const LumoraThemeScope &theme, bool barrierDismissible)
{
    LumoraOverlay::Options options;
    options.barrierColor = dialogBarrier;
    options.barrierDismissible = barrierDismissible;
    options.theme = &theme;
    // A dialog fades in and out with its barrier.
    options.fadeIn = 160ms;
    options.fadeOut = 180ms;
    return options;
}
} // namespace

LumoraDialogRoute::LumoraDialogRoute(QWidget *context, LumoraThemeScope &theme, LumoraDialogSurface *surface,
                                     bool barrierDismissible)
    : LumoraOverlay(context, dialogRouteOptions(theme, barrierDismissible)), _theme(theme), _surface(surface)
{
    connect(surface, &LumoraDialogSurface::closeRequested, this, [this] { close(std::nullopt); });
    setContent(surface);
}

LumoraAccessibleFacts LumoraDialogRoute::accessibleFacts() const
{
    LumoraAccessibleFacts facts;
    facts.role = QAccessible::Dialog;
    facts.name = _surface ? _surface->options().title : QString();
    return facts;
}

LumoraDialogRoute *LumoraDialogRoute::of(QWidget *widget)
{
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *route = qobject_cast<LumoraDialogRoute *>(w))
            return route;
    }
    return nullptr;
}

void LumoraDialogRoute::placeContent(const QRect &area)
{
    if (!_surface)
        return;
    const QMarginsF inset = _theme.components().dialogInsetPadding;
    const QRect available = area.marginsRemoved(
        QMargins(qRound(inset.left()), qRound(inset.top()), qRound(inset.right()), qRound(inset.bottom())));
    QRect placed(QPoint(0, 0), _surface->sizeFor(available.size()));
    placed.moveCenter(available.center());
    _surface->setGeometry(placed);
}

bool LumoraDialogRoute::event(QEvent *event)
{
    // The surface asks for another size (a field took a line, an error line
    // came or went): it is placed again, up to its height limit, so its
    // content is never squeezed while the window has room.
    if (event->type() == QEvent::LayoutRequest)
        placeContent(rect());
    return LumoraOverlay::event(event);
}

LumoraDialogRoute *LumoraDialogShell::show(QWidget *context, LumoraThemeScope &theme, LumoraDialogOptions options,
                                           bool barrierDismissible)
{
    auto *surface = new LumoraDialogSurface(theme, std::move(options));
    return new LumoraDialogRoute(context, theme, surface, barrierDismissible);
}

#include "moc_lumora_dialog_shell.cpp"
