/*
 * Drives the links screen through its real widgets, with a virtual clock, a store in a temporary
 * folder and scripted platform links. A test first prepares what the load will read (draft file,
 * links, theme), then calls open(), which builds the screen and waits for the load. After that it
 * acts by mouse, keys, signals or the editor state, lets settle() run the queued work, and
 * compares the draft, the widgets and the toasts. Timed work such as the autosave runs only when a
 * test advances the clock. The last suite also writes pictures of each section.
 */
#include "ui/design_system/controls/lumora_action_menu.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_chip.h"
#include "ui/design_system/controls/lumora_color_field.h"
#include "ui/design_system/controls/lumora_control.h"
#include "ui/design_system/controls/lumora_input.h"
#include "ui/design_system/controls/lumora_page_header.h"
#include "ui/design_system/controls/lumora_segmented_control.h"
#include "ui/design_system/controls/lumora_slider.h"
#include "ui/design_system/controls/lumora_switch.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/fonts/lumora_fonts.h"
#include "ui/design_system/theme/lumora_theme.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "ui/design_system/toast/lumora_toast_controller.h"
#include "ui/localization/lumora_localization.h"
#include "features/links/application/lumora_links_editor_state.h"
#include "features/links/presentation/lumora_links_appearance_section.h"
#include "features/links/presentation/lumora_links_blocks_section.h"
#include "features/links/presentation/lumora_links_draft_input.h"
#include "features/links/presentation/lumora_links_media_field.h"
#include "features/links/presentation/lumora_links_profile_section.h"
#include "features/links/presentation/lumora_links_screen.h"
#include "links_test_support.h"
#include "core/common/async_write_queue.h"
#include "core/common/file_saves.h"
#include "ui/localization/settings_file_text.h"
#include "support/await_task.h"
#include "support/full_disk.h"
#include "support/test_file.h"
#include "support/virtual_clock.h"
#include "support/widget_artifact.h"
#include "support/clickable_controls.h"

#include <QAccessible>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// A base class rather than members of the fixture: bases are built first, so the texts are loaded
// before the fixture's own members, such as the theme scope, take the localization.
struct LinksScreenTexts {
    LinksScreenTexts() { localization.initialize(); }
    // Declared before the localization, which is built from its path.
    QTemporaryDir textsFolder;
    LumoraLocalization localization{textsFolder.path(), QStringLiteral("en")};
};

// The screen over the real store in a temporary folder (held or failed
// through GatedLinksStore), scripted platform links, English texts and a
// picker that answers what the test sets.
class LumoraLinksScreenTest : private LinksScreenTexts, public ::testing::Test {
protected:
    // With animations off, a widget shows its final state after settle(), without the clock having
    // to move.
    LumoraLinksScreenTest()
    {
        loadLumoraFonts();
        scope.setAnimationsEnabled(false);
        // Made here and not in open(), so that a test can ask it for the draft file's path and
        // write that file before the screen loads it.
        store = std::make_shared<GatedLinksStore>(QStringLiteral("user-1"), folder.path(), clock);
    }
    // The screen goes first and its deferred deletions are run while the clock, the scope, the
    // store and the platforms it was given still exist.
    ~LumoraLinksScreenTest() override
    {
        screen.reset();
        settle();
    }

    // Returns once the first load is over. Whatever that load should find has to be in place
    // before the call; the default width is above the 860 pixels from which the navigation card is
    // shown.
    LumoraLinksScreen &open(int width = 1180, int height = 900)
    {
        // The picker answers without waiting for anything. It returns `picked` as it stands at
        // that moment, where nullopt plays the part of a cancelled dialog.
        LumoraLinksViewContext context{scope, localization, toasts, clock,
                                       [this](QWidget *) -> QCoro::Task<std::optional<QString>> {
                                           ++pickerCalls;
                                           co_return picked;
                                       }};
        // The factory holds its own reference to the store, so a test that wants the store gone
        // has to drop the screen as well as `store`.
        std::shared_ptr<GatedLinksStore> shared = store;
        screen = std::make_unique<LumoraLinksScreen>(std::move(context), QStringLiteral("user-1"), folder.path(),
                                                     &platforms, LumoraLinksSettings(), [shared] { return shared; });
        screen->resize(width, height);
        screen->show();
        EXPECT_TRUE(waitUntil([&] { return !screen->state().isLoading(); }));
        settle();
        return *screen;
    }
    LumoraLinksEditorState &state() { return screen->state(); }
    // Handling one event can post others, hence several rounds. Deferred deletions are sent by
    // hand because processEvents() does not deliver them when no event loop is running. A pointer
    // to a widget that gets rebuilt is dead after this call, so fetch it again.
    static void settle()
    {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    template <typename Section>
    Section &section()
    {
        // The wanted section has to be on show already: call setSection() and settle() first. The
        // reference lasts only as long as that section view does.
        auto *shown = qobject_cast<Section *>(screen->sectionView());
        EXPECT_NE(shown, nullptr);
        return *shown;
    }
    QStringList toastTexts() const
    {
        QStringList texts;
        for (const LumoraToastEntry &entry : toasts.entries())
            texts << entry.message;
        return texts;
    }
    // Adds the feature's prefix, so text("save") looks up "lumora_links.save". Expected texts come
    // from the same source as the screen's and survive a change of wording.
    QString text(const char *name) const { return localization.text(QStringLiteral("lumora_links.") + QLatin1String(name)); }
    const Translator &translator() const { return localization; }
    static void click(QWidget *widget)
    {
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(widget->width() / 2, widget->height() / 2));
        settle();
    }
    // The action of a more-actions menu entry.
    static void choose(LumoraActionMenuButton *menu, const QString &label)
    {
        // Runs the entry's handler directly, without opening the menu, and finds the entry by its
        // shown label. It returns right after settle(), since the chosen action may have removed
        // the menu whose entries the loop walks, as removing an image does.
        for (const LumoraActionMenuItem &item : menu->items())
            if (item.label == label) {
                item.onSelected();
                settle();
                return;
            }
        FAIL() << "no entry " << label.toStdString();
    }
    QString writePng(const QString &name, QSize size = QSize(64, 48))
    {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(QColor(0x53, 0x9B, 0xF5));
        // The painter is a temporary that ends with this statement, so the image is fully painted
        // and free again when it is saved.
        QPainter(&image).fillRect(QRect(0, 0, size.width() / 2, size.height()), QColor(0xF5, 0x7C, 0x53));
        const QString path = folder.filePath(name);
        image.save(path, "PNG");
        return path;
    }

    // The order of these members matters: scope and toasts are built from the clock, so it stands
    // before them, and the screen, which uses nearly all of them, comes last and is destroyed
    // first.
    QTemporaryDir folder;
    VirtualClock clock;
    LumoraThemeScope scope{clock, localization, LumoraTheme::dark(QColor(0xA7, 0x8B, 0xFA))};
    LumoraToastController toasts{clock};
    ScriptedLinksPlatforms platforms;
    std::shared_ptr<GatedLinksStore> store;
    std::optional<QString> picked;
    // Counts the requests for a file, cancelled ones included, so a test can tell "asked and
    // cancelled" from "never asked".
    int pickerCalls = 0;
    std::unique_ptr<LumoraLinksScreen> screen;
};

TEST_F(LumoraLinksScreenTest, TheNavigationStandsBesideThePageFrom860Pixels)
{
    open(860);
    EXPECT_TRUE(screen->isWide());
    EXPECT_TRUE(screen->navigationCard()->isVisible());
    EXPECT_FALSE(screen->sectionTabs()->isVisible());
    // One pixel below the limit is enough to swap the card for the tabs, on the living screen and
    // without opening it again.
    screen->resize(859, 900);
    settle();
    EXPECT_FALSE(screen->isWide());
    EXPECT_FALSE(screen->navigationCard()->isVisible());
    EXPECT_TRUE(screen->sectionTabs()->isVisible());
    // Choosing a section is not an edit.
    emit screen->sectionTabs()->changed(static_cast<int>(LumoraLinksSection::settings));
    settle();
    EXPECT_EQ(state().section(), LumoraLinksSection::settings);
    EXPECT_NE(qobject_cast<LumoraLinksSettingsSection *>(screen->sectionView()), nullptr);
    EXPECT_FALSE(state().isDirty());
}

// A screen reader reads the navigation's sections as buttons, the shown one
// selected, and chooses one by pressing it.
TEST_F(LumoraLinksScreenTest, TheNavigationReadsWhichSectionIsShown)
{
    open(860);
    // Reads the interfaces anew at each call, as a press may change the rows. Hidden widgets are
    // skipped, and the selectable state tells the section rows from the other children of the
    // card. Two rows with the same name would collapse into one entry, which the size check below
    // would notice.
    const auto sections = [&] {
        QHash<QString, QAccessibleInterface *> found;
        for (QWidget *row : screen->navigationCard()->findChildren<QWidget *>()) {
            QAccessibleInterface *read = row->isVisible() ? QAccessible::queryAccessibleInterface(row) : nullptr;
            if (read && read->state().selectable)
                found.insert(read->text(QAccessible::Name), read);
        }
        return found;
    };
    const auto label = [&](LumoraLinksSection section) {
        // The array has a name of its own because constData() points into it and it must live
        // until text() has read it.
        const QByteArray key = "sections." + toName(section).toLatin1();
        return text(key.constData());
    };
    // The first pass checks the section shown at the start and then presses another one; the
    // second pass checks that the selection moved there and left the old row.
    for (int step = 0; step < 2; ++step) {
        const QHash<QString, QAccessibleInterface *> shown = sections();
        ASSERT_EQ(shown.size(), enumValues<LumoraLinksSection>().size());
        for (LumoraLinksSection section : enumValues<LumoraLinksSection>()) {
            QAccessibleInterface *read = shown.value(label(section));
            ASSERT_NE(read, nullptr) << label(section).toStdString();
            EXPECT_EQ(read->role(), QAccessible::Button);
            EXPECT_EQ(read->state().selected, section == state().section()) << label(section).toStdString();
        }
        if (step == 0) {
            // Pressed through the accessibility action, the way a screen reader does it, so no
            // mouse event is involved.
            shown.value(label(LumoraLinksSection::appearance))
                ->actionInterface()
                ->doAction(QAccessibleActionInterface::pressAction());
            settle();
            ASSERT_EQ(state().section(), LumoraLinksSection::appearance);
        }
    }
}

TEST_F(LumoraLinksScreenTest, TheSaveButtonAndChipFollowTheDraft)
{
    open();
    EXPECT_FALSE(screen->saveButton()->isEnabled());
    EXPECT_EQ(screen->saveButton()->label(), text("save"));
    EXPECT_EQ(screen->statusChip()->tone(), LumoraChipTone::neutral);
    auto &profile = section<LumoraLinksProfileSection>();
    // The text is typed key by key into the focused field, so it takes the same path as a user's
    // input instead of being set on the draft.
    profile.displayNameField()->input()->lineEdit()->setFocus();
    QTest::keyClicks(profile.displayNameField()->input()->lineEdit(), QStringLiteral("Ann"));
    settle();
    EXPECT_EQ(state().draft().displayName, QStringLiteral("Ann"));
    EXPECT_EQ(screen->shownName(), QStringLiteral("Ann"));
    EXPECT_TRUE(screen->saveButton()->isEnabled());
    EXPECT_EQ(screen->statusChip()->tone(), LumoraChipTone::warning);
    EXPECT_EQ(screen->statusChip()->label(), text("unsaved"));

    // The gate holds the write open. Without it the save could be over before the checks, and the
    // "saving" label would never be seen.
    store->writeGate = Completion();
    click(screen->saveButton());
    EXPECT_EQ(screen->saveButton()->label(), text("saving"));
    EXPECT_FALSE(screen->saveButton()->isEnabled());
    // Complete the gate before resetting it: after the reset there is no handle left to release
    // the waiting write. The reset keeps later writes from being held.
    store->writeGate->complete();
    store->writeGate.reset();
    EXPECT_TRUE(waitUntil([&] { return !state().isSaving(); }));
    settle();
    EXPECT_EQ(screen->saveButton()->label(), text("save"));
    EXPECT_FALSE(screen->saveButton()->isEnabled());
    EXPECT_EQ(screen->statusChip()->tone(), LumoraChipTone::neutral);
}

// A fresh profile (no draft file) at 1280 x 720: the Save button stands whole
// in the page header beside the chip, before the first edit, while the
// autosave writes and after it; written to
// build/artifacts/links/links_fresh_1280x720_<light|dark>.png.
TEST_F(LumoraLinksScreenTest, TheSaveButtonStandsWholeInTheHeaderOfAFreshProfile)
{
    // Guards the premise: with a draft file present this would not be a fresh profile.
    ASSERT_FALSE(QFileInfo::exists(store->draftFile()));
    open(1280, 720);
    auto *header = screen->findChild<LumoraPageHeader *>();
    ASSERT_NE(header, nullptr);
    LumoraButton *save = screen->saveButton();
    // Three ways to be cut off are checked: squeezed below its size hint, lying outside the
    // header, or pushed out of its own row. The position is mapped into the header's coordinates
    // because geometry() is relative to the direct parent.
    const auto expectWhole = [&](const char *when) {
        EXPECT_TRUE(save->isVisible()) << when;
        EXPECT_GE(save->width(), save->sizeHint().width()) << when;
        const QRect inHeader(save->mapTo(header, QPoint()), save->geometry().size());
        EXPECT_TRUE(header->rect().contains(inHeader)) << when << ": the button lies outside the header";
        EXPECT_TRUE(save->parentWidget()->rect().contains(save->geometry())) << when << ": wrapped out of its row";
    };
    EXPECT_EQ(save->label(), text("save"));
    expectWhole("fresh");

    auto &profile = section<LumoraLinksProfileSection>();
    profile.displayNameField()->input()->lineEdit()->setFocus();
    QTest::keyClicks(profile.displayNameField()->input()->lineEdit(), QStringLiteral("Ann"));
    settle();
    expectWhole("edited");
    store->writeGate = Completion();
    // Nobody presses the button here; moving the clock by the save delay is what starts the
    // autosave.
    clock.advance(LumoraLinksEditorState::saveDelay);
    settle();
    ASSERT_TRUE(state().isSaving());
    EXPECT_EQ(save->label(), text("saving"));
    // Checked again because the label has changed, and with it the width the button needs.
    expectWhole("saving");
    store->writeGate->complete();
    store->writeGate.reset();
    EXPECT_TRUE(waitUntil([&] { return !state().isSaving(); }));
    settle();
    EXPECT_FALSE(state().isDirty());
    EXPECT_EQ(save->label(), text("save"));
    EXPECT_FALSE(save->isEnabled());
    expectWhole("saved");

    // Pictures go to the folder named by TEST_ARTIFACTS, or to the system's temporary folder when
    // that variable is not set.
    const QString output = qEnvironmentVariable("TEST_ARTIFACTS", QDir::tempPath()) + QStringLiteral("/links");
    QDir().mkpath(output);
    for (const bool dark : {true, false}) {
        const QColor accent(0xA7, 0x8B, 0xFA);
        // The theme changes under the open screen, so the second picture also shows that the
        // screen repaints itself without being rebuilt.
        scope.setTheme(dark ? LumoraTheme::dark(accent) : LumoraTheme::light(accent));
        settle();
        const QString file = QStringLiteral("%1/links_fresh_1280x720_%2.png").arg(output, QLatin1String(dark ? "dark" : "light"));
        EXPECT_TRUE(renderAtTwiceTheSize(*screen, scope.theme().scaffoldBackground()).save(file)) << file.toStdString();
    }
}

TEST_F(LumoraLinksScreenTest, TheSlugFieldKeepsOnlyAddressCharacters)
{
    open();
    EXPECT_EQ(screen->shownAddress(), text("addressPlaceholder"));
    QLineEdit *edit = section<LumoraLinksProfileSection>().slugField()->input()->lineEdit();
    edit->setFocus();
    // Typed one key at a time, the accented letter as its text.
    for (const QChar character : QStringLiteral("My Näme_1-X")) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character));
        QCoreApplication::sendEvent(edit, &press);
    }
    settle();
    // Capitals are lowered, while the blank and the "ä" are dropped: "My Näme_1-X" becomes
    // "mynme_1-x", with the digit, "_" and "-" kept.
    EXPECT_EQ(state().draft().slug, QStringLiteral("mynme_1-x"));
    EXPECT_EQ(edit->text(), QStringLiteral("mynme_1-x"));
    // The filter rewrites the field while it is being typed in. If the cursor did not stay at the
    // end, the next key would land in the wrong place.
    EXPECT_EQ(edit->cursorPosition(), edit->text().size());
    EXPECT_EQ(screen->shownAddress(), QStringLiteral("lumora.link/mynme_1-x"));
}

// What the filter did is said under the field, and both fields count
// their characters as they are typed, up to their limits.
TEST_F(LumoraLinksScreenTest, TheProfileFieldsSayWhatChangedAndCountTowardsTheirLimits)
{
    open();
    auto &profile = section<LumoraLinksProfileSection>();
    LumoraLinksDraftInput *slug = profile.slugField();
    QLineEdit *slugEdit = slug->input()->lineEdit();
    EXPECT_EQ(slug->counterText(), QStringLiteral("0 / 40"));
    slugEdit->setFocus();
    QTest::keyClicks(slugEdit, QStringLiteral("my"));
    settle();
    EXPECT_TRUE(slug->note().isEmpty()) << "nothing was changed";
    slugEdit->clear();
    // Inserted in one piece, so the filter sees the whole text at once and the note can quote "My
    // Page" as it was. Single keys would each be filtered on their own.
    slugEdit->insert(QStringLiteral("My Page")); // as pasted
    settle();
    EXPECT_EQ(state().draft().slug, QStringLiteral("mypage"));
    EXPECT_EQ(slug->note(), QString::fromUtf8("Addresses use only lowercase letters a–z, digits, “-” and “_”: "
                                              "“My Page” became “mypage”."));
    EXPECT_EQ(slug->counterText(), QStringLiteral("6 / 40"));
    // Both characters are allowed, so the filter changes nothing here; the note from the paste
    // must survive such a step.
    QTest::keyClicks(slugEdit, QStringLiteral("-1"));
    settle();
    EXPECT_FALSE(slug->note().isEmpty()) << "the note stays while the streamer goes on typing";
    slugEdit->selectAll();
    QTest::keyClick(slugEdit, Qt::Key_Backspace);
    settle();
    EXPECT_TRUE(slug->note().isEmpty()) << "an empty address has nothing to explain";

    LumoraLinksDraftInput *name = profile.displayNameField();
    name->input()->lineEdit()->setFocus();
    // Five characters more than the limit: 75 are typed, 70 reach the draft, and the counter ends
    // at "70 / 70".
    QTest::keyClicks(name->input()->lineEdit(), QString(75, QLatin1Char('a')));
    settle();
    EXPECT_EQ(state().draft().displayName.size(), 70);
    EXPECT_EQ(name->counterText(), QStringLiteral("70 / 70"));
}

TEST_F(LumoraLinksScreenTest, AStoredSlugShowsAsStoredAndBlanksShowThePlaceholder)
{
    // The capitals and the blank would not get through the field's filter. A slug that is already
    // stored is shown untouched, since only typing is filtered.
    writeTestFile(store->draftFile(), R"({"version":2,"slug":"Mixed Case"})");
    open();
    EXPECT_EQ(screen->shownAddress(), QStringLiteral("lumora.link/Mixed Case"));
    // The streamer copies the page address from the header.
    auto *address = screen->findChild<QLabel *>(QStringLiteral("pageAddress"));
    ASSERT_NE(address, nullptr);
    EXPECT_TRUE(address->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
    EXPECT_EQ(address->text(), QStringLiteral("lumora.link/Mixed Case"));
    EXPECT_EQ(section<LumoraLinksProfileSection>().slugField()->text(), QStringLiteral("Mixed Case"));
    // Changing the draft through the state goes round the field's filter, which would drop the
    // blanks. A slug of blanks alone counts as empty.
    state().change([](LumoraLinksDraft &draft) { draft.slug = QStringLiteral("   "); });
    settle();
    EXPECT_EQ(screen->shownAddress(), text("addressPlaceholder"));
}

TEST_F(LumoraLinksScreenTest, PickingImagesImportsThemOrShowsTheImageError)
{
    open();
    LumoraLinksMediaField *avatar = section<LumoraLinksProfileSection>().avatarField();
    // `picked` is still nullopt, so this first call is a cancelled dialog.
    avatar->choose();
    settle();
    EXPECT_EQ(pickerCalls, 1);
    EXPECT_TRUE(toastTexts().isEmpty()) << "cancelling changes nothing";
    EXPECT_FALSE(state().isDirty());

    picked = writePng(QStringLiteral("face.png"));
    avatar->choose();
    settle();
    // The draft keeps a media id from the store and not the path of the picked file. This is an
    // ASSERT because the id is used again further down.
    ASSERT_TRUE(LumoraLinksDraftStore::isMediaId(state().draft().avatarMediaId));
    EXPECT_EQ(avatar->thumbnail()->look(), LumoraLinksThumbnail::Look::picture);
    EXPECT_NE(avatar->removeMenu(), nullptr);
    EXPECT_EQ(avatar->hintText(), text("imagePending"));

    const QString big = folder.filePath(QStringLiteral("big.png"));
    // Begins like a PNG but holds only zeros after that: 8 + 9,000,000 bytes and no picture in
    // them.
    writeTestFile(big, QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(9 * 1000 * 1000, '\0'));
    picked = big;
    section<LumoraLinksProfileSection>().coverField()->choose();
    settle();
    const QString notImage = folder.filePath(QStringLiteral("notes.jpg"));
    writeTestFile(notImage, "just text");
    picked = notImage;
    section<LumoraLinksProfileSection>().coverField()->choose();
    settle();
    // Two imports failed, the big file and the text file, yet one toast is listed.
    EXPECT_EQ(toastTexts(), QStringList{text("errors.image")}) << "the same text replaces the earlier toast";
    EXPECT_EQ(state().draft().coverMediaId, QString());

    // Removing clears the id and keeps the file.
    const QString file = *store->mediaFileNow(state().draft().avatarMediaId);
    // The path was read beforehand, as the draft no longer holds the id after this. The field
    // itself stays the same object while its thumbnail and menu go away.
    choose(static_cast<LumoraActionMenuButton *>(avatar->removeMenu()), text("removeImage"));
    EXPECT_EQ(state().draft().avatarMediaId, QString());
    EXPECT_EQ(avatar->thumbnail(), nullptr);
    EXPECT_EQ(avatar->removeMenu(), nullptr);
    EXPECT_EQ(avatar->hintText(), text("imagePickHint"));
    EXPECT_TRUE(QFileInfo::exists(file));
}

// The streamer types while the disk is full and leaves the page: the draft
// is not lost with the page. It waits (named for the warning at exit), a
// page opened meanwhile shows it, and it is written once there is room.
TEST_F(LumoraLinksScreenTest, ADraftRefusedByAFullDiskOutlivesItsPageAndIsWrittenOnceThereIsRoom)
{
    FileSaves saves(clock);
    // Replaces the fixture's store by one that reports to `saves`. That object is local to the
    // test, so the screen and the store are dropped at the end of the block below, before it goes.
    store = std::make_shared<GatedLinksStore>(QStringLiteral("user-1"), folder.path(), clock, &saves);
    const QString draftFile = store->draftFile();
    const QString draftName = QFileInfo(draftFile).fileName();
    open();
    {
        // The disk counts as full until this block closes, which covers the first save, one retry
        // and the reopened page.
        const ScopedFullDisk full;
        auto &profile = section<LumoraLinksProfileSection>();
        profile.displayNameField()->input()->lineEdit()->setFocus();
        QTest::keyClicks(profile.displayNameField()->input()->lineEdit(), QStringLiteral("links-full-1"));
        // Starts the autosave, which the full disk refuses. The error toast is the sign that the
        // attempt is over, so the wait is for that.
        clock.advance(LumoraLinksEditorState::saveDelay);
        ASSERT_TRUE(waitUntil([&] { return toastTexts().contains(text("errors.save")); })) << toastTexts().join(u" | ").toStdString();
        EXPECT_EQ(saves.waiting(), QStringList{draftName});
        EXPECT_EQ(settingsFileText(translator(), draftName), translator().text(QStringLiteral("ui.settingsNameLinksDraft")))
            << "named by what it is in the warning at exit";

        // The streamer goes to another page; nothing but the program holds the draft now.
        screen.reset();
        // Both have to go, as the screen was given a reference to the store too. From here on
        // `saves` alone keeps the draft alive.
        store.reset();
        settle();
        // A retry falls due while there is still no room: no file may appear, and the draft has to
        // go on waiting.
        clock.advance(AsyncWriteQueue::settingsRetryInterval);
        settle();
        EXPECT_FALSE(QFileInfo::exists(draftFile));
        EXPECT_EQ(saves.waiting(), QStringList{draftName});

        // Back on the page before there is room: the held draft is shown.
        store = std::make_shared<GatedLinksStore>(QStringLiteral("user-1"), folder.path(), clock, &saves);
        open();
        EXPECT_EQ(state().draft().displayName, QStringLiteral("links-full-1"));
        // The held text was already handed over for saving, so the reopened page does not count it
        // as a new edit.
        EXPECT_FALSE(state().isDirty());
        screen.reset();
        store.reset();
        settle();
    }
    // There is room again, and the next retry writes the file although neither a screen nor a
    // store exists any more.
    clock.advance(AsyncWriteQueue::settingsRetryInterval);
    ASSERT_TRUE(waitUntil([&] { return readTestFile(draftFile).contains("\"displayName\":\"links-full-1\""); }))
        << readTestFile(draftFile).toStdString();
    EXPECT_TRUE(saves.waiting().isEmpty());
}

TEST_F(LumoraLinksScreenTest, AnUnreadableDraftShowsTheLoadErrorAndTheDefaults)
{
    // Not valid JSON, so the load fails instead of finding an empty draft.
    writeTestFile(store->draftFile(), "{ nope");
    open();
    EXPECT_EQ(toastTexts(), QStringList{text("errors.load")});
    EXPECT_EQ(screen->shownName(), text("yourPage"));
    // Falling back to the defaults is not an edit, so there is nothing to save over the file that
    // could not be read.
    EXPECT_FALSE(screen->saveButton()->isEnabled());
}

TEST_F(LumoraLinksScreenTest, AddingABlockOpensItsEditorAtTheEnd)
{
    open();
    state().setSection(LumoraLinksSection::blocks);
    settle();
    auto &blocks = section<LumoraLinksBlocksSection>();
    ASSERT_EQ(blocks.addButtons().size(), 4);
    click(blocks.addButtons()[0]);
    // A fresh draft already holds the "about-me" block, so the added one is the second and stands
    // last.
    ASSERT_EQ(state().draft().blocks.size(), 2);
    const LumoraLinksBlock &added = state().draft().blocks.last();
    EXPECT_EQ(added.title, text("newLink"));
    EXPECT_EQ(state().expandedBlockId(), std::optional<QString>(added.id));
    EXPECT_TRUE(state().isDirty());
    LumoraLinksBlockCard *card = blocks.cardOf(added.id);
    ASSERT_NE(card, nullptr);
    // The new card has its editor open without a click, because adding a block also makes it the
    // expanded one.
    ASSERT_NE(card->editor(), nullptr);
    EXPECT_EQ(blocks.cardOf(QStringLiteral("about-me"))->shownTitle(), text("aboutMe"));

    // Emptying the title shows the untitled text; the draft stays empty.
    QLineEdit *title = card->editor()->titleField()->input()->lineEdit();
    title->setFocus();
    title->selectAll();
    QTest::keyClick(title, Qt::Key_Backspace);
    settle();
    EXPECT_EQ(state().draft().blocks.last().title, QString());
    EXPECT_EQ(blocks.cardOf(added.id)->shownTitle(), text("untitled"));
    // Comparing the pointers shows that the card was updated in place. A new card would take the
    // focus and the cursor away from the field being typed in.
    EXPECT_EQ(blocks.cardOf(added.id), card) << "typing does not rebuild the card";

    // Tapping the title area closes it.
    click(card->titleArea());
    EXPECT_EQ(state().expandedBlockId(), std::nullopt);
}

TEST_F(LumoraLinksScreenTest, DroppingTheFirstCardBelowTheThirdMovesIt)
{
    writeTestFile(store->draftFile(),
                  R"({"version":2,"blocks":[{"id":"a","title":"A"},{"id":"b","title":"B"},{"id":"c","title":"C"}]})");
    open();
    state().setSection(LumoraLinksSection::blocks);
    settle();
    LumoraLinksBlockList *list = section<LumoraLinksBlocksSection>().list();
    ASSERT_NE(list, nullptr);
    // The first argument is the index of the dragged card, the second a height within the list.
    // Its last pixel lies below the third card, so a, b, c becomes b, c, a.
    list->drop(0, list->height() - 1);
    settle();
    QStringList ids;
    for (const LumoraLinksBlock &block : state().draft().blocks)
        ids << block.id;
    EXPECT_EQ(ids, (QStringList{"b", "c", "a"}));
}

TEST_F(LumoraLinksScreenTest, ALinkToTheLinkedTwitchChannelOffersTheLiveBadge)
{
    // Linked before the screen opens, so the first load already appends a Twitch block to the two
    // blocks in the file.
    platforms.link(StreamPlatform::twitch, QStringLiteral("streamer"));
    writeTestFile(store->draftFile(),
                  R"({"version":2,"blocks":[{"id":"a","title":"Mine","url":"https://example.com/streamer"},)"
                  R"({"id":"connected-kick","title":"Kick","platformId":"kick","url":""}]})");
    open();
    state().setSection(LumoraLinksSection::blocks);
    state().setExpandedBlockId(QStringLiteral("a"));
    settle();
    auto &blocks = section<LumoraLinksBlocksSection>();
    // The address points to another site, so this block stands for no linked channel and gets no
    // badge switch.
    EXPECT_EQ(blocks.cardOf(QStringLiteral("a"))->editor()->liveBadgeRow(), nullptr);
    EXPECT_TRUE(blocks.showsPlatformHint());

    // Kick is not linked: its block says so and shows the pending address.
    LumoraLinksBlockCard *kick = blocks.cardOf(QStringLiteral("connected-kick"));
    EXPECT_EQ(kick->shownStatus(), text("notConnected"));
    EXPECT_EQ(kick->menu()->items().size(), 1) << "no duplicate or delete";
    state().setExpandedBlockId(QStringLiteral("connected-kick"));
    settle();
    EXPECT_EQ(section<LumoraLinksBlocksSection>().cardOf(QStringLiteral("connected-kick"))->editor()->platformAddress()->text(),
              text("platformUrlPending"));

    state().setExpandedBlockId(QStringLiteral("a"));
    settle();
    QLineEdit *url = section<LumoraLinksBlocksSection>().cardOf(QStringLiteral("a"))->editor()->urlField()->input()->lineEdit();
    url->setFocus();
    // Everything is selected first, so the typed address replaces the old one instead of being
    // added to it.
    url->selectAll();
    QTest::keyClicks(url, QStringLiteral("https://www.twitch.tv/streamer"));
    settle();
    // The Twitch block came with the first load, so this one is not adopted;
    // it now stands for the linked channel and offers the badge switch.
    EXPECT_EQ(state().draft().blocks[0].platformId, QString());
    // The blocks are now a, the Kick block and the appended Twitch block. Twitch has one already,
    // which is why block "a" keeps an empty platformId.
    EXPECT_EQ(state().draft().blocks.last().id, QStringLiteral("connected-twitch"));
    // Fetched again: the editor was rebuilt when the address began to match, so `url` from above
    // must not be used any more.
    LumoraLinksBlockEditor *editor = section<LumoraLinksBlocksSection>().cardOf(QStringLiteral("a"))->editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_NE(editor->liveBadgeRow(), nullptr);
    // The rebuilt editor keeps the typing where it was.
    EXPECT_TRUE(editor->urlField()->input()->lineEdit()->hasFocus());
    EXPECT_EQ(editor->urlField()->input()->lineEdit()->cursorPosition(),
              QStringLiteral("https://www.twitch.tv/streamer").size());
}

// A block's action menu opened with a click stays open, the same object,
// while the platform links the page follows change once a frame for two
// seconds (as the platform connections move while chat flows), a linked
// block's and a plain block's alike; Escape closes it.
TEST_F(LumoraLinksScreenTest, ABlocksActionMenuStaysOpenWhileThePlatformsChangeEveryFrame)
{
    using namespace std::chrono_literals;
    platforms.link(StreamPlatform::twitch, QStringLiteral("streamer"));
    writeTestFile(store->draftFile(),
                  R"({"version":2,"blocks":[{"id":"a","title":"Mine","url":"https://example.com/streamer"},)"
                  R"({"id":"connected-twitch","title":"Twitch","platformId":"twitch","url":""}]})");
    open(1180, 1200);
    state().setSection(LumoraLinksSection::blocks);
    settle();
    for (const QString &id : {QStringLiteral("a"), QStringLiteral("connected-twitch")}) {
        SCOPED_TRACE(id.toStdString());
        LumoraLinksBlockCard *card = section<LumoraLinksBlocksSection>().cardOf(id);
        ASSERT_NE(card, nullptr);
        // A QPointer turns null when its button is deleted, so a rebuilt card shows up as a failed
        // check instead of an access to freed memory.
        const QPointer<LumoraActionMenuButton> menu = card->menu();
        ASSERT_TRUE(menu && menu->isVisible() && menu->isEnabled() && !menu->size().isEmpty());
        click(menu);
        ASSERT_TRUE(menu->isMenuOpen()) << "a click did not open it";
        // 2000 ms in steps of 16 ms make 125 rounds. Each one reports a platform change, moves the
        // clock by a frame and settles, so a rebuild in any round would be noticed.
        for (auto passed = 0ms; passed < 2s; passed += 16ms) {
            platforms.notify();
            clock.advance(16ms);
            settle();
        }
        ASSERT_FALSE(menu.isNull()) << "the section built its card anew while the platforms changed";
        EXPECT_TRUE(menu->isMenuOpen()) << "it closed while the platforms changed";
        ASSERT_NE(menu->menuWidget(), nullptr);
        // The key goes to the open menu and not to its button. Closing it here also gives the next
        // block a clean start.
        QTest::keyClick(menu->menuWidget(), Qt::Key_Escape);
        settle();
        EXPECT_FALSE(menu->isMenuOpen()) << "Escape left it open";
    }
}

TEST_F(LumoraLinksScreenTest, ChoosingAnIconTileClearsTheCustomIcon)
{
    writeTestFile(store->draftFile(), R"({"version":2,"blocks":[{"id":"a","title":"Tip jar","url":"https://x.example"}]})");
    open();
    picked = writePng(QStringLiteral("icon.png"), QSize(16, 16));
    state().setSection(LumoraLinksSection::blocks);
    state().setExpandedBlockId(QStringLiteral("a"));
    settle();
    section<LumoraLinksBlocksSection>().cardOf(QStringLiteral("a"))->editor()->customIconField()->choose();
    settle();
    // Makes sure there is a custom icon to clear; otherwise the later check for an empty id would
    // prove nothing.
    ASSERT_FALSE(state().draft().blocks[0].iconMediaId.isEmpty());
    LumoraLinksBlockEditor *editor = section<LumoraLinksBlocksSection>().cardOf(QStringLiteral("a"))->editor();
    ASSERT_EQ(editor->iconTiles().size(), 6);
    click(editor->iconTiles()[5]); // "donate"
    EXPECT_EQ(state().draft().blocks[0].iconId, QStringLiteral("donate"));
    EXPECT_EQ(state().draft().blocks[0].iconMediaId, QString());
    // The editor is looked up again because choosing an icon may have rebuilt it.
    editor = section<LumoraLinksBlocksSection>().cardOf(QStringLiteral("a"))->editor();
    EXPECT_EQ(editor->iconTiles()[5]->accessibleName(), QStringLiteral("donate"));
}

TEST_F(LumoraLinksScreenTest, PresetsAndHandEdits)
{
    open();
    state().setSection(LumoraLinksSection::appearance);
    settle();
    auto &appearance = section<LumoraLinksAppearanceSection>();
    EXPECT_EQ(appearance.selectedPreset(), QStringLiteral("dark"));
    click(appearance.presetCards()[2]);
    EXPECT_EQ(appearance.selectedPreset(), QStringLiteral("pastel"));
    // The first slider row is the corner radius: choosing the preset sets it to 28, along with the
    // spacing of 12 below.
    EXPECT_EQ(appearance.sliderRows()[0]->shownValue(), QStringLiteral("28 px"));
    EXPECT_DOUBLE_EQ(state().draft().spacing, 12);

    // Sent from the slider's own signal, as a drag would, which allows an exact value. The draft
    // keeps 13.6 while the row shows it rounded to 14, and since the values no longer equal a
    // preset, the theme becomes "custom" and no card is selected.
    emit appearance.sliderRows()[0]->slider()->changed(13.6);
    settle();
    EXPECT_EQ(state().draft().themeId, QStringLiteral("custom"));
    EXPECT_DOUBLE_EQ(state().draft().radius, 13.6);
    EXPECT_EQ(appearance.sliderRows()[0]->shownValue(), QStringLiteral("14 px"));
    EXPECT_EQ(appearance.selectedPreset(), QString());
    // A half is rounded up: 12.5 is shown as 13, where rounding to the even number would give 12.
    emit appearance.sliderRows()[1]->slider()->changed(12.5);
    settle();
    EXPECT_EQ(appearance.sliderRows()[1]->shownValue(), QStringLiteral("13 px"));

    // Goes back to a preset first. The theme is "custom" after the slider edits, so without this
    // step the last check would pass even if the colour changed nothing.
    click(appearance.presetCards()[0]);
    emit appearance.colorFields()[0]->changed(QStringLiteral("#112233FF"));
    settle();
    EXPECT_EQ(state().draft().background, QStringLiteral("#112233FF"));
    EXPECT_EQ(state().draft().themeId, QStringLiteral("custom"));
}

TEST_F(LumoraLinksScreenTest, PresetCardsShareARowFrom570Pixels)
{
    open();
    state().setSection(LumoraLinksSection::appearance);
    settle();
    LumoraLinksPresetGrid *grid = section<LumoraLinksAppearanceSection>().presetGrid();
    // The limit applies to the width of the grid, not of the window, so the grid is resized
    // directly: 569 gives one column, 570 gives two.
    grid->resize(569, grid->heightForWidth(569));
    EXPECT_EQ(grid->columns(), 1);
    grid->resize(570, grid->heightForWidth(570));
    EXPECT_EQ(grid->columns(), 2);
    // Two cards share the 570 pixels less the gap of 12 between them: 558 / 2 = 279 each.
    EXPECT_EQ(section<LumoraLinksAppearanceSection>().presetCards()[1]->width(), (570 - 12) / 2);
}

// Every section, light and dark, written to build/artifacts/links/.
class LumoraLinksScreenshotTest : public LumoraLinksScreenTest,
                                  public ::testing::WithParamInterface<std::tuple<bool, LumoraLinksSection>> {};

TEST_P(LumoraLinksScreenshotTest, WritesTheSection)
{
    const auto [dark, shown] = GetParam();
    const QColor accent(0xA7, 0x8B, 0xFA);
    // Set before the screen is built, so every widget starts out in the theme that is being
    // pictured.
    scope.setTheme(dark ? LumoraTheme::dark(accent) : LumoraTheme::light(accent));
    // These links bring blocks of their own into the draft, so the blocks picture shows connected
    // platforms next to the hand-made ones.
    platforms.link(StreamPlatform::twitch, QStringLiteral("streamer"));
    platforms.link(StreamPlatform::youtube, QStringLiteral("UCstreamer"));
    // The import has to be finished before the draft is written, as the draft names the avatar by
    // its media id, which is the name of the imported file.
    const QString avatar = QFileInfo(awaitTask(store->importImage(writePng(QStringLiteral("a.png"))))).fileName();
    // Chosen to put many looks in one picture: a text, a link with a colour of its own, a dashed
    // divider, a hidden image block, and Cyrillic beside Latin letters.
    writeTestFile(store->draftFile(),
                  QStringLiteral(R"({"version":2,"slug":"streamer","displayName":"Night Streamer","avatarMediaId":"%1",)"
                                 R"("blocks":[{"id":"about-me","type":"text","title":"О себе","description":"Hi!"},)"
                                 R"({"id":"1-0","type":"link","title":"Support me","url":"https://ko-fi.com/streamer","iconId":"donate",)"
                                 R"("inheritTheme":false,"color":"#FF8800FF"},{"id":"1-1","type":"divider","title":"","dividerStyle":"dashed"},)"
                                 R"({"id":"1-2","type":"image","title":"Schedule","visible":false}]})")
                      .arg(avatar)
                      .toUtf8());
    open(1180, shown == LumoraLinksSection::blocks ? 1500 : 1000);
    state().setSection(shown);
    // Opens one editor too, so that its fields are part of the picture and of the check for
    // clickable controls.
    if (shown == LumoraLinksSection::blocks)
        state().setExpandedBlockId(QStringLiteral("1-0"));
    settle();
    screen->resize(screen->size());
    settle();
    QWidget *content = screen->scrollArea()->widget();
    // Grows the window to the content's height plus 200 pixels around it, so the whole section is
    // rendered without scrolling. It does not shrink below its present height.
    const QSize size(screen->width(), std::max(screen->height(), content->sizeHint().height() + 200));
    screen->resize(size);
    settle();

    // What takes a click in the section is a control to a screen reader.
    EXPECT_TRUE(everyClickableIsAControl(*screen)) << toName(shown).toStdString();
    QImage image = renderAtTwiceTheSize(*screen, scope.theme().scaffoldBackground());
    const QString output = qEnvironmentVariable("TEST_ARTIFACTS", QDir::tempPath()) + QStringLiteral("/links");
    QDir().mkpath(output);
    const QString file =
        QStringLiteral("%1/links_%2_%3.png").arg(output, toName(shown), QLatin1String(dark ? "dark" : "light"));
    ASSERT_TRUE(image.save(file)) << file.toStdString();
    // Looks at every 17th pixel in both directions, which is enough to tell a drawn page from an
    // empty one: a blank page would give few colours, a drawn one more than 12.
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 17)
        for (int x = 0; x < image.width(); x += 17)
            colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 12) << "the page looks blank";
}

// Two themes times four sections make eight tests and eight pictures. A section added to the enum
// has to be listed here by hand to be pictured.
INSTANTIATE_TEST_SUITE_P(Themes, LumoraLinksScreenshotTest,
                         ::testing::Combine(::testing::Bool(),
                                            ::testing::Values(LumoraLinksSection::profile, LumoraLinksSection::blocks,
                                                              LumoraLinksSection::appearance,
                                                              LumoraLinksSection::settings)),
                         [](const auto &row) {
                             // Puts the theme and the section into the test's name, so a failure
                             // tells which picture it belongs to.
                             return (std::get<0>(row.param) ? std::string("dark_") : std::string("light_"))
                                    + toName(std::get<1>(row.param)).toStdString();
                         });

} // namespace
