/*
 * Checks how a theme choice, a single variable edit or a whole draft turns into a widget's theme
 * config, and how the zoom is written to and read from that config. The fixture fills an in-memory
 * theme list, builds the service over it and the inherited instances and registry, and creates
 * widgets whose stored theme is the starting point of a draft. The build methods return a config
 * directly, while selecting or applying is awaited and leaves a stored instance to read back.
 * Refusals are compared by their message text. The zoom test at the end needs no fixture.
 */
#include "core/common/lumora_exception.h"
#include "features/widgets/application/widget_customization_service.h"
#include "features/widgets/domain/widget_theme_catalog.h"
#include "features/widgets/domain/widget_zoom.h"

#include "widget_test_support.h"

namespace {

// A theme source that offers a fixed list for every kind.
class ListedWidgetThemeCatalog final : public WidgetThemeCatalog {
public:
    // Reads the list on each call, so a theme appended after SetUp is offered the next time the
    // service asks.
    QCoro::Task<QList<WidgetThemeDescriptor>> themesFor(QString widgetType) override
    {
        Q_UNUSED(widgetType);
        // A copy: GCC moves a member named in co_return.
        QList<WidgetThemeDescriptor> offered = themes;
        co_return offered;
    }
    void dispose() override { disposed = true; }

    QList<WidgetThemeDescriptor> themes;
    // Shows that the service passes its own dispose on to the catalog.
    bool disposed = false;
};

// The presence of custom CSS decides the source: with it the theme is marked imported, without it
// hosted. Both chat and ticker are supported either way, so tests with these two kinds are not
// refused for the kind alone.
WidgetThemeDescriptor customizationTheme(const QString &id, bool isDefault = false,
                                         std::optional<QString> customCss = std::nullopt,
                                         QList<QPair<QString, QString>> defaults = {})
{
    WidgetThemeDescriptor theme{id, QString(), id, customCss ? QStringLiteral("imported") : QStringLiteral("hosted")};
    theme.supportedWidgetTypes = QStringList{QStringLiteral("chat"), QStringLiteral("ticker")};
    theme.isDefault = isDefault;
    theme.customCss = std::move(customCss);
    theme.defaultVariables = std::move(defaults);
    return theme;
}

using Variables = WidgetThemeConfig::CssVariables;

class WidgetCustomizationTest : public WidgetStoreFixture {
protected:
    void SetUp() override
    {
        // The base set-up runs first because building the service below dereferences the inherited
        // instances.
        WidgetStoreFixture::SetUp();
        // Tests pick themes by position: 0 is the single default, 1 brings a default variable and
        // 2 carries custom CSS.
        catalog.themes = {customizationTheme(QStringLiteral("lumora.default"), true),
                          customizationTheme(QStringLiteral("neon"), false, std::nullopt,
                                             {{QStringLiteral("--lm-text-color"), QStringLiteral("#00ff00")}}),
                          customizationTheme(QStringLiteral("pkg.glass"), false, QStringLiteral(".w{opacity:.9}"))};
        service = std::make_unique<WidgetCustomizationService>(*instances, registry, catalog);
    }

    // Creates the widget, then replaces its theme in a second write. The instance from that second
    // write is returned, so it already holds the given variables.
    WidgetInstance createWith(const QString &type, Variables variables)
    {
        const WidgetInstance created = awaitTask(instances->create(type, type));
        return awaitTask(instances->updateTheme(
            created.id(), WidgetThemeConfig(QStringLiteral("lumora.default"), 1, std::move(variables))));
    }

    // Turns a refusal into its message. An empty string means the call went through, and
    // exceptions unrelated to LumoraException are not caught here.
    template <typename Call>
    QString failure(Call call)
    {
        try {
            call();
        } catch (const LumoraException &error) {
            return error.message();
        }
        return {};
    }

    // Declared before the service, so it is destroyed after it. The service works on this very
    // object, which is why tests can change the list later.
    ListedWidgetThemeCatalog catalog;
    std::unique_ptr<WidgetCustomizationService> service;
};

const QPair<QString, QString> zoom15{QStringLiteral("--lm-widget-zoom"), QStringLiteral("1.5")};
const QPair<QString, QString> chatGap{QStringLiteral("--lm-chat-gap"), QStringLiteral("10px")};

} // namespace

TEST_F(WidgetCustomizationTest, ChoosingAThemeKeepsTheZoomAndOnlyChatLikeKindsKeepTheirEdits)
{
    const WidgetInstance chat = createWith(QStringLiteral("chat"), {chatGap, zoom15});
    const WidgetInstance ticker =
        createWith(QStringLiteral("ticker"), {{QStringLiteral("--lm-ticker-background"), QStringLiteral("#000000")}, zoom15});
    const WidgetThemeDescriptor defaultTheme = catalog.themes[0];
    // Under the default theme the chat keeps its gap edit and its zoom, while the ticker loses its
    // background edit and keeps the zoom alone.
    EXPECT_EQ(service->buildThemeSelectionDraft(chat, defaultTheme).cssVariables(), (Variables{zoom15, chatGap}));
    EXPECT_EQ(service->buildThemeSelectionDraft(ticker, defaultTheme).cssVariables(), (Variables{zoom15}));

    // A theme with default variables replaces the edits: the gap goes, the theme's text colour
    // comes in and the 1.5 zoom is carried over.
    const WidgetThemeConfig neon = service->buildThemeSelectionDraft(chat, catalog.themes[1]);
    EXPECT_EQ(neon.themeId(), QStringLiteral("neon"));
    EXPECT_EQ(neon.cssVariables(), (Variables{{QStringLiteral("--lm-text-color"), QStringLiteral("#00ff00")}, zoom15}));

    // A theme with custom CSS is stored under the default theme's id, with its own id kept apart
    // in installedThemeId.
    const WidgetInstance packaged = awaitTask(service->selectTheme(chat.id(), catalog.themes[2]));
    EXPECT_EQ(packaged.theme().themeId(), QStringLiteral("lumora.default"));
    EXPECT_EQ(packaged.theme().installedThemeId(), QStringLiteral("pkg.glass"));
    EXPECT_EQ(packaged.theme().customCss(), QStringLiteral(".w{opacity:.9}"));
    EXPECT_EQ(WidgetZoom::valueFor(packaged.theme()), 1.5);
}

TEST_F(WidgetCustomizationTest, DraftEditsAreTrimmedValidatedOrRemoved)
{
    const WidgetInstance chat = createWith(QStringLiteral("chat"), {chatGap});
    using Edits = WidgetCustomizationService::VariableEdits;
    // Each draft starts again from the stored chat, which holds just the gap, so edits do not
    // build up between checks.
    const auto draft = [&](const QString &name, std::optional<QString> value) {
        return service->buildDraftTheme(Edits{{name, value}}, chat).cssVariables();
    };
    // Text that is blank after trimming counts as a removal, the same as nullopt.
    EXPECT_EQ(draft(QStringLiteral("--lm-chat-gap"), QStringLiteral("  ")), Variables{});
    EXPECT_EQ(draft(QStringLiteral("--lm-chat-gap"), std::nullopt), Variables{});
    EXPECT_EQ(draft(QStringLiteral("--lm-chat-gap"), QStringLiteral(" 12px ")),
              (Variables{{QStringLiteral("--lm-chat-gap"), QStringLiteral("12px")}}));
    EXPECT_EQ(draft(QStringLiteral("--lm-widget-zoom"), QStringLiteral(" 2 ")),
              (Variables{chatGap, {QStringLiteral("--lm-widget-zoom"), QStringLiteral("2")}}));
    // An edit outside 0.5 to 2 is refused, not clamped. A stored value is treated differently:
    // WidgetZoomTest reads 3 back as 2.0.
    for (const char *zoom : {"2.01", "0.49", "big", "inf"}) {
        EXPECT_EQ(failure([&] { draft(QStringLiteral("--lm-widget-zoom"), QString::fromLatin1(zoom)); }),
                  QStringLiteral("Invalid widget zoom value."))
            << zoom;
    }
    EXPECT_EQ(failure([&] { draft(QStringLiteral("--lm-ticker-background"), QStringLiteral("#000000")); }),
              QStringLiteral("Unsupported widget customization variable --lm-ticker-background."));
    // This message names the field's key, textColor, where the one above names the CSS variable.
    EXPECT_EQ(failure([&] { draft(QStringLiteral("--lm-text-color"), QStringLiteral("#abc")); }),
              QStringLiteral("Invalid value for widget customization textColor."));
    // Eight hex digits in mixed case pass, and the colour joins the stored gap, which makes two
    // variables.
    EXPECT_EQ(draft(QStringLiteral("--lm-text-color"), QStringLiteral("#ABCdef12")).size(), 2);

    const WidgetInstance stored = awaitTask(service->applyVariables(
        chat.id(), Edits{{QStringLiteral("--lm-font-size"), QStringLiteral("20px")}}));
    EXPECT_EQ(stored.theme().cssVariables().size(), 2);
    // A reset drops the gap, takes the defaults passed in and keeps the zoom.
    const WidgetThemeConfig reset = service->buildResetVisualDraft(
        WidgetThemeConfig(QStringLiteral("lumora.default"), 1, {chatGap, zoom15}), chat,
        {{QStringLiteral("--lm-font-size"), QStringLiteral("16px")}});
    EXPECT_EQ(reset.cssVariables(), (Variables{{QStringLiteral("--lm-font-size"), QStringLiteral("16px")}, zoom15}));
}

TEST_F(WidgetCustomizationTest, StoredDraftsMustComeFromTheCatalog)
{
    const WidgetInstance chat = createWith(QStringLiteral("chat"), {});
    const auto apply = [&](WidgetThemeConfig theme) {
        return failure([&] { awaitTask(service->applyThemeDraft(chat.id(), theme)); });
    };
    EXPECT_EQ(apply(WidgetThemeConfig(QStringLiteral("neon"), 1, {}, QStringLiteral("body{}"))),
              QStringLiteral("Custom CSS must come from an installed Lumora theme package."));
    EXPECT_EQ(apply(WidgetThemeConfig(QStringLiteral("lumora.default"), 1, {}, QStringLiteral("body{}"))),
              QStringLiteral("Custom CSS must come from an installed Lumora theme package."));
    EXPECT_EQ(apply(WidgetThemeConfig(QStringLiteral("vanished"), 1)), QStringLiteral("Selected widget theme is unavailable."));
    // Only the second argument differs from the accepted call below: 2 instead of 1.
    EXPECT_EQ(apply(WidgetThemeConfig(QStringLiteral("neon"), 2)), QStringLiteral("Theme is incompatible with chat."));
    // The refused drafts left the stored theme as it was.
    EXPECT_EQ(awaitTask(instances->findById(chat.id()))->theme().themeId(), QStringLiteral("lumora.default"));
    EXPECT_EQ(apply(WidgetThemeConfig(QStringLiteral("neon"), 1)), QString());

    // A second default makes the whole list invalid, so themesFor throws instead of choosing one
    // of them.
    catalog.themes.append(customizationTheme(QStringLiteral("other.default"), true));
    EXPECT_THROW(awaitTask(service->themesFor(QStringLiteral("chat"))), FormatException);
    service->dispose();
    EXPECT_TRUE(catalog.disposed);
}

TEST(WidgetZoomTest, NormalizesWritesAndReadsTheZoom)
{
    struct Css {
        double zoom;
        std::optional<QString> text;
    };
    // Writing clamps and rounds: 0.3 becomes 0.5, 7 becomes 2 and 1.03 becomes 1.05. 1.02 ends at
    // the normal zoom of 1, which needs no variable, hence nullopt.
    for (const Css &entry : {Css{1.02, std::nullopt}, Css{1.03, QStringLiteral("1.05")}, Css{1.5, QStringLiteral("1.5")},
                             Css{2, QStringLiteral("2")}, Css{0.3, QStringLiteral("0.5")}, Css{7, QStringLiteral("2")}}) {
        EXPECT_EQ(WidgetZoom::cssValueFor(entry.zoom), entry.text) << entry.zoom;
    }
    const auto storedZoom = [](const char *value) {
        return WidgetZoom::valueFor(
            WidgetThemeConfig(QStringLiteral("lumora.default"), 1, {{QStringLiteral("--lm-widget-zoom"), QLatin1String(value)}}));
    };
    // Reading clamps but does not round, so 1.23 stays. A value that is not a number reads as 1.0,
    // like a missing variable.
    EXPECT_EQ(storedZoom("3"), 2.0);
    EXPECT_EQ(storedZoom("-1"), 0.5);
    EXPECT_EQ(storedZoom("1.23"), 1.23);
    EXPECT_EQ(storedZoom("nan"), 1.0);
    EXPECT_EQ(WidgetZoom::valueFor(WidgetThemeConfig()), 1.0);
}
