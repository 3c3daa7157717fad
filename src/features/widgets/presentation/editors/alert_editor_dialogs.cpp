/*
 * Builds two list dialogs, one to pick an alert kind and one to pick a source to copy settings
 * from. Each opener fills a column with tiles and passes it to openAlertListDialog, which adds the
 * scroll area and the cancel button and shows the dialog. The tiles exist before the route they
 * must close, so they share a small heap cell that is filled once the dialog is shown. The choice
 * travels back as the value the route is closed with: a kind name or an index.
 */
#include "features/widgets/presentation/editors/alert_editor_dialogs.h"
#include "ui/design_system/accessibility/lumora_accessible.h"

#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_dialog_actions.h"
#include "ui/design_system/controls/lumora_dialog_shell.h"
#include "ui/design_system/controls/lumora_scroll_area.h"
#include "ui/design_system/controls/lumora_svg_icon.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// A tappable row of a dialog's list: texts and a trailing icon on a rounded
// surface that lights up under the pointer.
class AlertDialogTile final : public QWidget {
public:
    // The first line is the title and the later ones are muted details. onTap is called without a
    // test for emptiness, so it must hold a callable.
    AlertDialogTile(LumoraThemeScope &theme, const QStringList &lines, bool wrapFirst, const QString &icon,
                    std::function<void()> onTap)
        : _theme(theme), _onTap(std::move(onTap))
    {
        // Makes Qt send the hover events that event() turns into repaints.
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(lines.join(QStringLiteral(", ")));
        // A button to assistive technology, read as one element.
        lumoraDescribe(this, [] {
            // As a leaf, the tile is announced by the joined name set above, so its separate text
            // lines are not read again.
            LumoraAccessibleFacts facts;
            facts.leaf = true;
            return facts;
        }, [this] { _onTap(); });
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 10, 12, 10);
        row->setSpacing(12);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        for (qsizetype index = 0; index < lines.size(); ++index) {
            auto *text = new LumoraText(
                theme, lines[index],
                index == 0 ? LumoraText::Style([](const LumoraTextTheme &t) { return t.labelLarge; })
                           : LumoraText::Style([](const LumoraTextTheme &t) { return t.bodySmall; }),
                index == 0 ? LumoraText::Color(LumoraTextColor::primary) : LumoraText::Color(LumoraTextColor::muted));
            // A wrapped title can take several lines. Other texts ignore their own width, so a
            // long label cannot push the row wider than the dialog.
            if (index == 0 && wrapFirst)
                wrapAlertEditorText(text);
            else
                text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
            texts->addWidget(text);
        }
        row->addLayout(texts, 1);
        _icon = new LumoraSvgIcon(icon, 18, theme.accent());
        row->addWidget(_icon, 0, Qt::AlignVCenter);
        // The icon holds its own copy of the accent color, unlike the surface, whose colors are
        // read from the theme at each paint.
        connect(&theme, &LumoraThemeScope::changed, this, [this] { _icon->setColor(_theme.accent()); });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        // The pointer is looked up while painting, so no hover flag has to be kept in step with
        // the events.
        QColor fill = underMouse() ? _theme.palette().surfacePressed : _theme.palette().surfaceHover;
        // Scales the palette's own opacity: a fully opaque color is drawn at 0.6.
        fill.setAlphaF(fill.alphaF() * 0.6f);
        painter.fillPath(path, fill);
        painter.setPen(QPen(_theme.palette().border, 1));
        painter.drawPath(path);
    }
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave)
            update();
        return QWidget::event(event);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A press that is dragged off the tile and released there chooses nothing. The base
        // handler is not called, so the event stays accepted and does not travel on to the parent.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            _onTap();
    }

private:
    LumoraThemeScope &_theme;
    std::function<void()> _onTap;
    LumoraSvgIcon *_icon;
};

// The title and subtitle are translation keys, not finished texts. connectTiles runs once, after
// the dialog is shown, because the route does not exist before that.
LumoraDialogRoute *openAlertListDialog(QWidget *context, const AlertEditorServices &services, const char *title,
                                       const char *subtitle, const QString &icon, QWidget *list,
                                       const std::function<void(LumoraDialogRoute *)> &connectTiles)
{
    auto *cancel = new LumoraButton(services.theme, services.text("ui.cancel_77dfd2"), LumoraButtonVariant::ghost);
    cancel->setObjectName(QStringLiteral("cancel"));
    LumoraDialogOptions options;
    options.title = services.text(title);
    options.subtitle = services.text(subtitle);
    options.icon = icon;
    options.maxWidth = 480;
    options.maxHeight = 620;
    options.content = newLumoraScrollArea(services.theme, list, true, nullptr);
    options.actions = new LumoraDialogActions({cancel});
    LumoraDialogRoute *route = LumoraDialogShell::show(context, services.theme, std::move(options));
    // The button is needed for the actions before there is a route, so it is connected only here.
    // Cancelling closes without a value, which sets it apart from a tile's choice. The route as
    // context ends the connection when it is destroyed.
    QObject::connect(cancel, &LumoraButton::clicked, route, [route] { route->close(); });
    connectTiles(route);
    return route;
}

} // namespace

LumoraDialogRoute *AlertEditorDialogs::openKindPicker(QWidget *context, const AlertEditorServices &services,
                                                      const QList<AlertKindGroup> &groups)
{
    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // A shared cell holding a null route for now. Each tile copies the pointer to the cell, not
    // the route, so the one assignment at the end reaches all of them. The cell lives as long as a
    // tile's callback holds it, well after this function has returned.
    std::shared_ptr<LumoraDialogRoute *> opened = std::make_shared<LumoraDialogRoute *>(nullptr);
    for (const AlertKindGroup &group : groups) {
        auto *heading = new LumoraText(services.theme, group.label,
                                       [](const LumoraTextTheme &t) { return t.titleSmall; },
                                       LumoraTextColor::primary);
        heading->setObjectName(QStringLiteral("platform-") + group.label);
        column->addWidget(heading);
        for (const AlertEventKind kind : group.kinds) {
            // The same name serves as the dialog's result and, after "add-", as the tile's object
            // name. The caller gets a string and has to turn it back into a kind.
            const QString name = toName(kind);
            auto *tile = new AlertDialogTile(services.theme, {alertKindLabel(kind, services.translator)}, true,
                                             QStringLiteral("assets/svg/add.svg"), [opened, name] {
                                                 // The cell stays null until the dialog is shown, and
                                                 // a tap before that is ignored.
                                                 if (*opened)
                                                     (*opened)->close(name);
                                             });
            tile->setObjectName(QStringLiteral("add-") + name);
            column->addWidget(tile);
        }
        column->addSpacing(8);
    }
    // Takes up the spare height, so a short list stays at the top instead of spreading over the
    // dialog.
    column->addStretch(1);
    return openAlertListDialog(context, services, "ui.addAlert_e3318c", "ui.allSelectedAlertsPlayThroughThisOne_0285b8",
                               QStringLiteral("assets/svg/add.svg"), list,
                               [opened](LumoraDialogRoute *route) { *opened = route; });
}

LumoraDialogRoute *AlertEditorDialogs::openStyleSources(QWidget *context, const AlertEditorServices &services,
                                                        const QList<AlertStyleSource> &sources)
{
    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    std::shared_ptr<LumoraDialogRoute *> opened = std::make_shared<LumoraDialogRoute *>(nullptr);
    for (qsizetype index = 0; index < sources.size(); ++index) {
        // The result is a position in sources, so the caller must read it against the same list in
        // the same order. The third source has index 2: its tile is named "source-2" and closes
        // the dialog with 2. The constant is captured by value, so later turns of the loop do not
        // change it.
        const int chosen = static_cast<int>(index);
        // Two lines here, the kind and the widget it belongs to, neither of them wrapped.
        auto *tile = new AlertDialogTile(services.theme, {sources[index].kindLabel, sources[index].widgetLabel}, false,
                                         QStringLiteral("assets/svg/copy.svg"), [opened, chosen] {
                                             if (*opened)
                                                 (*opened)->close(chosen);
                                         });
        tile->setObjectName(QStringLiteral("source-") + QString::number(index));
        column->addWidget(tile);
    }
    column->addStretch(1);
    return openAlertListDialog(context, services, "ui.copySettingsFrom_b90a28", "ui.alertCopyStyleDescription",
                               QStringLiteral("assets/svg/copy.svg"), list,
                               [opened](LumoraDialogRoute *route) { *opened = route; });
}
