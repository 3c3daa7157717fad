/*
 * Builds its content once from a Model and a set of Actions; there is no way to update it, so the
 * page makes a new card for each new state. Collapsed, it holds just the header, and
 * resolveButton() and preview() return null. Resolving and queueing are left to the callbacks.
 */
#include "features/music_screen/presentation/music_link_test_card.h"

#include "features/music_screen/presentation/music_diagnostics_header.h"
#include "features/music_screen/presentation/music_resolved_track_preview.h"
#include "features/music_screen/presentation/music_view_context.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_text_field.h"

#include <QHBoxLayout>

MusicLinkTestCard::MusicLinkTestCard(const MusicViewContext &context, LumoraTextField *link, const Model &model,
                                     Actions actions, QWidget *parent)
    : MusicPageSection(context.theme, {}, parent)
{
    addWidget(new MusicDiagnosticsHeader(context, std::nullopt, model.subtitle, model.expanded, actions.toggle));
    if (!model.expanded) {
        // Not taken into the card here, so the field stays with its present parent and would
        // remain visible there.
        link->hide();
        return;
    }
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(link, 1);
    // Qt hides a widget that moves to another parent, and a collapsed card hides it too, so it has
    // to be shown explicitly.
    link->show();
    _resolve = new LumoraButton(context.theme, context.tr(QStringLiteral("ui.resolve_ac7f95")),
                                LumoraButtonVariant::primary, LumoraButtonSize::medium);
    _resolve->setObjectName(model.resolveName);
    _resolve->setLeadingIcon(QStringLiteral("assets/svg/search.svg"));
    _resolve->setEnabled(!model.busy && actions.resolve);
    // The handler owns a copy of the callback, because `actions` is gone after the constructor.
    if (actions.resolve)
        connect(_resolve, &LumoraButton::clicked, this, [resolve = actions.resolve] { resolve(); });
    row->addWidget(_resolve, 0, Qt::AlignBottom);
    addLayout(row);
    if (model.resolved) {
        _preview = new MusicResolvedTrackPreview(context, *model.resolved, model.queueEnabled && !model.busy,
                                                 std::move(actions.queue));
        addWidget(_preview);
    }
    // Independent of the preview: after a failed queueing both the track and the error are shown.
    if (model.error) {
        auto *text = new LumoraText(context.theme, *model.error, [](const LumoraTextTheme &t) { return t.bodySmall; },
                                    LumoraTextColor::danger);
        text->setObjectName(model.errorName);
        text->setWrap(true);
        addWidget(text);
    }
}

#include "moc_music_link_test_card.cpp"
