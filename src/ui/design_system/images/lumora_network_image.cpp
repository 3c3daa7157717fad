/*
 * Shows the picture of an address by asking the shared loader and following the answer through the
 * states loading, loaded and failed. setUrl answers from the cache or calls startLoad, whose
 * callback leads to loaded and then to showBytes or scheduleRetry. A generation number ties each
 * callback to the request that started it, so a late answer for an earlier address is ignored.
 */
#include "ui/design_system/images/lumora_network_image.h"

#include "ui/design_system/images/lumora_image_loader.h"


LumoraNetworkImage::LumoraNetworkImage(LumoraImageLoader &loader, QWidget *parent)
    : LumoraImageView(parent), _loader(loader)
{
}

LumoraNetworkImage::~LumoraNetworkImage() = default;

void LumoraNetworkImage::setUrl(const QString &url)
{
    if (url == _url && _state != State::empty)
        return;
    _url = url;
    _retryTimer.reset();
    _retries = 0;
    _image = QImage();
    // Counted here too, because a cache hit returns before startLoad and an older download must
    // not replace its picture.
    ++_generation;
    if (const auto hit = _loader.cached(url)) {
        showBytes(*hit);
        return;
    }
    startLoad();
}

void LumoraNetworkImage::startLoad()
{
    const quint64 generation = ++_generation;
    setState(State::loading);
    _loader.load(_url, this, [this, generation](const QByteArray &bytes) {
        if (generation == _generation)
            loaded(bytes);
    });
}

void LumoraNetworkImage::loaded(const QByteArray &bytes)
{
    // Only empty bytes lead to a retry; bytes that arrive but do not decode end in failed without
    // one.
    if (bytes.isEmpty()) {
        setState(State::failed);
        scheduleRetry();
        return;
    }
    _retryTimer.reset();
    showBytes(bytes);
}

void LumoraNetworkImage::showBytes(const QByteArray &bytes)
{
    _image = QImage::fromData(bytes);
    // Bytes that do not decode are a picture the placeholder stands in for.
    setState(_image.isNull() ? State::failed : State::loaded);
}

void LumoraNetworkImage::scheduleRetry()
{
    // One timer at a time. The count rises when the timer fires, so a limit of 2 allows three
    // loads in all.
    if (_retryTimer || _retries >= _maxRetries)
        return;
    _retryTimer = _loader.clock().singleShot(_retryDelay, [this] {
        _retryTimer.reset();
        ++_retries;
        startLoad();
    });
}

void LumoraNetworkImage::setState(State state)
{
    _state = state;
    update();
    // Emitted after the state is stored, so listeners read the new one; setting the same state
    // again also emits.
    emit stateChanged(state);
}

void LumoraNetworkImage::setLoadingPainter(LumoraImagePainter loading)
{
    _loading = std::move(loading);
    update();
}

void LumoraNetworkImage::setRetryPolicy(Clock::Duration retryDelay, int maxRetries)
{
    _retryDelay = retryDelay;
    _maxRetries = maxRetries;
}

void LumoraNetworkImage::paintEvent(QPaintEvent *)
{
    paintPicture(_image, _state == State::loading ? _loading : LumoraImagePainter());
}

#include "moc_lumora_network_image.cpp"
