/*
 * Checks where widget themes come from: the embedded catalog, the hosted one that reads a site's
 * JSON lists, and the composite that merges several sources. The hosted tests run against a fake
 * HTTP server and a virtual clock, either through a whole themesFor call or by handing one entry
 * straight to decodeEntry. Each refused entry starts from one valid JSON entry with a single key
 * changed, so the expected error can only come from that change. The composite test uses fixed
 * in-memory catalogs, one of which fails on purpose.
 */
#include "features/widgets/data/widget_theme_catalogs.h"

#include "support/await_task.h"
#include "support/failure_text.h"
#include "support/fake_http_server.h"
#include "support/qt_printers.h"
#include "support/virtual_clock.h"

#include <gtest/gtest.h>

namespace {

// Builds a valid entry for chat and alerts and lays the changes over it. A null change removes the
// key instead of storing null: {"isDefault", nullptr} gives an entry with no isDefault at all.
Json hostedThemeEntry(const Json &changes = Json::object())
{
    Json entry{{"id", "neon"},
               {"name", "Neon"},
               {"author", "Widget Web"},
               {"themeApiVersion", 1},
               {"supportedWidgetTypes", Json::array({"chat", "alerts"})},
               {"previewAsset", "widget-web/themes/neon/preview.png"},
               {"isDefault", false},
               {"extra", "ignored"}};
    for (auto change = changes.begin(); change != changes.end(); ++change) {
        if (change.value().is_null())
            entry.erase(change.key());
        else
            entry[change.key()] = change.value();
    }
    return entry;
}

// A theme source with a fixed answer (or failure).
class FixedThemeCatalog final : public WidgetThemeCatalog {
public:
    explicit FixedThemeCatalog(QList<WidgetThemeDescriptor> themes, bool fails = false)
        : _themes(std::move(themes)), _fails(fails)
    {
    }
    // The co_return makes this a coroutine, so the exception is kept in the task and reaches the
    // caller when it awaits the result, as a failed request would.
    QCoro::Task<QList<WidgetThemeDescriptor>> themesFor(QString) override
    {
        if (_fails)
            throw StateError(QStringLiteral("Widget theme catalog is unavailable."));
        co_return _themes;
    }
    void dispose() override { ++disposed; }
    int disposed = 0;

private:
    QList<WidgetThemeDescriptor> _themes;
    bool _fails;
};

// The theme is always for chat, so a composite test has to ask for that kind. Fields not set here
// keep the descriptor's defaults.
WidgetThemeDescriptor catalogTheme(const char *id, const char *name, const char *source, bool isDefault = false)
{
    WidgetThemeDescriptor theme;
    theme.id = QString::fromUtf8(id);
    theme.name = QString::fromUtf8(name);
    theme.source = QString::fromUtf8(source);
    theme.widgetType = QStringLiteral("chat");
    theme.supportedWidgetTypes = {QStringLiteral("chat")};
    theme.isDefault = isDefault;
    return theme;
}

class HostedThemeCatalogTest : public testing::Test {
protected:
    // The server and the catalog both use the clock, and the catalog takes its address from the
    // server, so the three must stay in this order.
    VirtualClock clock;
    FakeHttpServer site{&clock};
    HostedWidgetThemeCatalog catalog{site.url(QStringLiteral("/app/widget")), clock};

    // Calls decodeEntry directly, with no request, and returns the text of the failure. The kind
    // is the one the caller would have asked the site for.
    QString failureFor(const Json &entry, const QString &kind = QStringLiteral("chat"))
    {
        return failureTextOf([&] { catalog.decodeEntry(entry, kind); });
    }
};

} // namespace

TEST(EmbeddedThemeCatalog, EveryKindGetsTheDefaultThemeWithItsStartingValues)
{
    EmbeddedWidgetThemeCatalog catalog;
    // The number is how many starting variables the default theme carries for that kind. Kinds
    // with 0 still get the theme itself.
    const QList<std::pair<QString, qsizetype>> cases{{QStringLiteral("chat"), 22}, {QStringLiteral("topLikers"), 11},
                                                     {QStringLiteral("topDonators"), 11}, {QStringLiteral("alerts"), 0},
                                                     {QStringLiteral("spotifyQueue"), 0}, {QStringLiteral("weather"), 0}};
    for (const auto &[kind, variables] : cases) {
        const QList<WidgetThemeDescriptor> themes = awaitTask(catalog.themesFor(kind));
        ASSERT_EQ(themes.size(), 1);
        EXPECT_EQ(themes[0].id, QStringLiteral("lumora.default"));
        EXPECT_EQ(themes[0].name, QStringLiteral("Lumora Default"));
        EXPECT_TRUE(themes[0].isDefault);
        EXPECT_TRUE(themes[0].supports(kind)) << kind.toStdString();
        EXPECT_EQ(themes[0].defaultVariables.size(), variables) << kind.toStdString();
    }
    const QList<WidgetThemeDescriptor> donators = awaitTask(catalog.themesFor(QStringLiteral("topDonators")));
    // Looks a variable up by position, so the order of the list is part of what is checked, not
    // only its content.
    EXPECT_EQ(donators[0].defaultVariables[9],
              (QPair<QString, QString>{QStringLiteral("--lm-top-donators-coins-size"), QStringLiteral("18px")}));
}

TEST_F(HostedThemeCatalogTest, FetchesTheKindsListAndDecodesItsEntries)
{
    // The catalog address ends in /app/widget, and the list is expected beside it under
    // /app/widget-web, not below it. Version 1.9 has to come out as 1, so the fraction is cut off
    // and not rounded up to 2.
    site.route("GET", QStringLiteral("/app/widget-web/themes/catalog/chat"),
               FakeResponse::json(200, Json::array({hostedThemeEntry(Json{{"themeApiVersion", 1.9},
                                                                          {"defaultVariables", Json{{"--lm-chat-gap", "9px"}}},
                                                                          {"chatSettingsPreset", Json{{"showBadges", false}, {"messageLayout", "stacked"}}}}),
                                                    hostedThemeEntry(Json{{"id", "future"}, {"themeApiVersion", 2}})})));
    const QList<WidgetThemeDescriptor> themes = awaitTask(catalog.themesFor(QStringLiteral("chat")));
    ASSERT_EQ(themes.size(), 2);
    EXPECT_EQ(themes[0].themeApiVersion, 1);
    EXPECT_EQ(themes[0].source, QStringLiteral("hosted"));
    EXPECT_EQ(themes[0].defaultVariables.size(), 1);
    ASSERT_EQ(themes[0].chatSettingsPreset.size(), 2);
    // Index 1 is messageLayout only if the preset keeps the order of the JSON; sorted by key, it
    // would come before showBadges.
    EXPECT_EQ(themes[0].chatSettingsPreset[1].second.toString(), QStringLiteral("stacked"));
    EXPECT_FALSE(themes[0].customCss.has_value());
    // The entry names chat among its types, yet a newer API version makes it unsupported. It stays
    // in the list instead of failing the whole fetch.
    EXPECT_FALSE(themes[1].supports(QStringLiteral("chat"))); // API version 2

    // An HTTP error reads as an unavailable catalog, while a 200 answer that is an object and not
    // an array, as in the next case, is a format error.
    site.route("GET", QStringLiteral("/app/widget-web/themes/catalog/alerts"), FakeResponse::json(404, Json::object()));
    EXPECT_EQ(failureTextOf([&] { awaitTask(catalog.themesFor(QStringLiteral("alerts"))); }),
              QStringLiteral("Bad state: Widget theme catalog is unavailable."));
    site.route("GET", QStringLiteral("/app/widget-web/themes/catalog/ticker"), FakeResponse::json(200, Json::object()));
    EXPECT_EQ(failureTextOf([&] { awaitTask(catalog.themesFor(QStringLiteral("ticker"))); }),
              QStringLiteral("FormatException: Invalid theme catalog."));
}

TEST_F(HostedThemeCatalogTest, ASlowSiteTimesOutOnTheClock)
{
    // The answer is held back, so only the timeout can end the request.
    site.route("GET", QStringLiteral("/app/widget-web/themes/catalog/chat"), FakeResponse::json(200, Json::array()).heldBack());
    bool failed = false;
    // The lambda outlives its coroutine: the captures live in it.
    const auto body = [&]() -> QCoro::Task<void> {
        try {
            co_await catalog.themesFor(QStringLiteral("chat"));
        } catch (const LumoraException &error) {
            failed = error.toString().startsWith(QStringLiteral("TimeoutException"));
        }
    };
    QCoro::Task<void> task = body();
    // The clock may move only once the request has arrived; advancing it earlier could pass before
    // the timeout is running. The task is not awaited here because the test itself has to move the
    // clock.
    ASSERT_TRUE(site.waitForRequests(1));
    clock.advance(std::chrono::milliseconds(HostedWidgetThemeCatalog::requestTimeoutMs));
    ASSERT_TRUE(waitUntil([&] { return failed; }));
    site.releaseHeld();
}

TEST_F(HostedThemeCatalogTest, RefusesEntriesThatBreakTheForm)
{
    // The ticker case is well formed but does not serve the kind asked for, hence its own message.
    // The last previewAsset is on the same origin, yet its ../ steps climb out of the Widget Web
    // folder, so the origin check alone would let it through.
    const QList<std::pair<Json, const char *>> cases{
        {hostedThemeEntry(Json{{"id", "  "}}), "Invalid theme catalog entry."},
        {hostedThemeEntry(Json{{"themeApiVersion", 0.5}}), "Invalid theme catalog entry."},
        {hostedThemeEntry(Json{{"supportedWidgetTypes", Json::array({"chat", 3})}}), "Invalid theme catalog entry."},
        {hostedThemeEntry(Json{{"previewAsset", ""}}), "Invalid theme catalog entry."},
        {hostedThemeEntry(Json{{"isDefault", nullptr}}), "Invalid theme catalog entry."},
        {hostedThemeEntry(Json{{"supportedWidgetTypes", Json::array({"ticker"})}}), "Theme catalog returned an incompatible entry."},
        {hostedThemeEntry(Json{{"defaultVariables", Json::array()}}), "Theme defaultVariables must be an object."},
        {hostedThemeEntry(Json{{"defaultVariables", Json{{"color", "red"}}}}), "Theme defaultVariables must contain --lm-* string values."},
        {hostedThemeEntry(Json{{"compositionJson", Json::object()}}), "Theme compositionJson must be a string."},
        {hostedThemeEntry(Json{{"chatSettingsPreset", Json{{"messageLayout", "grid"}}}}), "Unsupported Chat theme settings preset."},
        {hostedThemeEntry(Json{{"chatSettingsPreset", Json{{"showPinned", true}}}}), "Unsupported Chat theme settings preset."},
        {hostedThemeEntry(Json{{"previewAsset", "https://evil.example/p.png"}}), "Theme assets must be same-origin paths."},
        {hostedThemeEntry(Json{{"previewAsset", "//evil.example/p.png"}}), "Theme assets must be same-origin paths."},
        {hostedThemeEntry(Json{{"previewAsset", "../../private/p.png"}}), "Theme assets must stay on Widget Web."},
    };
    for (const auto &[entry, error] : cases)
        EXPECT_EQ(failureFor(entry), QStringLiteral("FormatException: ") + QString::fromUtf8(error)) << entry.dump();
    // The base entry also supports alerts, so the kind matches and what is refused is a chat
    // preset in an entry read for another kind.
    EXPECT_EQ(failureFor(hostedThemeEntry(Json{{"chatSettingsPreset", Json{{"showBadges", true}}}}), QStringLiteral("alerts")),
              QStringLiteral("FormatException: Invalid Chat theme settings preset."));
}

TEST(CompositeThemeCatalog, MergesByIdKeepsInstalledThemesAndSortsDefaultsFirst)
{
    // Traced in source order: the hosted default replaces the embedded one, the failing source is
    // skipped, and the imported "shared" replaces the hosted one. The later hosted "shared" does
    // not win it back, because an installed theme is kept.
    FixedThemeCatalog embedded({catalogTheme("lumora.default", "Lumora Default", "embedded", true)});
    FixedThemeCatalog hosted({catalogTheme("lumora.default", "Hosted Default", "hosted", true),
                              catalogTheme("shared", "Hosted Shared", "hosted"), catalogTheme("aurora", "aurora", "hosted")});
    FixedThemeCatalog imported({catalogTheme("shared", "Installed Shared", "imported"),
                                catalogTheme("lumora.user.0000000000000001", "Basic", "imported")});
    FixedThemeCatalog hostedAgain({catalogTheme("shared", "Hosted Again", "hosted")});
    FixedThemeCatalog broken({}, true);
    CompositeWidgetThemeCatalog composite({&embedded, &broken, &hosted, &imported, &hostedAgain});

    const QList<WidgetThemeDescriptor> themes = awaitTask(composite.themesFor(QStringLiteral("chat")));
    QStringList names;
    for (const WidgetThemeDescriptor &theme : themes)
        names.append(theme.name);
    // The default comes first and the rest follow by name without regard to case. A plain
    // comparison would put "Basic" before "aurora", since capitals sort lower.
    EXPECT_EQ(names, (QStringList{QStringLiteral("Hosted Default"), QStringLiteral("aurora"), QStringLiteral("Basic"),
                                  QStringLiteral("Installed Shared")}));
    composite.dispose();
    // The source that failed to list its themes must be disposed of as well, which brings the sum
    // to 5.
    EXPECT_EQ(embedded.disposed + broken.disposed + hosted.disposed + imported.disposed + hostedAgain.disposed, 5);
}
