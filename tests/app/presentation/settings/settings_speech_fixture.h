/*
 * Gives card tests a fake core, two adapters over it, a theme scope and a bare window, with
 * helpers that drive widgets as a user would. A test sets fields of the fake, builds a card and
 * hands it to place(), which shows it in the window and remembers it in `shown`. The mouse and key
 * helpers end in settle(), so events posted by the input have run before the test reads the card
 * or the core.
 */
#pragma once

#include "app/presentation/settings/settings_speech_adapter.h"
#include "app/presentation/settings/settings_summary_adapter.h"
#include "features/settings/presentation/settings_draft_store.h"
#include "features/settings/presentation/settings_view_context.h"
#include "support/await_task.h"
#include "support/fake_desktop_core.h"
#include "support/qt_printers.h"
#include "support/virtual_clock.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_dialog_shell.h"
#include "ui/design_system/controls/lumora_input.h"
#include "ui/design_system/controls/lumora_overlay.h"
#include "ui/design_system/controls/lumora_select.h"
#include "ui/design_system/controls/lumora_text_field.h"
#include "ui/design_system/fonts/lumora_fonts.h"
#include "ui/design_system/theme/lumora_theme.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "ui/design_system/toast/lumora_toast_controller.h"
#include "ui/localization/lumora_localization.h"
#include "support/widget_artifact.h"

#include <QDir>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

// The speech and AI assistant cards over the account controller's fake,
// through the application's adapters, in a window of their own.
class SettingsSpeechCardsTest : public ::testing::Test {
protected:
    SettingsSpeechCardsTest()
    {
        loadLumoraFonts();
        localization.initialize();
        scope.setAnimationsEnabled(false);
        window.resize(1000, 2400);
    }
    ~SettingsSpeechCardsTest() override
    {
        // `shown` is a QPointer, so it is null here if the test has deleted the card already.
        // Deleting the card now, while the core and the scope still live, lets settle() run the
        // deletions it left queued.
        delete shown;
        settle();
    }

    // processEvents() leaves deferred deletions alone here, so they are sent by hand. One handler
    // can post further events, hence the rounds; a chain longer than four stays unfinished.
    static void settle()
    {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    static void click(QWidget *widget)
    {
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(widget->width() / 2, widget->height() / 2));
        settle();
    }
    static void choose(LumoraSelectField *select, int index)
    {
        ASSERT_NE(select, nullptr);
        ASSERT_TRUE(select->isEnabled());
        select->open();
        settle();
        QWidget *list = select->listWidget();
        ASSERT_NE(list, nullptr);
        // `index` counts from 0. The rows are taken to be 32 pixels high, so index 4 clicks at y =
        // 138; a new row height in the select needs a change here.
        QTest::mouseClick(list, Qt::LeftButton, {}, QPoint(20, index * 32 + 10));
        settle();
    }
    static void type(LumoraTextField *field, const QString &text)
    {
        ASSERT_NE(field, nullptr);
        // The keys add to the text already in the field, so a test that wants to replace it clears
        // the field first.
        QTest::keyClicks(field->input()->editor(), text);
        settle();
    }
    static void submit(LumoraTextField *field)
    {
        ASSERT_NE(field, nullptr);
        QTest::keyClick(field->input()->editor(), Qt::Key_Return);
        settle();
    }
    template <typename Card>
    Card &place(Card *card, int width = 1000)
    {
        // Only the latest card is remembered, and an earlier one stays a child of the window. A
        // test that places a second card deletes the first.
        shown = card;
        card->setParent(&window);
        card->setGeometry(0, 0, width, 2400);
        window.show();
        settle();
        return *card;
    }
    // The open dialog's button by object name ("confirm" or "cancel").
    LumoraButton *dialogButton(const char *name)
    {
        // value(0) is null when no overlay is open and the cast passes null on, so a closed dialog
        // gives a null button.
        auto *route = qobject_cast<LumoraDialogRoute *>(LumoraOverlay::openOverlays(&window).value(0));
        return route ? route->findChild<LumoraButton *>(QString::fromLatin1(name)) : nullptr;
    }
    bool dialogOpen() { return !LumoraOverlay::openOverlays(&window).isEmpty(); }
    QString text(const char *key) const { return localization.text(QString::fromLatin1(key)); }
    QString text(const char *key, const QHash<QString, QString> &arguments) const
    {
        return localization.text(QString::fromLatin1(key), arguments);
    }
    int callsOf(const QString &prefix) const
    {
        return int(std::count_if(core.calls.begin(), core.calls.end(),
                                 [&](const QString &call) { return call.startsWith(prefix); }));
    }

    // Draws `widget` at twice its size on the theme's background into
    // build/artifacts/settings/<name>.png and checks it is not blank.
    // A top card is first given the height its width needs; a panel inside
    // one is drawn where its card placed it.
    void writeScreenshot(QWidget *widget, const QString &name)
    {
        if (widget == shown) {
            settle();
            const int height = widget->hasHeightForWidth() ? widget->heightForWidth(widget->width()) : -1;
            widget->resize(widget->width(), std::max(height, widget->sizeHint().height()));
            window.resize(window.width(), std::max(window.height(), widget->height()));
            settle();
        }
        QImage image = renderAtTwiceTheSize(*widget, scope.theme().scaffoldBackground());
        const QString output = qEnvironmentVariable("TEST_ARTIFACTS", QDir::tempPath()) + QStringLiteral("/settings");
        QDir().mkpath(output);
        const QString file = QStringLiteral("%1/%2.png").arg(output, name);
        ASSERT_TRUE(image.save(file)) << file.toStdString();
        // A sample of every 17th pixel both ways is enough: a blank picture gives one colour, a
        // drawn card more than 12.
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); y += 17)
            for (int x = 0; x < image.width(); x += 17)
                colours.insert(image.pixel(x, y));
        EXPECT_GT(colours.size(), 12) << "the card looks blank";
    }

    // Members are built from here down and destroyed from the bottom up, and later ones are built
    // on earlier ones, so the order matters. The window and its cards go before the adapters and
    // the core.
    QTemporaryDir textsFolder;
    LumoraLocalization localization{textsFolder.path(), QStringLiteral("en")};
    VirtualClock clock;
    LumoraThemeScope scope{clock, localization, LumoraTheme::dark(QColor(0xA7, 0x8B, 0xFA))};
    LumoraToastController toasts{clock};
    SettingsViewContext context{scope, localization, &toasts, nullptr, {}};
    // As the program builds the page: typed texts kept across its rebuilds.
    SettingsDraftStore drafts;
    SettingsViewContext programContext{scope, localization, &toasts, nullptr, {}, &drafts};
    FakeDesktopCore core;
    SettingsSpeechAdapter speech{core};
    SettingsSummaryAdapter summary{core};
    QWidget window;
    QPointer<QWidget> shown;
};
