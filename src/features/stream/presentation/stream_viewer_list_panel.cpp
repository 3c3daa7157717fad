/*
 * Fills a framed, scrolling side panel with one row for each viewer that a subclass returns from
 * entries(). refresh() updates the header, compares a signature of what the rows would show with
 * the one of the last build, and rebuilds only when they differ. retranslate() discards that state
 * to force a rebuild. A row holds a callback and runs it on a left click or an accessible press.
 */
#include "features/stream/presentation/stream_viewer_list_panel.h"

#include "ui/design_system/controls/lumora_svg_icon.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_workspace_divider.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "features/stream/application/stream_workspace_facade.h"
#include "core/common/well_formed_unicode.h"
#include "ui/localization/viewer_name_text.h"
#include "features/stream/domain/stream_count_format.h"
#include "features/stream/presentation/stream_user_avatar.h"
#include "features/stream/presentation/stream_side_panel_frame.h"
#include "features/stream/presentation/stream_workspace_context.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include "ui/design_system/controls/lumora_scroll_bar_style.h"

// Builds the frame and an empty scroll area only. The rows have to wait for a later refresh(),
// because entries() is pure virtual here and can't be called until the subclass is constructed.
StreamViewerListPanel::StreamViewerListPanel(const StreamWorkspaceContext &context, QWidget *leading, Look look,
                                             QWidget *parent)
    : QWidget(parent), _context(context), _look(std::move(look))
{
    _frame = new StreamSidePanelFrame(context.theme, leading, _look.icon, _look.color, context.text(_look.titleKey),
                                      QStringLiteral(" (TikTok)"));
    _frame->setEmptyText(context.text(_look.emptyKey));
    _frame->setEmptyIconFaded(_look.fadeEmptyIcon);

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, so with the horizontal bar off the rows narrow
    // with the panel.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    useLumoraScrollBars(*scroll, context.theme);
    _rows = new QWidget;
    _rows->setAutoFillBackground(false);
    _rowLayout = new QVBoxLayout(_rows);
    _rowLayout->setContentsMargins(0, 4, 0, 4);
    _rowLayout->setSpacing(0);
    scroll->setWidget(_rows);
    // The scroll area paints its content's background itself; the panel's shows through.
    _rows->setAutoFillBackground(false);
    _frame->setContent(scroll);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_frame);
}

StreamViewerListPanel::~StreamViewerListPanel() = default;

int StreamViewerListPanel::rowCount() const
{
    return _rowCount;
}

bool StreamViewerListPanel::isShowingEmpty() const
{
    return _frame->isShowingEmpty();
}

int StreamViewerListPanel::minimumContentWidth() const
{
    return _frame->headerWidth();
}

void StreamViewerListPanel::retranslate()
{
    _frame->setTitle(_context.text(_look.titleKey));
    _frame->setEmptyText(_context.text(_look.emptyKey));
    // The signature holds no translated text, so an unchanged list would compare equal and keep
    // its rows in the old language.
    _hasRows = false;
    refresh();
}

void StreamViewerListPanel::refresh()
{
    refreshHeader();
    // The facade announces every chat message: rebuild the rows only when
    // what they show has changed.
    const QList<StreamViewerListEntry> current = entries();
    QStringList signature;
    for (const StreamViewerListEntry &entry : current) {
        // The resolved user goes into the signature, so a changed shown name or avatar rebuilds
        // the rows even when the entries stay the same. A missing count is written as -1, which
        // keeps it distinct from a count of 0.
        const PlatformUser resolved = _context.facade.resolveUser(entry.user);
        signature << entry.user.key() << resolved.displayName() << resolved.avatarUrl().value_or(QString())
                  << QString::number(entry.count.value_or(-1));
    }
    // An empty list has an empty signature, equal to the initial one. The flag lets the first
    // refresh through all the same, so that showEmpty() is reached.
    if (_hasRows && signature == _signature)
        return;
    _hasRows = true;
    _signature = signature;
    // takeAt() hands over the layout item, which is deleted here; its widget is separate and goes
    // later, so a refresh started inside a row's own mouse handler doesn't destroy that row under
    // it. The closing stretch has no widget.
    while (QLayoutItem *item = _rowLayout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    const QList<StreamViewerListEntry> &list = current;
    _rowCount = static_cast<int>(list.size());
    for (qsizetype i = 0; i < list.size(); ++i) {
        // Dividers go between rows only: three viewers give row, divider, row, divider, row, and
        // the stretch after them keeps the rows at the top.
        if (i > 0)
            _rowLayout->addWidget(new LumoraWorkspaceDivider(_context.theme, false, 56));
        _rowLayout->addWidget(buildRow(list[i]));
    }
    _rowLayout->addStretch(1);
    _frame->showEmpty(list.isEmpty());
}

QWidget *StreamViewerListPanel::buildRow(const StreamViewerListEntry &entry)
{
    const PlatformUser resolved = _context.facade.resolveUser(entry.user);
    const QString name = ensureWellFormedUnicode(resolved.displayName());
    // Stays empty for a viewer without an identity or when no settings handler is set; the row is
    // then not pressable and gets neither hand cursor nor tooltip. The callback keeps its own copy
    // of the user, as the entry is gone by the time of a press.
    std::function<void()> open;
    if (streamViewerHasIdentity(entry.user) && _context.openViewerSettings) {
        open = [this, user = entry.user] {
            if (_context.openViewerSettings)
                _context.openViewerSettings(user);
        };
    }
    auto *row = new StreamViewerRowSurface(open);
    row->setObjectName(entry.user.key());
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(12, 8, 12, 8);
    line->setSpacing(12);
    const QString avatarUrl = _context.facade.resolvePlatformMediaUrl(resolved.avatarUrl().value_or(QString()));
    line->addWidget(new StreamUserAvatar(_context.theme, _context.images, avatarUrl, name,
                                         StreamAvatarTone::of(resolved.platform()), 32));
    auto *nameText = new LumoraText(
        _context.theme, viewerNameText(name), [](const LumoraTextTheme &t) { return t.bodyMedium.withWeight(600); },
        LumoraTextColor::primary);
    // With no minimum width the name can give way when the panel is narrow.
    nameText->setMinimumWidth(0);
    line->addWidget(nameText, 1);
    // A count of 0 still gets its block; only a missing count leaves it out.
    if (entry.count) {
        auto *block = new QWidget;
        block->setMaximumWidth(80);
        auto *blockLine = new QHBoxLayout(block);
        blockLine->setContentsMargins(0, 0, 0, 0);
        blockLine->setSpacing(4);
        blockLine->addWidget(new LumoraSvgIcon(_look.icon, 14, _look.color(_context.theme.theme())));
        auto *count = new LumoraText(
            _context.theme, streamCountText(*entry.count),
            [](const LumoraTextTheme &t) { return t.labelMedium.withWeight(700); }, _look.color);
        count->setMinimumWidth(0);
        blockLine->addWidget(count);
        line->addWidget(block);
    }
    if (row->isPressable()) {
        row->setCursor(Qt::PointingHandCursor);
        row->setToolTip(_context.text(QStringLiteral("ui.userSettings_f2b853")));
    }
    return row;
}

StreamViewerRowSurface::StreamViewerRowSurface(std::function<void()> onPressed, QWidget *parent)
    : QWidget(parent), _onPressed(std::move(onPressed))
{
}

LumoraAccessibleFacts StreamViewerRowSurface::accessibleFacts() const
{
    LumoraAccessibleFacts facts;
    facts.role = isPressable() ? QAccessible::Button : QAccessible::StaticText;
    facts.name = lumoraShownText(*this);
    facts.leaf = true;
    return facts;
}

// Only a negative item presses the row; other indexes are ignored, as is a press on a row without
// a callback.
void StreamViewerRowSurface::accessiblePress(int item)
{
    if (item < 0 && _onPressed)
        _onPressed();
}

void StreamViewerRowSurface::mouseReleaseEvent(QMouseEvent *event)
{
    // A button pressed on the row but released outside it doesn't count as a click.
    if (_onPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        _onPressed();
    QWidget::mouseReleaseEvent(event);
}

#include "moc_stream_viewer_list_panel.cpp"
