/*
 * Exercises the image loader and the image widgets built on it, from request to drawn picture.
 * Downloads run against a local fake server and are awaited with waitUntil, while the answer
 * timeout and the retry delays are driven by advancing a virtual clock. A test therefore has to
 * wait for the network step that starts a delay before it moves the clock past it. Requests
 * counted at the server show what was shared, cached or asked for again.
 */
#include "ui/design_system/images/lumora_image_loader.h"
#include "ui/design_system/images/lumora_memory_image.h"
#include "ui/design_system/images/lumora_network_image.h"
#include "support/await_task.h"
#include "support/fake_http_server.h"
#include "support/virtual_clock.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QPainter>

#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Makes a 4 x 4 PNG of one flat colour, taken from the first three bytes of the name's MD5. The
// same name gives the same picture every time, so tests can compare a single pixel.
QByteArray pngFor(const QString &name)
{
    const QByteArray digest = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Md5);
    QImage image(4, 4, QImage::Format_RGB32);
    // The bytes are plain char, which may be signed; without the cast a value above 127 could turn
    // negative and make the colour invalid.
    image.fill(QColor(static_cast<quint8>(digest[0]), static_cast<quint8>(digest[1]), static_cast<quint8>(digest[2])));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A picture host: /png/<name> answers a small PNG, /empty an empty body,
// /text bytes that are no picture, /hang nothing at all; anything else 404.
class ImageTest : public ::testing::Test {
protected:
    ImageTest()
    {
        server.setFallback([](const RecordedRequest &request) {
            // The prefix is five characters long, so mid(5) leaves the name: /png/avatar is drawn
            // from "avatar".
            if (request.path.startsWith(QLatin1String("/png/")))
                return FakeResponse::text(200, pngFor(request.path.mid(5)), "image/png");
            if (request.path == QLatin1String("/empty"))
                return FakeResponse::empty(200);
            if (request.path == QLatin1String("/text"))
                return FakeResponse::text(200, "no picture here");
            if (request.path == QLatin1String("/hang"))
                return FakeResponse::empty(200).heldBack();
            return FakeResponse::text(404, "missing");
        });
    }

    QString url(const QString &path) const { return server.url(path).toString(); }
    int requests(const QString &path) const { return server.requestCount("GET", path); }

    // The order matters: loader is constructed from clock, so clock must be declared before it.
    // Destruction runs backwards, so the loader goes while the server and the clock still exist.
    VirtualClock clock;
    FakeHttpServer server;
    LumoraImageLoader loader{clock};
};

TEST_F(ImageTest, FiftyImagesOfOneAddressShareOneDownload)
{
    std::vector<std::unique_ptr<LumoraNetworkImage>> images;
    for (int i = 0; i < 50; ++i) {
        images.push_back(std::make_unique<LumoraNetworkImage>(loader));
        images.back()->setUrl(url(QStringLiteral("/png/avatar")));
    }
    // Read before the test waits for anything, so the download is still running and all fifty
    // images hang on that one.
    EXPECT_EQ(loader.downloadsInFlight(), 1);
    ASSERT_TRUE(waitUntil([&] {
        return std::all_of(images.begin(), images.end(),
                           [](const auto &image) { return image->state() == LumoraNetworkImage::State::loaded; });
    }));
    EXPECT_EQ(requests(QStringLiteral("/png/avatar")), 1);
    EXPECT_EQ(loader.downloadsInFlight(), 0);
    // A later image of the address draws from the cache at once.
    LumoraNetworkImage late(loader);
    // The blanks around the address must not make it a different cache entry: the state is loaded
    // straight after setUrl, and the server sees no second request.
    late.setUrl(QStringLiteral("  ") + url(QStringLiteral("/png/avatar")) + QStringLiteral(" "));
    EXPECT_EQ(late.state(), LumoraNetworkImage::State::loaded);
    EXPECT_EQ(late.picture().pixelColor(0, 0), images.front()->picture().pixelColor(0, 0));
    EXPECT_EQ(requests(QStringLiteral("/png/avatar")), 1);
}

// Loads 257 different addresses, one more than the cache holds, so exactly one picture has to go.
TEST_F(ImageTest, LeastRecentlyUsedPictureIsDroppedAfter256)
{
    int done = 0;
    for (int i = 0; i < 257; ++i)
        loader.load(url(QStringLiteral("/png/%1").arg(i)), nullptr, [&done](const QByteArray &) { ++done; });
    ASSERT_TRUE(waitUntil([&] { return done == 257; }, 20000));
    EXPECT_EQ(loader.cachedCount(), 256);
    // The first finished download went first; which one finished first is up
    // to the network, so count what is missing instead.
    int missing = 0;
    int missingIndex = -1;
    // A lookup also renews an entry's place in the order of use, but it drops nothing, so checking
    // every address leaves the count as it was.
    for (int i = 0; i < 257; ++i) {
        if (!loader.cached(url(QStringLiteral("/png/%1").arg(i)))) {
            ++missing;
            missingIndex = i;
        }
    }
    // Fatal on purpose: with nothing missing, missingIndex would still be -1 and the rest would
    // ask for an address that was never loaded.
    ASSERT_EQ(missing, 1);
    const QString dropped = QStringLiteral("/png/%1").arg(missingIndex);
    bool again = false;
    // The flag is set only by a non-empty body, so a failed reload ends in the wait timing out
    // instead of passing.
    loader.load(url(dropped), nullptr, [&again](const QByteArray &bytes) { again = !bytes.isEmpty(); });
    ASSERT_TRUE(waitUntil([&] { return again; }));
    // One request from the first round and one from now, which shows that the dropped picture
    // really was downloaded again. Its return pushes out another entry, so the cache stays at 256.
    EXPECT_EQ(requests(dropped), 2);
    EXPECT_EQ(loader.cachedCount(), 256);
}

TEST_F(ImageTest, CacheLookupMakesAPictureTheMostRecent)
{
    int done = 0;
    auto count = [&done](const QByteArray &) { ++done; };
    loader.load(url(QStringLiteral("/png/keep")), nullptr, count);
    // Waiting here makes this picture the oldest entry for certain; started together with the
    // others, it could finish at any place among them.
    ASSERT_TRUE(waitUntil([&] { return done == 1; }));
    for (int i = 0; i < 255; ++i)
        loader.load(url(QStringLiteral("/png/%1").arg(i)), nullptr, count);
    // One picture plus 255 more fills the cache to exactly 256, so nothing has been dropped yet.
    ASSERT_TRUE(waitUntil([&] { return done == 256; }, 20000));
    ASSERT_TRUE(loader.cached(url(QStringLiteral("/png/keep")))); // now the most recent
    // The 257th picture forces one out. Without the lookup above that would be "keep", the oldest;
    // with it, one of the numbered pictures goes instead.
    loader.load(url(QStringLiteral("/png/new")), nullptr, count);
    ASSERT_TRUE(waitUntil([&] { return done == 257; }));
    EXPECT_TRUE(loader.cached(url(QStringLiteral("/png/keep"))));
    EXPECT_EQ(loader.cachedCount(), 256);
}

// Other schemes, text that is no address and plain blanks are refused inside setUrl: the state is
// already failed when the call returns, with no event loop run in between.
TEST_F(ImageTest, OnlyHttpAddressesAreFetched)
{
    for (const QString &address : {QStringLiteral("ftp://127.0.0.1/png/a"), QStringLiteral("not an address"),
                                   QStringLiteral("   "), QStringLiteral("file:///etc/hostname")}) {
        LumoraNetworkImage image(loader);
        image.setUrl(address);
        EXPECT_EQ(image.state(), LumoraNetworkImage::State::failed) << address.toStdString();
    }
    // Lets queued events run before the count, so a request that was only scheduled is not
    // overlooked.
    QCoreApplication::processEvents();
    EXPECT_EQ(server.requests().size(), 0);
}

// Follows one address through all its attempts: the first at once, the second after 15 s, the
// third after 30 s, then no more. The failed state alone does not mean the image has given up;
// isRetryPending tells the two apart.
TEST_F(ImageTest, NotFoundRetriesTwiceFifteenSecondsApart)
{
    LumoraNetworkImage image(loader);
    image.setUrl(url(QStringLiteral("/missing")));
    ASSERT_TRUE(waitUntil([&] { return image.state() == LumoraNetworkImage::State::failed; }));
    EXPECT_EQ(requests(QStringLiteral("/missing")), 1);
    EXPECT_TRUE(image.isRetryPending());

    // One millisecond short of the delay must send nothing; the next millisecond completes the 15
    // s.
    clock.advance(14999ms);
    EXPECT_EQ(requests(QStringLiteral("/missing")), 1);
    clock.advance(1ms);
    // Waiting for the request alone is not enough. The next delay starts only after the second
    // answer has come back, and advancing the clock before that would leave the third attempt
    // still waiting.
    ASSERT_TRUE(waitUntil([&] { return requests(QStringLiteral("/missing")) == 2 && image.isRetryPending(); }));
    clock.advance(15s);
    ASSERT_TRUE(waitUntil([&] {
        return requests(QStringLiteral("/missing")) == 3 && image.state() == LumoraNetworkImage::State::failed;
    }));
    EXPECT_EQ(image.retries(), 2);
    EXPECT_FALSE(image.isRetryPending());
    // Four more delays' worth of time, in which a further retry would have shown itself.
    clock.advance(60s);
    QCoreApplication::processEvents();
    EXPECT_EQ(loader.downloadsInFlight(), 0);
    EXPECT_EQ(requests(QStringLiteral("/missing")), 3);
    // A failure is not cached: a new image of the address asks again.
    EXPECT_FALSE(loader.cached(url(QStringLiteral("/missing"))));
}

TEST_F(ImageTest, NewAddressCancelsThePendingRetry)
{
    LumoraNetworkImage image(loader);
    image.setUrl(url(QStringLiteral("/missing")));
    ASSERT_TRUE(waitUntil([&] { return image.isRetryPending(); }));
    // One retry is let through first, so that retries() is 1 and its return to 0 under the new
    // address can be seen.
    clock.advance(15s);
    ASSERT_TRUE(waitUntil([&] { return image.retries() == 1 && image.isRetryPending(); }));

    image.setUrl(url(QStringLiteral("/png/fresh")));
    EXPECT_FALSE(image.isRetryPending());
    EXPECT_EQ(image.retries(), 0);
    ASSERT_TRUE(waitUntil([&] { return image.state() == LumoraNetworkImage::State::loaded; }));
    // Far beyond the old 15 s delay: had the timer of the first address survived, /missing would
    // be asked a third time.
    clock.advance(60s);
    QCoreApplication::processEvents();
    EXPECT_EQ(loader.downloadsInFlight(), 0);
    EXPECT_EQ(requests(QStringLiteral("/missing")), 2);
}

TEST_F(ImageTest, NoAnswerWithinEightSecondsIsNoPicture)
{
    LumoraNetworkImage image(loader);
    // No retries, so that the timeout is the only thing the clock can set off in this test.
    image.setRetryPolicy(15s, 0);
    image.setUrl(url(QStringLiteral("/hang")));
    // The clock may move only once the request has reached the server; the two steps after it then
    // bracket the 8 s limit to the millisecond.
    ASSERT_TRUE(server.waitForRequests(1));
    EXPECT_EQ(image.state(), LumoraNetworkImage::State::loading);
    clock.advance(7999ms);
    EXPECT_EQ(image.state(), LumoraNetworkImage::State::loading);
    clock.advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return image.state() == LumoraNetworkImage::State::failed; }));
    EXPECT_EQ(loader.downloadsInFlight(), 0);
}

// Both images end as failed, but for different reasons: an empty body counts as a failed download
// and is not cached, while bytes that do not decode are a finished download and are.
TEST_F(ImageTest, EmptyBodiesFailAndUndecodableBytesShowThePlaceholder)
{
    LumoraNetworkImage empty(loader);
    empty.setUrl(url(QStringLiteral("/empty")));
    LumoraNetworkImage text(loader);
    text.setUrl(url(QStringLiteral("/text")));
    ASSERT_TRUE(waitUntil([&] {
        return empty.state() == LumoraNetworkImage::State::failed && text.state() == LumoraNetworkImage::State::failed;
    }));
    EXPECT_FALSE(loader.cached(url(QStringLiteral("/empty"))));
    // A good download of bad bytes is kept; the image shows its placeholder.
    EXPECT_TRUE(loader.cached(url(QStringLiteral("/text"))));
    EXPECT_FALSE(text.hasPicture());

    bool placeholderDrawn = false;
    text.setPlaceholder([&placeholderDrawn](QPainter &, const QRectF &) { placeholderDrawn = true; });
    text.resize(20, 20);
    // grab paints the widget synchronously, so the flag is already set, if at all, when it
    // returns.
    text.grab();
    EXPECT_TRUE(placeholderDrawn);
}

// The download outlives the image that asked for it and still fills the cache. What must not
// happen is a call into the destroyed image when it ends.
TEST_F(ImageTest, ImageDestroyedBeforeItsDownloadEndsIsNotCalledBack)
{
    auto image = std::make_unique<LumoraNetworkImage>(loader);
    image->setUrl(url(QStringLiteral("/png/gone")));
    image.reset();
    ASSERT_TRUE(waitUntil([&] { return loader.downloadsInFlight() == 0; }));
    EXPECT_TRUE(loader.cached(url(QStringLiteral("/png/gone"))));
}

TEST(LumoraMemoryImageTest, FitsPlacesAndFallsBack)
{
    QImage red(40, 20, QImage::Format_ARGB32);
    red.fill(Qt::red);
    QImage canvas(20, 20, QImage::Format_ARGB32);
    // Paints the 40 x 20 picture into a cleared 20 x 20 canvas and counts the pixels that are not
    // fully transparent. Cover keeps the picture at full height and loses its sides, filling 20 x
    // 20 = 400; contain halves it to 20 x 10 = 200.
    auto drawn = [&](LumoraImageFit fit) {
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        paintLumoraImage(painter, QRectF(0, 0, 20, 20), red, fit);
        painter.end();
        int count = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                count += qAlpha(canvas.pixel(x, y)) > 0 ? 1 : 0;
        return count;
    };
    EXPECT_EQ(drawn(LumoraImageFit::cover), 400);
    EXPECT_EQ(drawn(LumoraImageFit::contain), 200); // 20 x 10, centred
    // The canvas still holds the last drawing, the contained one, which covers rows 5 to 14: row 2
    // lies above it and row 10 inside.
    EXPECT_EQ(qAlpha(canvas.pixel(10, 2)), 0);
    EXPECT_EQ(qAlpha(canvas.pixel(10, 10)), 255);

    LumoraMemoryImage image;
    image.setBytes("garbage");
    EXPECT_FALSE(image.hasPicture());
    // Good bytes after bad ones must recover the same widget, so a failed decode may not stick.
    image.setBytes(pngFor(QStringLiteral("x")));
    EXPECT_TRUE(image.hasPicture());
    image.setBoxSize(QSizeF(24, 24));
    EXPECT_EQ(image.sizeHint(), QSize(24, 24));
}

} // namespace
