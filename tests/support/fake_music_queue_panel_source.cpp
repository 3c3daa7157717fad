/*
 * Records each command as a line of text in `calls`. Mute, volume and pause also store their new
 * value before emitting changed(), so a directly connected slot already sees both. The remaining
 * commands only record, and leave `state` as the test set it.
 */
#include "support/fake_music_queue_panel_source.h"

Json FakeMusicQueuePanelSource::widgetState(int limit, int queueVisibleCount) const
{
    // The method is const but has to note its arguments and count the read, hence the cast. The
    // limits do not trim the result.
    auto *self = const_cast<FakeMusicQueuePanelSource *>(this);
    self->lastLimit = limit;
    self->lastVisibleCount = queueVisibleCount;
    ++self->stateReads;
    return state;
}

void FakeMusicQueuePanelSource::togglePlaybackMute()
{
    calls << QStringLiteral("togglePlaybackMute");
    muted = !muted;
    Q_EMIT changed();
}

void FakeMusicQueuePanelSource::setPlaybackVolume(double value)
{
    calls << QStringLiteral("setPlaybackVolume %1").arg(value);
    storedVolumes << value;
    volume = value;
    Q_EMIT changed();
}

void FakeMusicQueuePanelSource::setPlaybackPaused(bool value, const QString &source)
{
    calls << QStringLiteral("setPlaybackPaused %1 %2").arg(value).arg(source);
    paused = value;
    Q_EMIT changed();
}

void FakeMusicQueuePanelSource::repeatItem(const QString &id, const QString &provider)
{
    // Both values are filled in at once, so a "%2" inside an id stays as it is.
    calls << QStringLiteral("repeatItem %1 %2").arg(id, provider);
}

void FakeMusicQueuePanelSource::removeQueuedItem(const QString &id, const QString &provider)
{
    calls << QStringLiteral("removeQueuedItem %1 %2").arg(id, provider);
}

void FakeMusicQueuePanelSource::reorderQueuedItems(const QList<MusicQueueItemRef> &order)
{
    // Two items give a line such as "reorderQueuedItems a/youtube b/vk".
    QStringList pairs;
    for (const MusicQueueItemRef &ref : order)
        pairs << ref.id + QLatin1Char('/') + ref.provider;
    calls << QStringLiteral("reorderQueuedItems ") + pairs.join(QLatin1Char(' '));
    orders << order;
}

void FakeMusicQueuePanelSource::adoptSpotifyPlaybackAfterExternalLaunch(const QString &requestId)
{
    calls << QStringLiteral("adoptSpotifyPlaybackAfterExternalLaunch ") + requestId;
}

#include "moc_fake_music_queue_panel_source.cpp"
