/*
 * Builds a panel as a column of header row, divider and body, where the body is a stack that shows
 * either the empty state or the content. The constructor makes the whole tree; the methods after
 * it only insert widgets, change texts or switch the stack. The title and its suffix sit in a
 * StreamSideBySide, whose preferred and least widths headerWidth() uses to tell how narrow the
 * header can get. A theme change recolours both icons, guided by a "faded" property kept on the
 * empty-state icon.
 */
#include "features/stream/presentation/stream_side_panel_frame.h"

#include "ui/design_system/controls/lumora_svg_icon.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_workspace_divider.h"
#include "ui/design_system/controls/lumora_workspace_panel.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "features/stream/presentation/stream_side_by_side.h"
#include "features/stream/presentation/stream_themed_surface.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <memory>

namespace {

// The gap between a title and its suffix on one line (the suffix's leading
// space included).
constexpr int titleSuffixGap = 12;

} // namespace

// The theme is held by reference and must outlive the frame. `leading` may be null, but
// `iconColor` must be callable: it is called here and again on each theme change.
StreamSidePanelFrame::StreamSidePanelFrame(LumoraThemeScope &theme, QWidget *leading, const QString &icon,
                                           IconColor iconColor, const QString &title, const QString &titleSuffix,
                                           QWidget *parent)
    : QWidget(parent), _theme(theme), _title(title)
{
    auto *inner = new StreamThemedSurface(theme, StreamWorkspaceColor::raisedSurface);
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QWidget;
    _header = new QHBoxLayout(header);
    _header->setContentsMargins(10, 8, 12, 8);
    _header->setSpacing(8);
    if (leading)
        _header->addWidget(leading);
    auto *headerIcon = new LumoraSvgIcon(icon, 18, iconColor(theme.theme()));
    _header->addWidget(headerIcon);
    _titleText = new LumoraText(
        theme, title, [](const LumoraTextTheme &t) { return t.titleSmall.withWeight(700); }, LumoraTextColor::primary);
    // A narrow column wraps the title and puts the suffix under it rather
    // than cut either.
    _titleText->setWrap(true);
    // Stays null for a title without a suffix; the pair then counts the second part as absent and
    // adds no gap. The suffix is trimmed because titleSuffixGap already stands for its leading
    // space.
    LumoraText *suffix = nullptr;
    if (!titleSuffix.isEmpty()) {
        suffix = new LumoraText(
            theme, titleSuffix.trimmed(), [](const LumoraTextTheme &t) { return t.titleSmall; }, LumoraTextColor::muted);
    }
    _titleGroup = new StreamSideBySide(_titleText, suffix, titleSuffixGap, 0);
    _titleGroup->setStackedAlignment(Qt::AlignLeft);
    // The widest word is asked on every change of the workspace (every chat
    // frame): measured again only for another title or font.
    struct WidestWord {
        QString text;
        QFont font;
        int width = -1;
    };
    // The first function gives the title's width on one line, the second its widest word. The
    // cache sits behind a shared pointer so that the lambda can write to it although its call
    // operator is const, and so that copies of the function share one measurement. A width of -1
    // means not measured yet.
    _titleGroup->setFirstWidths([text = _titleText] { return text->sizeHint().width(); },
                                [text = _titleText, widest = std::make_shared<WidestWord>()] {
                                    const QFont font = text->textFont();
                                    if (widest->width < 0 || widest->text != text->text() || widest->font != font)
                                        *widest = WidestWord{text->text(), font,
                                                             streamWidestWord(QFontMetricsF(font), text->text())};
                                    return widest->width;
                                });
    _header->addWidget(_titleGroup, 0);
    // The index just behind the title group, where the stretch goes next. With a leading widget
    // the group is item 2 and this is 3; without one it is 2. Widgets inserted here stay left of
    // the stretch, while trailing ones are appended to its right and leave the index valid.
    _titleEnd = _header->count();
    _header->addStretch(1);
    column->addWidget(header);
    column->addWidget(new LumoraWorkspaceDivider(theme));

    auto *body = new QWidget;
    _body = new QStackedLayout(body);
    _empty = new QWidget;
    auto *emptyColumn = new QVBoxLayout(_empty);
    emptyColumn->setContentsMargins(16, 16, 16, 16);
    emptyColumn->setSpacing(8);
    emptyColumn->addStretch(1);
    _emptyIcon = new LumoraSvgIcon(icon, 32, iconColor(theme.theme()));
    emptyColumn->addWidget(_emptyIcon, 0, Qt::AlignHCenter);
    _emptyText = new LumoraText(
        theme, QString(), [](const LumoraTextTheme &t) { return t.bodySmall; }, LumoraTextColor::muted);
    _emptyText->setWrap(true);
    _emptyText->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(_emptyText);
    emptyColumn->addStretch(1);
    // The first widget added to a QStackedLayout becomes its current one, so the panel opens on
    // the empty state.
    _body->addWidget(_empty);
    column->addWidget(body, 1);

    connect(&theme, &LumoraThemeScope::changed, this, [this, headerIcon, iconColor] {
        headerIcon->setColor(iconColor(_theme.theme()));
        // Starts again from the theme's colour instead of the icon's present one, so the alpha is
        // halved once per change and does not shrink with every theme switch.
        QColor faded = iconColor(_theme.theme());
        if (_emptyIcon->property("faded").toBool())
            faded.setAlphaF(faded.alphaF() * 0.5);
        _emptyIcon->setColor(faded);
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    LumoraWorkspacePanel::Options panelOptions;
    panelOptions.padding = QMarginsF();
    panelOptions.color = QColor(Qt::transparent);
    layout->addWidget(new LumoraWorkspacePanel(theme, inner, panelOptions));
}

void StreamSidePanelFrame::addAfterTitle(QWidget *widget)
{
    _header->insertWidget(_titleEnd++, widget);
}

void StreamSidePanelFrame::addTrailing(QWidget *widget)
{
    _header->addWidget(widget);
}

// Adding the content does not show it; the empty state stays in front until showEmpty(false).
void StreamSidePanelFrame::setContent(QWidget *content)
{
    _content = content;
    _body->addWidget(content);
}

void StreamSidePanelFrame::setTitle(const QString &title)
{
    _title = title;
    _titleText->setText(title);
    // The title tells only its own parent, on a later turn; the workspace
    // measures the header at once after a change of language, and the
    // header's layout would still hold the old title's widths.
    _titleGroup->updateGeometry();
}

// The group's size hint is its preferred width, so that share of the header's hint can be swapped
// for the least width: a hint of 300 with a group of 180 that can shrink to 90 gives 210.
int StreamSidePanelFrame::headerWidth() const
{
    // Everything at its width, the title and suffix at their narrowest. Asked
    // on every change of the workspace (every chat frame): only the widths.
    return _header->sizeHint().width() - _titleGroup->preferredWidth() + _titleGroup->leastWidth();
}

void StreamSidePanelFrame::setEmptyText(const QString &text)
{
    _emptyText->setText(text);
}

void StreamSidePanelFrame::setEmptyIconFaded(bool faded)
{
    // Kept on the icon for the theme handler, which sets a new colour and has to know whether to
    // fade it.
    _emptyIcon->setProperty("faded", faded);
    if (faded) {
        QColor color = _emptyIcon->color().value_or(QColor(Qt::gray));
        color.setAlphaF(color.alphaF() * 0.5);
        _emptyIcon->setColor(color);
    }
}

void StreamSidePanelFrame::showEmpty(bool empty)
{
    // Without content the empty state is shown even for `empty` false, and isShowingEmpty() then
    // still returns true because it reads the stack.
    _body->setCurrentWidget(empty || !_content ? _empty : _content);
}

bool StreamSidePanelFrame::isShowingEmpty() const
{
    return _body->currentWidget() == _empty;
}

QString StreamSidePanelFrame::emptyText() const
{
    return _emptyText->text();
}

#include "moc_stream_side_panel_frame.cpp"
