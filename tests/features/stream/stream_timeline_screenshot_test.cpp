/*
 * Renders the live chat timeline and its status footer to PNG files, once in the light theme and
 * once in the dark one. SetUp picks the theme and registers generated pictures on a fake HTTP
 * server, and buildMix loads the fake facade with events and side state that point at those
 * pictures. The test then builds the panels on that state, waits for the downloads, lays the rows
 * out again and captures the result. The checks are coarse: a row count, the presence of the
 * pinned banner and a minimum number of colours, so the images are for people to look at and are
 * not compared with a reference.
 */
#include "ui/design_system/controls/lumora_workspace_panel.h"
#include "core/events/domain/chat/chat_message_fragment.h"
#include "core/events/domain/chat/chat_message_shared_source.h"
#include "core/events/domain/payloads/generic_event_payload.h"
#include "features/stream/presentation/stream_status_footer.h"
#include "features/stream/presentation/stream_timeline_panel.h"
#include "stream_ui_fixture.h"
#include "support/await_task.h"
#include "support/fake_http_server.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// A small round picture in one colour, as PNG bytes (an emote or avatar).
QByteArray streamScreenshotPicture(const QColor &color, const QString &letter)
{
    // The fill below is needed because a new QImage holds undefined pixels. The circle is inset by
    // 4 px on each side of the 64 px square, so the corners stay transparent.
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(color);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(4, 4, 56, 56));
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(30);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRectF(0, 0, 64, 64), Qt::AlignCenter, letter);
    // Painting has to be finished before the image is encoded below.
    painter.end();
    QByteArray bytes;
    // The buffer writes straight into `bytes`, which is declared first and so outlives it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The format has to be named, since a buffer has no file suffix to derive it from.
    image.save(&buffer, "PNG");
    return bytes;
}

// The bool parameter picks the theme, true for dark, and also the suffix of the image file and of
// the test name.
class StreamTimelineScreenshotTest : public StreamUiTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        const QColor accent(0xA7, 0x8B, 0xFA);
        // Replaces the dark theme that the base fixture starts with, before any panel exists.
        scope.setTheme(GetParam() ? LumoraTheme::dark(accent) : LumoraTheme::light(accent));
        // Without TEST_ARTIFACTS in the environment the images land in the system's temporary
        // directory, under "workspace".
        directory = qEnvironmentVariable("TEST_ARTIFACTS", QDir::tempPath()) + QStringLiteral("/workspace");
        QDir().mkpath(directory);
        // Each name serves as the file name on the fake server, so an emote or avatar used in
        // buildMix needs an entry here.
        const QList<std::pair<QString, QColor>> pictures{
            {QStringLiteral("kappa"), QColor(0x9B, 0x6C, 0xFF)}, {QStringLiteral("hype"), QColor(0xF5, 0x9E, 0x0B)},
            {QStringLiteral("heart"), QColor(0xEF, 0x44, 0x44)}, {QStringLiteral("wave"), QColor(0x22, 0xC5, 0x5E)},
            {QStringLiteral("rose"), QColor(0xEC, 0x48, 0x99)},  {QStringLiteral("anna"), QColor(0x38, 0xBD, 0xF8)},
            {QStringLiteral("kai"), QColor(0xF9, 0x73, 0x16)}};
        for (const auto &[name, color] : pictures) {
            FakeResponse response;
            // The picture shows the first letter of its name, so "kappa" and "kai" both show K and
            // differ only in colour.
            response.body = streamScreenshotPicture(color, name.left(1).toUpper());
            // This path must stay in step with picture(), which builds the matching URL: "rose" is
            // served at /img/rose.png.
            server.route("GET", QStringLiteral("/img/") + name + QStringLiteral(".png"), response);
        }
    }

    QString picture(const QString &name) const { return server.url(QStringLiteral("/img/%1.png").arg(name)).toString(); }

    // Builds a chat event whose plain text is derived from its fragments, so the two cannot drift
    // apart in the test data. The trailing parameters default to a viewer with no badges and no
    // avatar, a default policy and no shared source.
    UnifiedEvent chatEvent(qint64 sequence, StreamPlatform platform, const QString &userId, const QString &name,
                           ChatFragmentList fragments, QList<PlatformUserBadge> badges = {},
                           std::optional<QString> avatar = std::nullopt, EventPolicyDecision policy = {},
                           std::optional<ChatMessageSharedSource> shared = std::nullopt)
    {
        // Text and emote fragments contribute to the plain text and other kinds are skipped, so
        // the link in event 2 adds nothing. This has to happen before `fragments` is moved into
        // the payload.
        QString plain;
        for (const ChatFragmentPtr &fragment : fragments) {
            if (const auto *text = fragmentAs<ChatTextFragment>(fragment))
                plain += text->text();
            else if (const auto *emote = fragmentAs<ChatEmoteFragment>(fragment))
                plain += emote->code();
        }
        return stream_events::event(
            sequence, UnifiedEventType::chatMessage,
            std::make_shared<ChatMessagePayload>(plain, std::move(fragments), std::move(shared)),
            stream_events::viewer(platform, userId, name, std::move(avatar), std::move(badges)), policy);
    }

    static ChatFragmentPtr text(const QString &value) { return std::make_shared<ChatTextFragment>(value); }
    // Not static, unlike text(), because the picture URL depends on this test's own server.
    ChatFragmentPtr emote(const QString &name, double scale = 1.0) const
    {
        return std::make_shared<ChatEmoteFragment>(name, name, picture(name), false, scale);
    }

    // Fills the facade with twelve events and the state around them. The test calls it before it
    // constructs the panel. Events get the id "event-<sequence>", and the maps below refer to them
    // by that id, so renumbering an event means changing its keys too.
    void buildMix()
    {
        using stream_events::event;
        using stream_events::viewer;
        QList<UnifiedEvent> events;
        // The avatar and the emote both come from the fake server, so this row needs two downloads
        // to be complete.
        events.append(chatEvent(1, StreamPlatform::youtube, QStringLiteral("yt-anna"), QStringLiteral("Anna Rivers"),
                                {text(QStringLiteral("Good evening everyone! ")), emote(QStringLiteral("wave")),
                                 text(QStringLiteral(" ready for the finale"))},
                                {PlatformUserBadge(QStringLiteral("member"), QStringLiteral("Member (6 months)"))},
                                picture(QStringLiteral("anna"))));
        // The second emote is scaled to 1.6 next to one at 1.0, which puts two emote sizes on one
        // line. The link's text starts with a space to keep it apart from the emote before it.
        events.append(chatEvent(2, StreamPlatform::twitch, QStringLiteral("tw-kai"), QStringLiteral("kai_plays"),
                                {text(QStringLiteral("that clutch was insane ")), emote(QStringLiteral("kappa")),
                                 emote(QStringLiteral("hype"), 1.6), std::make_shared<ChatLinkFragment>(
                                     QStringLiteral(" clips.example/abc"), QStringLiteral("https://clips.example/abc"))},
                                {PlatformUserBadge(QStringLiteral("moderator"), QStringLiteral("Moderator")),
                                 PlatformUserBadge(QStringLiteral("subscriber"), QStringLiteral("Subscriber"))},
                                picture(QStringLiteral("kai"))));
        events.append(event(3, UnifiedEventType::gift,
                            std::make_shared<GiftPayload>(QStringLiteral("5655"), QStringLiteral("Rose"), 5, 5, 1,
                                                          picture(QStringLiteral("rose"))),
                            viewer(StreamPlatform::tiktok, QStringLiteral("tt-mila"), QStringLiteral("mila.dance"))));
        // No avatar is given, so this row shows a viewer without a picture.
        events.append(chatEvent(4, StreamPlatform::kick, QStringLiteral("k-rex"), QStringLiteral("rexgg"),
                                {text(QStringLiteral("gg ")), emote(QStringLiteral("heart")),
                                 text(QStringLiteral(" see you tomorrow"))},
                                {PlatformUserBadge(QStringLiteral("vip"), QStringLiteral("VIP"))}));
        events.append(event(5, UnifiedEventType::follow, std::make_shared<FollowPayload>(),
                            viewer(StreamPlatform::twitch, QStringLiteral("tw-nova"), QStringLiteral("nova_sky"))));
        // The one event here with a policy other than the default.
        events.append(chatEvent(6, StreamPlatform::tiktok, QStringLiteral("tt-spam"), QStringLiteral("promo_bot"),
                                {text(QStringLiteral("free followers at my profile!!!"))},
                                {PlatformUserBadge(QStringLiteral("tiktok:level"), QStringLiteral("TikTok level 12"))}, {},
                                EventPolicyDecision{true, false, false, true, false}));
        events.append(event(7, UnifiedEventType::subscription, std::make_shared<SubscriptionPayload>(QStringLiteral("Tier 2")),
                            viewer(StreamPlatform::youtube, QStringLiteral("yt-omar"), QStringLiteral("Omar K"))));
        // The two empty braces stand for no avatar and the default policy; they are there only to
        // reach the shared source argument.
        events.append(chatEvent(8, StreamPlatform::twitch, QStringLiteral("tw-zoe"), QStringLiteral("zoe_draws"),
                                {text(QStringLiteral("can you show the build order again? "))},
                                {PlatformUserBadge(QStringLiteral("subscriber"), QStringLiteral("Subscriber"))}, {}, {},
                                ChatMessageSharedSource(QStringLiteral("123"), QStringLiteral("partnerchannel"),
                                                        QStringLiteral("PartnerChannel"))));
        // Nothing in the event itself marks it as hidden; that comes from the moderation entry for
        // "event-9" below.
        events.append(chatEvent(9, StreamPlatform::kick, QStringLiteral("k-troll"), QStringLiteral("troll42"),
                                {text(QStringLiteral("this message was hidden by the streamer"))}));
        // This one carries a generic payload with ready-made text, while the subscriptions in
        // events 7 and 12 use their own payload type.
        events.append(event(10, UnifiedEventType::giftSubscription,
                            std::make_shared<GenericEventPayload>(QStringLiteral("gifted 5 subscriptions")),
                            viewer(StreamPlatform::kick, QStringLiteral("k-gen"), QStringLiteral("generous_gary"))));
        events.append(chatEvent(11, StreamPlatform::youtube, QStringLiteral("yt-lee"), QStringLiteral("Lee"),
                                {text(QStringLiteral("spoiler: the boss has a second phase"))}));
        // Has no tier, as the counterpart of event 7 with "Tier 2".
        events.append(event(12, UnifiedEventType::subscription, std::make_shared<SubscriptionPayload>(),
                            viewer(StreamPlatform::kick, QStringLiteral("k-ivy"), QStringLiteral("ivy"))));
        facade.liveEvents = events;
        // Custom names are keyed by platform and user id, not by the shown name, so "yt-anna" must
        // match the author of event 1.
        facade.customNames.insert(platformUserKey(StreamPlatform::youtube, QStringLiteral("yt-anna")),
                                  QStringLiteral("Anna"));
        facade.important.insert(QStringLiteral("event-2"));
        facade.moderation.insert(QStringLiteral("event-9"), MessageModerationDisposition::hidden);
        facade.moderation.insert(QStringLiteral("event-11"), MessageModerationDisposition::spoiler);
        // Applies to the author of event 4, through the same platform and user id.
        facade.overrides.insert(platformUserKey(StreamPlatform::kick, QStringLiteral("k-rex")),
                                UserOverride(StreamPlatform::kick, QStringLiteral("k-rex"), std::nullopt, false));
        facade.summaries = {SummaryChatEntry{QStringLiteral("r1"), QStringLiteral("Lumora"),
                                             QStringLiteral("Chat is hyped about the clutch; several viewers ask for the "
                                                            "build order and a rematch tomorrow."),
                                             {}, 8, 1}};
        // The expiry is 65 seconds ahead on the virtual clock rather than on real time, so it does
        // not depend on the date of the run. The session id is the one the events and the facade's
        // session use.
        facade.pinned = PinnedMessageState(QStringLiteral("pin"), QStringLiteral("Giveaway at 9 PM — type !join to enter"),
                                           clock.now() + std::chrono::seconds(65), QStringLiteral("session-1"));
        facade.tts.enabled = true;
        facade.tts.received = 42;
        facade.tts.spoken = 30;
        facade.summaryOn = true;
        facade.summaryCollected = 7;
        facade.moderators = {WorkspaceOnlineModerator{QStringLiteral("m1"), QStringLiteral("mod_anna"), std::nullopt}};
    }

    // Writes `root` to <directory>/<name>_dark.png or _light.png and checks that it is not nearly
    // uniform. A failed save ends only this function, so the caller still goes on to its clean-up.
    void capture(QWidget *root, const QString &name)
    {
        settle();
        // Twice the widget's size in pixels: 760 x 1240 becomes 1520 x 2480. The ratio is set
        // before the painter starts, so the widget still draws in its own coordinates.
        QImage image(root->size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        // The widget may leave areas unpainted, and those would otherwise show undefined pixels.
        image.fill(scope.theme().scaffoldBackground());
        QPainter painter(&image);
        root->render(&painter);
        painter.end();
        const QString file = QStringLiteral("%1/%2_%3.png").arg(directory, name, GetParam() ? "dark" : "light");
        ASSERT_TRUE(image.save(file)) << file.toStdString();
        // Looks at every 17th pixel in both directions, which for 1520 x 2480 is 90 x 146, or
        // 13,140 samples instead of almost 3.8 million.
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); y += 17)
            for (int x = 0; x < image.width(); x += 17)
                colours.insert(image.pixel(x, y));
        // Exactly 40 colours still fails. The file is already saved by now, so a picture that
        // fails can be looked at.
        EXPECT_GT(colours.size(), 40) << name.toStdString() << " looks blank";
    }

    FakeHttpServer server;
    QString directory;
};

TEST_P(StreamTimelineScreenshotTest, TimelineWithAMixOfEveryPlatform)
{
    // Has to come first, so that the panel is built on a facade that already holds the events.
    buildMix();
    auto *root = new QWidget;
    auto *column = new QVBoxLayout(root);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);
    auto *timeline = new StreamTimelinePanel(context, {.onImportantSplitChanged = [](bool) {},
                                                       .openSpeechSettings = [] {},
                                                       .compactOverlayVisible = false,
                                                       .toggleCompactOverlay = [] {}});
    LumoraWorkspacePanel::Options frame;
    frame.padding = QMarginsF();
    // The stretch of 1 gives the spare height to the timeline, while the footer is added without
    // any.
    column->addWidget(new LumoraWorkspacePanel(scope, timeline, frame), 1);
    auto *footer = new StreamStatusFooter(context, [] {}, [] {});
    column->addWidget(footer);
    // Taller than the fixture's 700 px window, which does no harm as capture() renders the widget
    // itself and not the screen.
    place(root, QRect(0, 0, 760, 1240));
    for (int i = 0; i < 4; ++i)
        timeline->list()->layoutRows();
    // Let the pictures arrive from the fake image host.
    waitUntil([this] { return images.downloadsInFlight() == 0 && images.cachedCount() >= 5; });
    // The pictures arrive after the layout passes above, so the rows are laid out once more before
    // they are counted and captured.
    settle();
    timeline->list()->layoutRows();
    // buildMix supplies 12 events, so at least one row stands for something else. Adding or
    // removing an event there changes this number.
    EXPECT_EQ(timeline->rows().size(), 13);
    EXPECT_NE(timeline->pinnedBanner(), nullptr);
    capture(root, QStringLiteral("timeline"));
    // Deleting the root here takes the panels down while the server and the fixture's services
    // still exist. It also detaches the root from the window, which therefore does not delete it
    // again.
    delete root;
}

// The parameter becomes a readable suffix, so the two runs end in /light and /dark.
INSTANTIATE_TEST_SUITE_P(Themes, StreamTimelineScreenshotTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &param) { return param.param ? "dark" : "light"; });

} // namespace
