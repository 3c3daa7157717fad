/*
 * Lays out a title and a toggle button for the open state given at construction. A click only
 * calls onToggle and changes nothing here, so the owner shows the other state by building a new
 * header.
 */
#include "features/music_screen/presentation/music_diagnostics_header.h"

#include "features/music_screen/presentation/music_view_context.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_section_title.h"

#include <QHBoxLayout>

MusicDiagnosticsHeader::MusicDiagnosticsHeader(const MusicViewContext &context, std::optional<QString> title,
                                               const QString &subtitle, bool expanded, std::function<void()> onToggle,
                                               QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(new LumoraSectionTitle(
                       context.theme, title.value_or(context.tr(QStringLiteral("ui.testDiagnostics_bf4a87"))), subtitle),
                   1);
    // The button names what a click will do, not the present state: Hide while open, Show while
    // closed.
    _toggle = new LumoraButton(context.theme,
                               context.tr(expanded ? QStringLiteral("ui.hide_34d8b6") : QStringLiteral("ui.show_d97d1e")),
                               LumoraButtonVariant::secondary, LumoraButtonSize::small);
    _toggle->setObjectName(QStringLiteral("musicDiagnosticsToggle"));
    // One icon serves both states, turned by 180 degrees while open.
    _toggle->setLeadingIcon(QStringLiteral("assets/svg/chevron.svg"), expanded ? 180 : 0);
    // Calling an empty std::function throws, so without one the button is disabled and also left
    // unconnected.
    _toggle->setEnabled(static_cast<bool>(onToggle));
    if (onToggle)
        connect(_toggle, &LumoraButton::clicked, this, [onToggle] { onToggle(); });
    row->addWidget(_toggle, 0, Qt::AlignTop);
}

#include "moc_music_diagnostics_header.cpp"
