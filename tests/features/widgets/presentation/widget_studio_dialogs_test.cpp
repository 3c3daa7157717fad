/*
 * Checks the studio's dialogs: the widget catalog, renaming, the actions on an instance and the
 * media library, along with the texts for durations and sizes. A test opens a dialog over a shared
 * window, finds its parts by object name, clicks or types, and reads the choice from the closed
 * signal or, for the media library, from a shared holder. The media tests run on a fake facade
 * with real files in a temporary folder and on players that log into one shared script. Clicks and
 * closings take effect through pending work, so settle() comes before the checks.
 */
#include "widget_studio_fixture.h"

#include "features/widgets/presentation/controllers/widget_media_library_controller.h"
#include "features/widgets/presentation/widget_media_formatters.h"
#include "features/widgets/presentation/widget_studio_dialogs.h"
#include "features/widgets/presentation/widgets/widget_media_library_dialog.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_chip.h"
#include "ui/design_system/controls/lumora_dialog_shell.h"
#include "ui/design_system/controls/lumora_icon_button.h"
#include "ui/design_system/controls/lumora_input.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_text_field.h"

#include <QAccessible>
#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

namespace {

using namespace std::chrono_literals;

// The assertion ends only this helper when the widget is missing: the failure is recorded, no
// click happens and the calling test runs on.
void clickDialogCentre(QWidget *widget)
{
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(widget->width() / 2, widget->height() / 2));
}

// A player that answers at once: the duration of a file from `durations`,
// a failing open for a file in `failing`; it records what it is asked.
class FakeMediaPlayer final : public WidgetMediaPlayer {
public:
    // Shared by all players of a test and held by the fixture, so its log can still be read after
    // the players are deleted.
    struct Script {
        // Keyed by the file name without its folder. A file missing here opens well but has no
        // known duration.
        QHash<QString, double> durations;
        QSet<QString> failing;
        QStringList calls;
        // Counted by the factory in openLibrary(), not by the player itself.
        int created = 0;
        int disposed = 0;
        // One title for each player made, in order, so an index in the fixture's list of players
        // fits here too.
        QStringList titles;
    };
    explicit FakeMediaPlayer(std::shared_ptr<Script> script) : _script(std::move(script)) {}

    // Logs the call first, so an open that fails is on record as well. The error is thrown inside
    // the task and reaches the caller when it awaits the result.
    QCoro::Task<void> open(QString filePath) override
    {
        _script->calls << QStringLiteral("open:") + QFileInfo(filePath).fileName();
        if (_script->failing.contains(QFileInfo(filePath).fileName()))
            throw StateError(QStringLiteral("unsupported codec"));
        // Asks contains() first, since value() alone would give 0 for a file that is not listed,
        // which is not the same as no duration.
        _duration = _script->durations.contains(QFileInfo(filePath).fileName())
                        ? std::optional(_script->durations.value(QFileInfo(filePath).fileName()))
                        : std::nullopt;
        co_return;
    }
    QCoro::Task<void> play() override
    {
        _script->calls << QStringLiteral("play");
        co_return;
    }
    QCoro::Task<void> stop() override
    {
        _script->calls << QStringLiteral("stop");
        co_return;
    }
    QCoro::Task<void> setVolume(double percent) override
    {
        _script->calls << QStringLiteral("volume:") + QString::number(percent);
        co_return;
    }
    std::optional<double> durationSeconds() const override { return _duration; }
    // Only counts, so a test can tell that the owner released the player properly.
    QCoro::Task<void> dispose() override
    {
        ++_script->disposed;
        co_return;
    }
    // The player never ends a sound by itself; a test calls this to play the end.
    void finish() { Q_EMIT completed(); }
    void fail(const QString &message) { Q_EMIT errorOccurred(message); }

private:
    std::shared_ptr<Script> _script;
    std::optional<double> _duration;
};

// English texts in which no category has a translation.
class TextsWithoutCategories final : public Translator {
public:
    // Gives a category key back as it is, which is how a missing translation looks, and takes the
    // other texts from the English ones. The using line below keeps the base class's further
    // text() overloads visible, which this override would hide.
    QString text(const QString &key) const override
    {
        return key.startsWith(QLatin1String("widgets.categories.")) ? key : _english.text(key);
    }
    using Translator::text;

private:
    StudioEnglishTexts _english;
};

// Opens dialogs over one window that is already shown, since cards and buttons have to be laid out
// before they can be clicked at their centre.
class WidgetStudioDialogsTest : public WidgetStudioFixture {
protected:
    WidgetStudioDialogsTest() : studioDialogs(theme, texts)
    {
        window.resize(1280, 900);
        window.show();
        settle();
    }
    // Lists the kinds whose cards are shown, by object name. The prefix "catalog-" has 8
    // characters, so "catalog-ticker" gives "ticker". Other parts of the dialog share the prefix
    // and are left out by name; a new part named this way has to be added, or it counts as a card.
    QStringList catalogTypes(LumoraDialogRoute *route) const
    {
        QStringList types;
        // isVisibleTo() asks whether the card would show inside the dialog, so cards hidden by a
        // search drop out.
        for (QWidget *card : route->findChildren<QWidget *>())
            if (card->objectName().startsWith(QLatin1String("catalog-")) && card->isVisibleTo(route) &&
                card->objectName() != QLatin1String("catalog-search") &&
                card->objectName() != QLatin1String("catalog-results") &&
                card->objectName() != QLatin1String("catalog-list") && card->objectName() != QLatin1String("catalog-empty"))
                types << card->objectName().mid(8);
        return types;
    }
    void typeSearch(LumoraDialogRoute *route, const QString &query)
    {
        auto *search = route->findChild<LumoraInput *>(QStringLiteral("catalog-search"));
        // The selected text is replaced by the first key typed. An empty query types no key, so
        // the Backspace below removes the selection instead.
        search->lineEdit()->selectAll();
        QTest::keyClicks(search->lineEdit(), query);
        if (query.isEmpty())
            QTest::keyClick(search->lineEdit(), Qt::Key_Backspace);
        settle();
    }

    QWidget window;
    LumoraWidgetStudioDialogs studioDialogs;
};

} // namespace

TEST_F(WidgetStudioDialogsTest, CatalogGroupsByCategoryAndSearchesNamesAndPlatforms)
{
    const QList<WidgetDefinition> definitions = facade.definitions();
    // Writes each group as "category:type,type", so that grouping, order and contents are compared
    // in one step.
    const auto groups = [&](const QString &query, const Translator &translator) {
        QStringList result;
        for (const LumoraWidgetStudioDialogs::CatalogGroup &group :
             LumoraWidgetStudioDialogs::catalogGroups(definitions, query, translator)) {
            QStringList types;
            for (const WidgetDefinition &definition : group.definitions)
                types << definition.type();
            result << group.category + QLatin1Char(':') + types.join(QLatin1Char(','));
        }
        return result;
    };
    EXPECT_EQ(groups(QString(), texts),
              (QStringList{QStringLiteral("Community:chat"), QStringLiteral("Events:alerts"),
                           QStringLiteral("Engagement:topLikers,topDonators,spotifyQueue"), QStringLiteral("Utility:ticker")}));
    // The rankings name no platform in their texts; the alerts' description does.
    EXPECT_EQ(groups(QStringLiteral("TIKTOK"), texts),
              (QStringList{QStringLiteral("Events:alerts"), QStringLiteral("Engagement:topLikers,topDonators")}));
    // A group without a match is left out rather than listed empty, so nothing at all remains.
    EXPECT_TRUE(groups(QStringLiteral("no such widget"), texts).isEmpty());
    // Without a translation a category shows its definition's own fallback text; the first kind
    // has none, so its bare key is shown.
    const TextsWithoutCategories untranslated;
    const QStringList fallback = groups(QString(), untranslated);
    EXPECT_EQ(fallback.first(), QStringLiteral("widgets.categories.community:chat")) << "no text and no fallback";
    EXPECT_EQ(fallback[1], QStringLiteral("Events:alerts")) << "the kind's own fallback";

    LumoraDialogRoute *route = studioDialogs.openCatalog(&window, definitions);
    settle();
    // One card for each definition: 1 in Community, 1 in Events, 3 in Engagement and 1 in Utility.
    EXPECT_EQ(catalogTypes(route).size(), 6);
    // Every card's button reads "Create": a screen reader tells them apart
    // by the kind each one creates.
    QSet<QString> createNames;
    for (const WidgetDefinition &definition : definitions) {
        auto *card = route->findChild<QWidget *>(QStringLiteral("catalog-") + definition.type());
        ASSERT_NE(card, nullptr);
        auto *create = card->findChild<LumoraButton *>(QStringLiteral("create"));
        const QString name = QAccessible::queryAccessibleInterface(create)->text(QAccessible::Name);
        // The name begins with the visible label and goes on after it, which is where the kind is
        // told.
        EXPECT_TRUE(name.startsWith(create->label()) && name.size() > create->label().size()) << name.toStdString();
        createNames.insert(name);
    }
    // A set drops duplicates, so equal sizes prove that no two names are the same.
    EXPECT_EQ(createNames.size(), definitions.size());
    typeSearch(route, QStringLiteral("   "));
    EXPECT_EQ(catalogTypes(route).size(), 6) << "blanks count as no query";
    typeSearch(route, QStringLiteral("  zebra "));
    EXPECT_TRUE(catalogTypes(route).isEmpty());
    auto *empty = route->findChild<LumoraText *>(QStringLiteral("catalog-empty"));
    ASSERT_NE(empty, nullptr);
    // The message quotes the query without the blanks around it: "  zebra " was typed, "zebra" is
    // shown.
    EXPECT_EQ(empty->text(), text("ui.widgetNoSearch", {{QStringLiteral("query"), QStringLiteral("zebra")}}));
    typeSearch(route, QStringLiteral("tiktok"));
    // The lower-case query finds the same kinds as "TIKTOK" above, so case does not matter.
    EXPECT_EQ(catalogTypes(route),
              (QStringList{QStringLiteral("alerts"), QStringLiteral("topLikers"), QStringLiteral("topDonators")}));
    typeSearch(route, QString());
    EXPECT_EQ(catalogTypes(route).size(), 6);

    // Filled only when the dialog closes with a result; a plain close leaves it empty.
    std::optional<QString> chosen;
    QObject::connect(route, &LumoraOverlay::closed, [&chosen](const QVariant &result, bool has) {
        if (has)
            chosen = result.toString();
    });
    clickDialogCentre(route->findChild<QWidget *>(QStringLiteral("catalog-ticker"))->findChild<LumoraButton *>(QStringLiteral("create")));
    settle();
    EXPECT_EQ(chosen, QStringLiteral("ticker"));
}

// A name is accepted when it has 1 to 120 characters after trimming. Three blanks trim to nothing
// and 121 characters are too many, so both are refused; exactly 120 pass, and so does the
// unchanged name.
TEST_F(WidgetStudioDialogsTest, RenameAcceptsOneTo120CharactersTrimmed)
{
    // No result means that the dialog must refuse the text and stay open.
    struct Case {
        QString typed;
        std::optional<QString> result;
    };
    const QString longest(120, QLatin1Char('x'));
    for (const Case &row : {Case{QStringLiteral("   "), std::nullopt}, Case{QString(121, QLatin1Char('x')), std::nullopt},
                            Case{longest, longest}, Case{QStringLiteral("  Big chat  "), QStringLiteral("Big chat")},
                            Case{QStringLiteral("My widget"), QStringLiteral("My widget")}}) {
        LumoraDialogRoute *route = studioDialogs.openRename(&window, QStringLiteral("My widget"));
        // Kept apart from the closed flag, because a cancelled dialog closes too but without a
        // result.
        std::optional<QString> result;
        bool closed = false;
        QObject::connect(route, &LumoraOverlay::closed, [&](const QVariant &value, bool has) {
            closed = true;
            if (has)
                result = value.toString();
        });
        settle();
        auto *field = route->findChild<LumoraTextField *>(QStringLiteral("rename-field"));
        // The old name is selected when the dialog opens, so typing replaces it.
        EXPECT_EQ(field->input()->lineEdit()->selectedText(), QStringLiteral("My widget")) << "selected at first";
        field->input()->setText(row.typed);
        // Return submits the name; there is no click on a button here.
        QTest::keyClick(field->input()->lineEdit(), Qt::Key_Return);
        settle();
        EXPECT_EQ(closed, row.result.has_value()) << row.typed.toStdString();
        EXPECT_EQ(result, row.result);
        // A refused name shows the message and leaves the dialog open. Cancel then has to close it
        // without a result, which also clears the window for the next round.
        if (!closed) {
            auto *invalid = route->findChild<LumoraText *>(QStringLiteral("rename-invalid"));
            EXPECT_TRUE(invalid->isVisibleTo(route));
            EXPECT_EQ(invalid->text(), text("widgets.rename.invalid"));
            clickDialogCentre(route->findChild<LumoraButton *>(QStringLiteral("cancel")));
            settle();
            EXPECT_TRUE(closed);
            EXPECT_FALSE(result.has_value());
        }
    }
}

TEST_F(WidgetStudioDialogsTest, InstanceActionsOfferDuplicateOnlyWhenAvailable)
{
    // Only "duplicate" follows the flag; the other three actions are enabled in both rounds.
    for (const bool available : {true, false}) {
        LumoraDialogRoute *route = studioDialogs.openInstanceActions(&window, available, QStringLiteral("Chat box"));
        settle();
        EXPECT_EQ(route->surface()->options().title, QStringLiteral("Chat box"));
        for (const char *action : {"copy", "rename", "delete"})
            EXPECT_TRUE(route->findChild<LumoraButton *>(QString::fromLatin1(action))->isEnabled()) << action;
        EXPECT_EQ(route->findChild<LumoraButton *>(QStringLiteral("duplicate"))->isEnabled(), available);
        EXPECT_EQ(route->findChild<LumoraButton *>(QStringLiteral("delete"))->variant(), LumoraButtonVariant::danger);
        std::optional<QString> chosen;
        QObject::connect(route, &LumoraOverlay::closed, [&chosen](const QVariant &result, bool has) {
            if (has)
                chosen = result.toString();
        });
        clickDialogCentre(route->findChild<LumoraButton *>(QStringLiteral("rename")));
        settle();
        // The result is the action's name, the same word as the object name of its button.
        EXPECT_EQ(chosen, QStringLiteral("rename"));
    }
}

TEST(WidgetMediaFormatters, DurationsAndSizes)
{
    // Hours appear only from 3,600,000 ms on: 3,725 s are 1 h, 2 min and 5 s, shown as "1:02:05".
    // Parts of a second are cut, not rounded, so 90,900 ms stay at "1:30".
    for (const auto &[ms, text] : {std::pair{0LL, "0:00"}, std::pair{65'000LL, "1:05"}, std::pair{3'599'000LL, "59:59"},
                                   std::pair{3'600'000LL, "1:00:00"}, std::pair{3'725'000LL, "1:02:05"},
                                   std::pair{90'900LL, "1:30"}})
        EXPECT_EQ(formatWidgetMediaDuration(std::chrono::milliseconds(ms)), QString::fromLatin1(text)) << ms;
    // The unit is chosen by the byte count before rounding. So 1,048,575 bytes, one short of a
    // megabyte, read "1024.0 KB" and not "1.0 MB". Plain bytes have no decimals.
    for (const auto &[bytes, text] :
         {std::pair{0LL, "0 B"}, std::pair{1023LL, "1023 B"}, std::pair{1024LL, "1.0 KB"}, std::pair{1536LL, "1.5 KB"},
          std::pair{1'048'575LL, "1024.0 KB"}, std::pair{1'048'576LL, "1.0 MB"}, std::pair{20LL * 1'048'576, "20.0 MB"}})
        EXPECT_EQ(formatWidgetMediaBytes(bytes), QString::fromLatin1(text)) << bytes;
}

namespace {

class WidgetMediaLibraryTest : public WidgetStudioDialogsTest {
protected:
    // Adds two sounds with an image between them, so a test can tell the order of adding from a
    // sorting by kind or by name. The durations, 65.2 s and 3,725 s, are what the fake player
    // reports.
    WidgetMediaLibraryTest()
    {
        EXPECT_TRUE(folder.isValid());
        addAsset(QStringLiteral("a1"), WidgetMediaKind::audio, QStringLiteral("Applause"), QStringLiteral("applause.wav"));
        addAsset(QStringLiteral("i1"), WidgetMediaKind::image, QStringLiteral("Confetti"), QStringLiteral("confetti.png"));
        addAsset(QStringLiteral("a2"), WidgetMediaKind::audio, QStringLiteral("Bell"), QStringLiteral("bell.wav"));
        playerScript->durations = {{QStringLiteral("applause.wav"), 65.2}, {QStringLiteral("bell.wav"), 3725}};
    }
    // The file is closed when the function returns, so its bytes are on disk before the path is
    // used.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // Adds the entry to the facade's list and writes a file for it, so both listing and opening
    // work. A test can later remove the file alone from mediaFiles.
    void addAsset(const QString &id, WidgetMediaKind kind, const QString &name, const QString &file)
    {
        QByteArray bytes;
        if (kind == WidgetMediaKind::image) {
            // A real PNG, since the row has to decode it to show a thumbnail.
            QImage image(64, 32, QImage::Format_RGB32);
            image.fill(QColor(0xF5, 0x9E, 0x0B));
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
        } else {
            // The id makes the bytes differ from sound to sound, and with them the hash.
            bytes = QByteArray("RIFF") + id.toLatin1();
        }
        WidgetMediaAsset asset;
        asset.assetId = id;
        asset.mediaKind = kind;
        asset.displayName = name;
        asset.mimeType = kind == WidgetMediaKind::image ? QStringLiteral("image/png") : QStringLiteral("audio/wav");
        // Sizes made up for the text of the row, 1.5 KB and 20.0 MB; the files written are much
        // smaller.
        asset.byteSize = kind == WidgetMediaKind::image ? 1536 : 20LL * 1'048'576;
        // Taken from the bytes written, unlike the size, so hash and file belong together.
        asset.sha256Hex = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
        facade.media.append(asset);
        facade.mediaFiles.insert(id, writeFile(file, bytes));
    }
    // Opens the dialog and lets it load. Without a kind it is the plain library; with one it shows
    // that kind only and a click on a row chooses it.
    LumoraDialogRoute *openLibrary(std::optional<WidgetMediaKind> kind = std::nullopt,
                                   std::optional<QString> selected = std::nullopt)
    {
        // A new holder for each opening, so a choice from an earlier dialog cannot pass for one
        // from this.
        chosen = std::make_shared<std::optional<WidgetMediaAsset>>();
        closed = false;
        LumoraDialogRoute *route = WidgetMediaLibraryDialog::open(
            &window, theme, texts,
            WidgetMediaLibraryDialogInputs{
                .facade = facade,
                .players =
                    [this](const QString &title) {
                        ++playerScript->created;
                        playerScript->titles << title;
                        auto player = std::make_unique<FakeMediaPlayer>(playerScript);
                        // Noted before the player is handed over. The list holds guarded pointers,
                        // which turn null once the dialog deletes a player.
                        players.append(player.get());
                        return player;
                    },
                .selectionKind = kind,
                .selectedAssetId = selected,
                .pickFile =
                    [this](QString label, QStringList extensions) -> QCoro::Task<std::optional<QString>> {
                        // Stands in for the file dialog: it logs the label with the offered
                        // extensions and answers with the path the test has set. No path means
                        // that nothing was picked.
                        pickedGroups << label + QLatin1Char(':') + extensions.join(QLatin1Char(','));
                        co_return pickPath;
                    }},
            chosen);
        QObject::connect(route, &LumoraOverlay::closed, [this] { closed = true; });
        settle();
        return route;
    }
    // The object name of a row is the asset's id, so this gives the ids in the order of the rows.
    // Without a list, as in an empty library, the result is empty.
    QStringList rowIds(LumoraDialogRoute *route) const
    {
        QStringList ids;
        auto *list = route->findChild<QWidget *>(QStringLiteral("media-list"));
        if (list)
            for (WidgetMediaAssetRow *row : list->findChildren<WidgetMediaAssetRow *>())
                ids << row->objectName();
        return ids;
    }
    // Expects the list to exist, so use it only where rows are shown.
    WidgetMediaAssetRow *row(LumoraDialogRoute *route, const QString &id) const
    {
        return route->findChild<QWidget *>(QStringLiteral("media-list"))->findChild<WidgetMediaAssetRow *>(id);
    }
    QString details(LumoraDialogRoute *route, const QString &id) const
    {
        return row(route, id)->findChild<LumoraText *>(QStringLiteral("details"))->text();
    }
    // The picture tells the state of a row: stop while its sound plays, play otherwise.
    QString previewIcon(LumoraDialogRoute *route, const QString &id) const
    {
        return row(route, id)->findChild<LumoraIconButton *>(QStringLiteral("preview"))->icon();
    }

    QTemporaryDir folder;
    std::shared_ptr<FakeMediaPlayer::Script> playerScript = std::make_shared<FakeMediaPlayer::Script>();
    // In the order of creation, index for index with the titles in the script.
    QList<QPointer<FakeMediaPlayer>> players;
    std::shared_ptr<std::optional<WidgetMediaAsset>> chosen;
    // Has to be set before an import button is clicked; it stays the answer for later picks until
    // it is changed.
    std::optional<QString> pickPath;
    QStringList pickedGroups;
    bool closed = false;
};

} // namespace

TEST_F(WidgetMediaLibraryTest, LibraryModeListsEverythingAndImportsKeepItOpen)
{
    LumoraDialogRoute *route = openLibrary();
    EXPECT_EQ(route->surface()->options().title, text("ui.mediaLibrary_490b38"));
    EXPECT_NE(route->findChild<LumoraButton *>(QStringLiteral("import-image")), nullptr);
    EXPECT_NE(route->findChild<LumoraButton *>(QStringLiteral("import-audio")), nullptr);
    // The order in which the assets were added, not one by name or kind.
    EXPECT_EQ(rowIds(route), (QStringList{QStringLiteral("a1"), QStringLiteral("i1"), QStringLiteral("a2")}));
    EXPECT_EQ(details(route, QStringLiteral("i1")), QStringLiteral("1.5 KB · image/png"));
    // 20 x 1,048,576 bytes read "20.0 MB", and the 3,725 s reported by the player read "1:02:05".
    EXPECT_EQ(details(route, QStringLiteral("a2")),
              QStringLiteral("20.0 MB · audio/wav · ") + text("ui.mediaAudioDuration", {{QStringLiteral("duration"), QStringLiteral("1:02:05")}}));
    EXPECT_TRUE(row(route, QStringLiteral("i1"))->showsThumbnail());
    // The durations of both sounds are read by one player made for it; the one that plays is made
    // when a preview starts.
    EXPECT_EQ(playerScript->titles, QStringList{QStringLiteral("Lumora Media Probe")}) << "only the probe so far";

    clickDialogCentre(row(route, QStringLiteral("a1"))->chooseArea());
    settle();
    EXPECT_FALSE(closed) << "rows do not choose in library mode";

    pickPath = writeFile(QStringLiteral("horn.wav"), "RIFFhorn");
    clickDialogCentre(route->findChild<LumoraButton *>(QStringLiteral("import-audio")));
    settle();
    // Only audio extensions are offered, since the button pressed decides the kind.
    EXPECT_EQ(pickedGroups, QStringList{text("ui.audioLabel") + QStringLiteral(":mp3,wav,ogg,m4a,aac")});
    EXPECT_FALSE(closed);
    // Three assets are there already, so the import becomes the fourth.
    EXPECT_EQ(rowIds(route).first(), QStringLiteral("imported-4")) << "the new sound tops the reloaded list";
    // Skips the first two parts, size and type. The script knows no duration for horn.wav, so a
    // dash stands in its place.
    EXPECT_EQ(details(route, QStringLiteral("imported-4")).section(QStringLiteral(" · "), 2),
              text("ui.mediaAudioDuration", {{QStringLiteral("duration"), QStringLiteral("—")}}));

    // The same content again yields the asset already there.
    pickPath = writeFile(QStringLiteral("horn-copy.wav"), "RIFFhorn");
    clickDialogCentre(route->findChild<LumoraButton *>(QStringLiteral("import-audio")));
    settle();
    EXPECT_EQ(rowIds(route).size(), 4);

    // From here on the facade's import throws. The error is shown with its text, the list keeps
    // its 4 rows and the button can be used again.
    facade.failing.insert(QStringLiteral("importMedia"));
    pickPath = writeFile(QStringLiteral("bad.png"), "nope");
    clickDialogCentre(route->findChild<LumoraButton *>(QStringLiteral("import-image")));
    settle();
    EXPECT_EQ(pickedGroups.last(), text("ui.images_09e871") + QStringLiteral(":png,jpg,jpeg,webp,gif"));
    auto *error = route->findChild<LumoraText *>(QStringLiteral("media-error"));
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->text(), text("ui.importFailedError_8f5f4c", {{QStringLiteral("error"), QStringLiteral("importMedia failed.")}}));
    EXPECT_EQ(rowIds(route).size(), 4);
    EXPECT_TRUE(route->findChild<LumoraButton *>(QStringLiteral("import-image"))->isEnabled());
}

TEST_F(WidgetMediaLibraryTest, SelectionModeShowsOneKindAndReturnsTheChoice)
{
    // The second argument marks a2 as the current choice, which only highlights its row.
    LumoraDialogRoute *route = openLibrary(WidgetMediaKind::audio, QStringLiteral("a2"));
    EXPECT_EQ(route->surface()->options().title, text("ui.chooseMedia_7c2482"));
    EXPECT_EQ(route->findChild<LumoraButton *>(QStringLiteral("import-image")), nullptr);
    EXPECT_NE(route->findChild<LumoraButton *>(QStringLiteral("import-audio")), nullptr);
    // The image i1 is left out, as is the button that would import one.
    EXPECT_EQ(rowIds(route), (QStringList{QStringLiteral("a1"), QStringLiteral("a2")}));
    EXPECT_TRUE(row(route, QStringLiteral("a2"))->isSelected());
    EXPECT_FALSE(row(route, QStringLiteral("a1"))->isSelected());
    // A screen reader reads each choice as a button named by the file.
    QAccessibleInterface *choice = QAccessible::queryAccessibleInterface(row(route, QStringLiteral("a1"))->chooseArea());
    EXPECT_EQ(choice->role(), QAccessible::Button);
    EXPECT_TRUE(choice->text(QAccessible::Name)
                    .startsWith(row(route, QStringLiteral("a1"))->findChild<LumoraText *>(QStringLiteral("name"))->text()));
    // A button without an action could be read out but not pressed by assistive tools.
    EXPECT_FALSE(choice->actionInterface()->actionNames().isEmpty());
    clickDialogCentre(row(route, QStringLiteral("a1"))->chooseArea());
    settle();
    EXPECT_TRUE(closed);
    // The holder itself is always there; what is checked is whether the dialog put an asset into
    // it. The check must stop the test, since the next line reads the asset.
    ASSERT_TRUE(chosen->has_value());
    EXPECT_EQ((*chosen)->assetId, QStringLiteral("a1"));

}

TEST_F(WidgetMediaLibraryTest, SelectionModeImportReturnsTheNewAsset)
{
    LumoraDialogRoute *route = openLibrary(WidgetMediaKind::audio);
    pickPath = writeFile(QStringLiteral("drum.wav"), "RIFFdrum");
    clickDialogCentre(route->findChild<LumoraButton *>(QStringLiteral("import-audio")));
    settle();
    // With a kind to choose, an import ends the dialog with the new asset, whereas the plain
    // library stays open.
    EXPECT_TRUE(closed) << "an imported sound is chosen at once";
    ASSERT_TRUE(chosen->has_value());
    EXPECT_EQ((*chosen)->displayName, QStringLiteral("drum.wav"));
}

TEST_F(WidgetMediaLibraryTest, OnePreviewPlaysAtATime)
{
    LumoraDialogRoute *route = openLibrary();
    const QString play = QStringLiteral("assets/svg/play.svg");
    const QString stop = QStringLiteral("assets/svg/stop.svg");
    // The first preview makes the second player, beside the one that reads durations.
    clickDialogCentre(row(route, QStringLiteral("a1"))->findChild<LumoraIconButton *>(QStringLiteral("preview")));
    settle();
    EXPECT_EQ(previewIcon(route, QStringLiteral("a1")), stop);
    EXPECT_TRUE(playerScript->calls.contains(QStringLiteral("volume:100")));
    EXPECT_EQ(playerScript->titles.last(), QStringLiteral("Lumora Media Preview"));
    // Starting another sound takes over from the one playing, with no press on stop in between.
    clickDialogCentre(row(route, QStringLiteral("a2"))->findChild<LumoraIconButton *>(QStringLiteral("preview")));
    settle();
    EXPECT_EQ(previewIcon(route, QStringLiteral("a1")), play) << "the first sound stopped";
    EXPECT_EQ(previewIcon(route, QStringLiteral("a2")), stop);
    WidgetMediaLibraryController *controller = WidgetMediaLibraryDialog::controllerOf(route);
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->playingAssetId(), QStringLiteral("a2"));

    // Played to its end.
    for (const QPointer<FakeMediaPlayer> &player : players)
        if (player && playerScript->titles[players.indexOf(player)] == QLatin1String("Lumora Media Preview"))
            player->finish();
    // The loop above ended the sound on the player titled for previews, not on the probe. The row
    // has to return to its play picture without a click.
    settle();
    EXPECT_EQ(previewIcon(route, QStringLiteral("a2")), play);

    // Pressing stop on the one playing.
    clickDialogCentre(row(route, QStringLiteral("a1"))->findChild<LumoraIconButton *>(QStringLiteral("preview")));
    settle();
    // The same button, pressed while its own sound plays, now stops it.
    clickDialogCentre(row(route, QStringLiteral("a1"))->findChild<LumoraIconButton *>(QStringLiteral("preview")));
    settle();
    EXPECT_FALSE(controller->playingAssetId().has_value());
    // The last entry in the log shows that the player was really told to stop and not only the
    // picture changed.
    EXPECT_EQ(playerScript->calls.last(), QStringLiteral("stop"));
}

TEST_F(WidgetMediaLibraryTest, PreviewFailuresAreShownAndNothingPlays)
{
    LumoraDialogRoute *route = openLibrary();
    WidgetMediaLibraryController *controller = WidgetMediaLibraryDialog::controllerOf(route);
    // The asset stays in the list, but the facade no longer knows a file for it, so the preview
    // fails before a player opens anything.
    facade.mediaFiles.remove(QStringLiteral("a1"));
    clickDialogCentre(row(route, QStringLiteral("a1"))->findChild<LumoraIconButton *>(QStringLiteral("preview")));
    settle();
    EXPECT_EQ(controller->error(), text("ui.audioFileIsUnavailable_b84205"));
    EXPECT_FALSE(controller->playingAssetId().has_value());

    // Set after the library has loaded, so the duration was read without trouble and only the
    // preview meets the failure.
    playerScript->failing.insert(QStringLiteral("bell.wav"));
    clickDialogCentre(row(route, QStringLiteral("a2"))->findChild<LumoraIconButton *>(QStringLiteral("preview")));
    settle();
    EXPECT_EQ(controller->error(),
              text("ui.audioPreviewFailedError_3958d4", {{QStringLiteral("error"), QStringLiteral("unsupported codec")}}));
    EXPECT_FALSE(controller->playingAssetId().has_value());
    // What the controller holds as its error is also what the dialog shows.
    EXPECT_EQ(route->findChild<LumoraText *>(QStringLiteral("media-error"))->text(), *controller->error());
}

TEST_F(WidgetMediaLibraryTest, ClosingDuringAnImportChangesNothingAfterwardsAndReleasesThePlayers)
{
    LumoraDialogRoute *route = openLibrary();
    // A guarded pointer, as the controller may be gone once the dialog has closed.
    QPointer<WidgetMediaLibraryController> controller = WidgetMediaLibraryDialog::controllerOf(route);
    // Starts a preview so that there are two players to release.
    clickDialogCentre(row(route, QStringLiteral("a1"))->findChild<LumoraIconButton *>(QStringLiteral("preview")));
    settle();
    int notifications = 0;
    QObject::connect(controller, &WidgetMediaLibraryController::changed, [&notifications] { ++notifications; });
    // Keeps the import waiting inside the facade until release(), which leaves time to close the
    // dialog in the middle of it.
    facade.hold(QStringLiteral("importMedia"));
    pickPath = writeFile(QStringLiteral("late.wav"), "RIFFlate");
    clickDialogCentre(route->findChild<LumoraButton *>(QStringLiteral("import-audio")));
    settle();
    EXPECT_FALSE(route->findChild<LumoraButton *>(QStringLiteral("import-audio"))->isEnabled()) << "one import at a time";
    // Taken after the import has begun, since its start reports changes of its own.
    const int before = notifications;
    route->close();
    settle();
    // The import finishes only now, after the close. It must neither report a change nor put its
    // asset into the holder, although the dialog was opened and used normally.
    facade.release(QStringLiteral("importMedia"));
    settle();
    EXPECT_EQ(notifications, before) << "nothing after the close";
    EXPECT_EQ(playerScript->disposed, 2) << "the probe and the preview player";
    EXPECT_FALSE(chosen->has_value());
}

TEST_F(WidgetMediaLibraryTest, LoadFailureAndEmptyLibrary)
{
    facade.failing.insert(QStringLiteral("mediaAssets"));
    LumoraDialogRoute *route = openLibrary();
    auto *error = route->findChild<LumoraText *>(QStringLiteral("media-error"));
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->text(), text("ui.couldNotLoadTheMediaLibrary_03ec9a"));
    route->close();
    settle();
    // Lets the list load again; with no assets the dialog then shows its empty text instead of an
    // error.
    facade.failing.clear();
    facade.media.clear();
    route = openLibrary(WidgetMediaKind::image);
    auto *empty = route->findChild<LumoraText *>(QStringLiteral("media-empty"));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->text(), text("ui.noMediaHasBeenImportedYet_b83fdf"));
    // Covers both openings: the failed load never got as far as reading durations, and the empty
    // library has no sound to read.
    EXPECT_EQ(playerScript->created, 0) << "no sound, no player";
}

TEST_F(WidgetMediaLibraryTest, ScreenshotsLightAndDark)
{
    for (bool dark : {false, true}) {
        useDarkTheme(dark);
        const QString suffix = dark ? QStringLiteral("dark") : QStringLiteral("light");
        LumoraDialogRoute *media = openLibrary(std::nullopt, QStringLiteral("a2"));
        // A sound plays in the picture, so it shows the stop button on one row and the play button
        // on the other.
        clickDialogCentre(row(media, QStringLiteral("a1"))->findChild<LumoraIconButton *>(QStringLiteral("preview")));
        settle();
        EXPECT_FALSE(screenshot(window, QStringLiteral("media-library-") + suffix).isNull());
        // The dialogs share one window, so each is closed before the next is opened and
        // photographed.
        media->close();
        settle();
        LumoraDialogRoute *catalog = studioDialogs.openCatalog(&window, facade.definitions());
        settle();
        EXPECT_FALSE(screenshot(window, QStringLiteral("catalog-dialog-") + suffix).isNull());
        catalog->close();
        settle();
        LumoraDialogRoute *rename = studioDialogs.openRename(&window, QStringLiteral("My widget"));
        settle();
        // A blank name followed by Return makes the dialog show its message about invalid names
        // for the picture.
        rename->findChild<LumoraTextField *>(QStringLiteral("rename-field"))->input()->setText(QStringLiteral(" "));
        QTest::keyClick(rename->findChild<LumoraTextField *>(QStringLiteral("rename-field"))->input()->lineEdit(),
                        Qt::Key_Return);
        settle();
        EXPECT_FALSE(screenshot(window, QStringLiteral("rename-dialog-") + suffix).isNull());
        rename->close();
        settle();
        // With false the picture shows the disabled look of "duplicate".
        LumoraDialogRoute *actions = studioDialogs.openInstanceActions(&window, false, QStringLiteral("Chat box"));
        settle();
        EXPECT_FALSE(screenshot(window, QStringLiteral("instance-actions-") + suffix).isNull());
        actions->close();
        settle();
    }
}

namespace {

// The program's texts in one language.
class StudioTexts final : public Translator {
public:
    explicit StudioTexts(const QString &language) : _texts(LumoraLocalization::loadAsset(language)) {}
    // A key without a text comes back as the key itself.
    QString text(const QString &key) const override { return _texts.value(key, key); }
    using Translator::text;

private:
    QHash<QString, QString> _texts;
};

} // namespace

// The category groups flow side by side, so the cards fill the dialog in
// rows instead of one column; in every language, light and dark.
TEST_F(WidgetStudioDialogsTest, TheCatalogCardsFillTheDialogInRows)
{
    // Lower than the 900 pixels of the fixture, while the width stays at 1280.
    window.resize(1280, 720);
    settle();
    // Texts differ in length from language to language, and with them the room the cards need.
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("ru"), QStringLiteral("ja")}) {
        // Declared before the dialogs that use it, so it is destroyed after them.
        const StudioTexts translated(language);
        LumoraWidgetStudioDialogs translatedDialogs(theme, translated);
        for (const bool dark : {false, true}) {
            useDarkTheme(dark);
            LumoraDialogRoute *route = translatedDialogs.openCatalog(&window, facade.definitions());
            settle();
            // The top left corner of a card within the dialog. Cards sit in different groups, so
            // only positions mapped to a common parent can be compared. A missing card gives (-1,
            // -1).
            const auto place = [&](const QString &type) {
                QWidget *card = route->findChild<QWidget *>(QStringLiteral("catalog-") + type);
                return card ? card->mapTo(route, QPoint(0, 0)) : QPoint(-1, -1);
            };
            // Names language and theme in each failure below, as the same checks run six times.
            SCOPED_TRACE(language.toStdString() + (dark ? " dark" : " light"));
            // Community and Events, one card each, share the first row.
            EXPECT_EQ(place(QStringLiteral("chat")).y(), place(QStringLiteral("alerts")).y());
            // Equal heights alone would not show the order; Community has to stand to the left of
            // Events.
            EXPECT_LT(place(QStringLiteral("chat")).x(), place(QStringLiteral("alerts")).x());
            // The three engagement cards stand in one row below.
            EXPECT_GT(place(QStringLiteral("topLikers")).y(), place(QStringLiteral("chat")).y());
            EXPECT_EQ(place(QStringLiteral("topLikers")).y(), place(QStringLiteral("topDonators")).y());
            EXPECT_EQ(place(QStringLiteral("topLikers")).y(), place(QStringLiteral("spotifyQueue")).y());
            // Every card is whole within the list's width.
            auto *list = route->findChild<QScrollArea *>(QStringLiteral("catalog-list"));
            ASSERT_NE(list, nullptr);
            for (const WidgetDefinition &definition : facade.definitions()) {
                const QString type = definition.type();
                QWidget *card = route->findChild<QWidget *>(QStringLiteral("catalog-") + type);
                ASSERT_NE(card, nullptr) << type.toStdString();
                // The right edge of the card, measured in the visible part of the list: a card
                // that reached past it would be cut off or need scrolling sideways.
                EXPECT_LE(card->mapTo(list->viewport(), QPoint(card->width(), 0)).x(), list->viewport()->width())
                    << type.toStdString();
            }
            EXPECT_FALSE(screenshot(window, QStringLiteral("catalog-grid-%1-%2").arg(language, dark ? QStringLiteral("dark")
                                                                                                 : QStringLiteral("light")))
                             .isNull());
            // The next round opens its own catalog over the same window, so this one has to be
            // gone first.
            route->close();
            settle();
        }
    }
    // The last round was dark, so the light theme is set again at the end.
    useDarkTheme(false);
}
