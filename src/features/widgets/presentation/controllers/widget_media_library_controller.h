#pragma once

#include "features/widgets/application/widget_media_player.h"
#include "features/widgets/domain/widget_media_asset.h"

#include "core/common/lifetime_guard.h"

#include <QHash>
#include <QList>
#include <QObject>

#include <QCoroTask>

#include <optional>

class Translator;
class WidgetStudioFacade;

// The data of the media library dialog: the listed assets (one kind, or
// all), their image files and learned audio durations, one import at a time,
// and the audio preview. A preview player and a probe player are made on
// first use, so probing never interrupts a preview. Every asynchronous step
// gives up once the controller is disposed.
class WidgetMediaLibraryController final : public QObject {
    Q_OBJECT

public:
    WidgetMediaLibraryController(WidgetStudioFacade &facade, std::optional<WidgetMediaKind> kind,
                                 WidgetMediaPlayerFactory players, const Translator &translator,
                                 QObject *parent = nullptr);
    ~WidgetMediaLibraryController() override;

    std::optional<WidgetMediaKind> kind() const { return _kind; }
    const QList<WidgetMediaAsset> &assets() const { return _assets; }
    // Seconds, once a probe or a preview learned them.
    std::optional<double> durationOf(const QString &assetId) const;
    // The image's file: none while the lookup runs (or for a sound), then
    // the path or none when there is no file.
    std::optional<std::optional<QString>> imageFileFor(const QString &assetId) const;
    bool isLoading() const { return _loading; }
    bool isImporting() const { return _importing; }
    const std::optional<QString> &error() const { return _error; }
    const std::optional<QString> &playingAssetId() const { return _playing; }
    bool isDisposed() const { return _disposed; }

    QCoro::Task<void> load();
    // The imported asset (or the one that already held the file's content);
    // none while another import runs, after a failure or once disposed.
    QCoro::Task<std::optional<WidgetMediaAsset>> importMedia(WidgetMediaKind kind, QString filePath);
    // Plays the sound, or stops it when it is the one playing.
    QCoro::Task<void> toggleAudioPreview(WidgetMediaAsset asset);
    // Once: stops every pass and releases both players.
    void dispose();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> probeDurations(QList<WidgetMediaAsset> assets);
    QCoro::Task<void> lookUpImageFile(QString assetId, int loadGeneration);
    WidgetMediaPlayer &previewPlayer();
    void notify();

    WidgetStudioFacade &_facade;
    std::optional<WidgetMediaKind> _kind;
    WidgetMediaPlayerFactory _players;
    const Translator &_translator;
    QList<WidgetMediaAsset> _assets;
    QHash<QString, double> _durations;
    QHash<QString, std::optional<QString>> _imageFiles;
    bool _loading = true;
    bool _importing = false;
    std::optional<QString> _error;
    std::optional<QString> _playing;
    std::unique_ptr<WidgetMediaPlayer> _previewPlayer;
    std::unique_ptr<WidgetMediaPlayer> _probePlayer;
    int _probeGeneration = 0;
    int _loadGeneration = 0;
    int _previewGeneration = 0;
    bool _disposed = false;
    LifetimeGuard _lifetime;
};
