/*
 * Lays out a resolved track as one row: an icon tile, the title over a muted line of details, and
 * the queue button. The track is read only while the row is built, so another track needs a new
 * widget. A click on the button goes directly to the onQueue callback.
 */
#include "features/music_screen/presentation/music_resolved_track_preview.h"

#include "features/music_screen/presentation/music_view_context.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_icon_tile.h"
#include "ui/design_system/controls/lumora_text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

// Seconds are rounded down and minutes are not split into hours: 185999 ms gives "3:05" and
// 3723000 ms gives "62:03". A positive length below one second gives "0:00", while zero or less
// counts as no length.
QString MusicResolvedTrackPreview::durationText(std::optional<qint64> durationMs)
{
    if (!durationMs || *durationMs <= 0)
        return {};
    const qint64 seconds = *durationMs / 1000;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

MusicResolvedTrackPreview::MusicResolvedTrackPreview(const MusicViewContext &context, const MusicLinkTrack &track,
                                                     bool queueEnabled, std::function<void()> onQueue,
                                                     QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(12);
    row->addWidget(new LumoraIconTile(context.theme, QStringLiteral("assets/svg/music.svg"), 48, 22), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new LumoraText(context.theme, track.title, [](const LumoraTextTheme &t) { return t.titleSmall; },
                                 LumoraTextColor::primary);
    title->setObjectName(QStringLiteral("musicPreviewTitle"));
    texts->addWidget(title);
    QStringList parts;
    // A missing or blank author is left out, as is an empty length below, so the joined line has
    // no stray separators.
    if (track.author && !track.author->trimmed().isEmpty())
        parts << track.author->trimmed();
    parts << musicLinkProviderLabel(track.provider);
    if (const QString length = durationText(track.durationMs); !length.isEmpty())
        parts << length;
    texts->addWidget(new LumoraText(context.theme, parts.join(QStringLiteral(" · ")),
                                    [](const LumoraTextTheme &t) { return t.bodySmall; }, LumoraTextColor::muted));
    row->addLayout(texts, 1);
    _queue = new LumoraButton(context.theme, context.tr(QStringLiteral("ui.queue_d325fc")),
                              LumoraButtonVariant::primary, LumoraButtonSize::small);
    _queue->setObjectName(QStringLiteral("musicPreviewQueue"));
    _queue->setLeadingIcon(QStringLiteral("assets/svg/music-queue.svg"));
    // Without a callback the button stays disabled whatever queueEnabled says, and it is not
    // connected either.
    _queue->setEnabled(queueEnabled && static_cast<bool>(onQueue));
    if (onQueue)
        connect(_queue, &LumoraButton::clicked, this, [onQueue] { onQueue(); });
    row->addWidget(_queue, 0, Qt::AlignVCenter);
}

#include "moc_music_resolved_track_preview.cpp"
