/*
 * Lays out one resolved track as a single row and hands a click on the play button to the caller's
 * callback. Everything is read from the arguments during construction and there are no setters, so
 * a different track, language or enabled state needs a new widget. The child widgets belong to
 * this one through Qt's parent links.
 */
#include "features/music_links/presentation/music_link_track_preview.h"

#include "features/music_links/presentation/music_link_artwork.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_chip.h"
#include "ui/design_system/controls/lumora_text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

MusicLinkTrackPreview::MusicLinkTrackPreview(LumoraThemeScope &theme, LumoraImageLoader *images,
                                             std::function<QString(const QString &)> translate,
                                             const MusicLinkTrack &track, std::function<void()> onPlay, bool enabled,
                                             QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    _artwork = new MusicLinkArtwork(theme, images, track, 56, this);
    row->addWidget(_artwork);
    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    // The title has the column's whole width (a narrow page cuts it last);
    // the provider chip sits with the author beneath it.
    auto *title = new LumoraText(theme, track.title, [](const LumoraTextTheme &t) { return t.bodyMedium.withWeight(600); },
                                 LumoraTextColor::primary, this);
    title->setObjectName(QStringLiteral("musicLinkPreviewTitle"));
    column->addWidget(title);
    auto *detailRow = new QHBoxLayout;
    detailRow->setSpacing(8);
    detailRow->addWidget(new LumoraChip(theme, musicLinkProviderLabel(track.provider), LumoraChipTone::info, this));
    const QString author = track.author.value_or(QString()).trimmed();
    // An author made up of spaces counts as missing: "  " trims to empty and the line shows the
    // canonical address instead.
    _subtitle = author.isEmpty() ? track.canonicalUrl : author;
    detailRow->addWidget(new LumoraText(
                             theme, _subtitle, [](const LumoraTextTheme &t) { return t.bodySmall; },
                             LumoraTextColor::muted, this),
                         1);
    column->addLayout(detailRow);
    // The stretch gives the spare width to the text column, so the artwork and the button keep
    // their own.
    row->addLayout(column, 1);
    _play = new LumoraButton(theme, translate(QStringLiteral("ui.queuePlay_5fe884")), LumoraButtonVariant::primary,
                             LumoraButtonSize::medium, this);
    _play->setLeadingIcon(QStringLiteral("assets/svg/play.svg"));
    // Both conditions are needed: with an empty callback the button stays disabled even if enabled
    // is true.
    _play->setEnabled(enabled && onPlay);
    // Calling an empty std::function throws, so the click is connected only for a real callback.
    // The lambda holds its own copy, which outlives the constructor's argument.
    if (onPlay)
        connect(_play, &LumoraButton::clicked, this, [onPlay] { onPlay(); });
    row->addWidget(_play);
}

#include "moc_music_link_track_preview.cpp"
