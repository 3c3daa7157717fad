#pragma once

#include "ui/design_system/images/lumora_image_view.h"
#include "core/common/clock.h"

#include <QImage>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class LumoraImageLoader;

// A remote picture (http or https) in a box. It shows the cached picture at
// once when the loader has it, else the loading view (or the placeholder)
// while the shared download runs; a failed download shows the placeholder
// and is tried again after 15 s, at most twice, while the image exists.
class LumoraNetworkImage final : public LumoraImageView {
    Q_OBJECT
public:
    enum class State { empty, loading, loaded, failed };

    explicit LumoraNetworkImage(LumoraImageLoader &loader, QWidget *parent = nullptr);
    ~LumoraNetworkImage() override;

    const QString &url() const { return _url; }
    // A different text starts over: no pending retry, retries 0.
    void setUrl(const QString &url);

    // Shown while the download runs; none shows the placeholder.
    void setLoadingPainter(LumoraImagePainter loading);
    void setRetryPolicy(Clock::Duration retryDelay, int maxRetries);

    State state() const { return _state; }
    int retries() const { return _retries; }
    bool isRetryPending() const { return _retryTimer != nullptr; }
    bool hasPicture() const { return !_image.isNull(); }
    const QImage &picture() const { return _image; }

signals:
    void stateChanged(LumoraNetworkImage::State state);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void startLoad();
    void loaded(const QByteArray &bytes);
    void showBytes(const QByteArray &bytes);
    void scheduleRetry();
    void setState(State state);

    LumoraImageLoader &_loader;
    QString _url;
    QImage _image;
    State _state = State::empty;
    LumoraImagePainter _loading;
    Clock::Duration _retryDelay = std::chrono::seconds(15);
    int _maxRetries = 2;
    int _retries = 0;
    quint64 _generation = 0;
    std::unique_ptr<ScheduledTimer> _retryTimer;
};
