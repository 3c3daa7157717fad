/*
 * Draws the newest summary with its provider chip, or an empty widget when there is none. Each
 * runtimeChanged signal reaches refresh(), which takes a snapshot of text, provider and model and
 * rebuilds only if it differs from _drawn, the snapshot of the last build. build() renews _drawn
 * itself, so a rebuild from another cause keeps the comparison right.
 */
#include "features/settings/presentation/cards/summary_last_result_panel.h"

#include "features/settings/application/settings_summary_port.h"
#include "features/settings/presentation/cards/summary_settings_formatters.h"
#include "features/settings/presentation/rows/settings_selectable_text.h"
#include "features/settings/presentation/settings_view_context.h"
#include "ui/design_system/controls/lumora_chip.h"
#include "ui/design_system/controls/lumora_icon_tile.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_workspace_panel.h"
#include "ui/design_system/theme/lumora_palette.h"
#include "ui/design_system/theme/lumora_text_theme.h"
#include "ui/design_system/theme/lumora_theme.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

SummaryLastResultPanel::SummaryLastResultPanel(const SettingsViewContext &context, SettingsSummaryPort &summary,
                                               QWidget *parent)
    : SettingsCardHost(parent), _context(context), _summary(&summary)
{
    connect(&summary, &SettingsSummaryPort::runtimeChanged, this, &SummaryLastResultPanel::refresh);
    rebuild();
}

SummaryLastResultPanel::Shown SummaryLastResultPanel::shown() const
{
    // A port that is gone reads as no summary, so a rebuild after that gives the empty widget.
    if (!_summary)
        return {};
    return {_summary->lastSummaryText(), _summary->lastSummaryProvider(), _summary->lastSummaryModel()};
}

void SummaryLastResultPanel::refresh()
{
    if (shown() != _drawn)
        rebuild();
}

QWidget *SummaryLastResultPanel::build()
{
    const SettingsViewContext &context = _context;
    // Cleared first, since the empty case returns early and isShown() goes by _text alone.
    _chip = nullptr;
    _text = nullptr;
    // Everything below is drawn from this one snapshot, so refresh() later compares with what is
    // really on screen.
    _drawn = shown();
    const std::optional<QString> &last = _drawn.text;
    auto *content = new QWidget;
    // Leaves before any layout or margin exists, so the 12 px gap goes with the summary. The test
    // is on the optional: a summary that is present but has an empty text still gets its panel.
    if (!last)
        return content;
    auto *spaced = new QVBoxLayout(content);
    spaced->setContentsMargins(0, 12, 0, 0);

    auto *inside = new QWidget;
    auto *column = new QVBoxLayout(inside);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    auto *head = new QHBoxLayout;
    head->setSpacing(12);
    head->addWidget(new LumoraIconTile(context.theme, QStringLiteral("assets/svg/sparkle.svg"), 48, 24));
    head->addWidget(new LumoraText(
                        context.theme, context.text(QStringLiteral("ui.latestSummary_e6c92d")),
                        [](const LumoraTextTheme &styles) { return styles.titleMedium.withWeight(700); },
                        LumoraTextColor::primary),
                    1);
    _chip = new LumoraChip(context.theme, summaryProviderLabel(_drawn.provider, _drawn.model));
    head->addWidget(_chip, 0, Qt::AlignVCenter);
    column->addLayout(head);
    _text = new SettingsSelectableText(
        context.theme, *last, [](const LumoraTextTheme &styles) { return styles.bodyMedium.withHeight(1.5); },
        LumoraTextColor::primary);
    column->addWidget(_text);

    const LumoraTheme &theme = context.theme.theme();
    LumoraWorkspacePanel::Options options;
    options.padding = QMarginsF(20, 20, 20, 20);
    options.color = LumoraWorkspacePalette::resolve(theme).panelSurface;
    options.borderColor = theme.accent();
    spaced->addWidget(new LumoraWorkspacePanel(context.theme, inside, options));
    return content;
}

#include "moc_summary_last_result_panel.cpp"
