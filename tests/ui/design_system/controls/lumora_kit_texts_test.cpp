#include "ui/design_system/controls/lumora_action_menu.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_color_picker_dialog.h"
#include "ui/design_system/controls/lumora_color_picker_slider.h"
#include "ui/design_system/controls/lumora_confirmation_dialog.h"
#include "ui/design_system/controls/lumora_dialog_shell.h"
#include "ui/design_system/controls/lumora_dialog_surface.h"
#include "ui/design_system/controls/lumora_font_picker_dialog.h"
#include "ui/design_system/controls/lumora_icon_button.h"
#include "ui/design_system/controls/lumora_number_field.h"
#include "ui/design_system/controls/lumora_select.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/fonts/windows_font_catalog.h"
#include "active_kit_test.h"
#include "ui/design_system/fonts/empty_font_registry.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <memory>

// The texts the kit shows of its own come from the translator of the theme
// scope, never from a wording of the kit: in every language the confirmation's
// Cancel, the close button, the select's placeholder, the steppers, the menu
// button and the pickers read the language's table, and a control opened
// after a change of language reads the new one.

namespace {

class KitTextsTest : public ActiveKitTest {
protected:
    KitTextsTest() { window.resize(900, 900); }

    QString tr(const char *key) const { return texts.text(QString::fromLatin1(key)); }

    // Every text of the kit's own in the language in force, as the controls show them.
    QStringList shownKitTexts()
    {
        QStringList shown;
        LumoraDialogRoute *confirmation = LumoraConfirmationDialog::open(
            &window, scope, QStringLiteral("confirm"), QString(), QStringLiteral("message"), QStringLiteral("title"),
            LumoraConfirmationDialog::Options());
        shown << confirmation->findChild<LumoraButton *>(QStringLiteral("cancel"))->label();
        confirmation->close();

        LumoraDialogOptions closable;
        closable.title = QStringLiteral("title");
        closable.showCloseButton = true;
        LumoraDialogRoute *dialog = LumoraDialogShell::show(&window, scope, std::move(closable));
        shown << static_cast<LumoraIconButton *>(dialog->surface()->closeButton())->tooltip();
        dialog->close();

        auto *select = place(new LumoraSelect<int>(scope, [](int value) { return QString::number(value); }));
        shown << select->placeholder();
        auto *number = place(new LumoraNumberField(scope, QStringLiteral("label"), 0, 10));
        shown << number->minusButton()->toolTipText() << number->plusButton()->toolTipText();
        auto *menu = place(new LumoraActionMenuButton(scope, {}));
        shown << menu->toolTipText();

        LumoraDialogRoute *colour = LumoraColorPickerDialog::open(&window, scope, Qt::red, QStringLiteral("title"));
        for (auto *button : colour->findChildren<LumoraButton *>())
            shown << button->label();
        for (auto *text : colour->findChildren<LumoraText *>())
            shown << text->text();
        for (auto *slider : colour->findChildren<LumoraColorPickerSlider *>())
            shown << slider->label();
        colour->close();

        LumoraDialogRoute *fonts = LumoraFontPickerDialog::open(&window, scope, catalog, {}, QString());
        shown << fonts->surface()->options().title;
        for (auto *button : fonts->findChildren<LumoraButton *>())
            shown << button->label();
        shown << fonts->findChild<LumoraFontPickerDialog *>()->statusText();
        fonts->close();
        QCoreApplication::processEvents();
        return shown;
    }

    WindowsFontCatalog catalog{std::make_unique<EmptyFontRegistry>()};
};

TEST_F(KitTextsTest, TheKitsOwnTextsAreTheTranslatorsInEveryLanguageAndFollowAChange)
{
    const QStringList english = shownKitTexts();
    for (const char *expected : {"ui.cancel_77dfd2", "ui.close_bbfa77", "ui.selectAnOption_08d7aa", "ui.decrease_67e19d",
                                 "ui.increase_5a7fec", "ui.moreActions_a1e34f", "ui.applyColor_389510",
                                 "ui.hue_7e58a6", "ui.opacity_f0fa69", "ui.chooseFont_f1ba39", "ui.useFont_cda96c"})
        EXPECT_TRUE(english.contains(tr(expected))) << expected;

    for (const QString &language : {QStringLiteral("ru"), QStringLiteral("ja")}) {
        texts.setLanguage(language);
        const QStringList shown = shownKitTexts();
        ASSERT_EQ(shown.size(), english.size());
        for (qsizetype i = 0; i < shown.size(); ++i) {
            // The caller's own texts ("title") and what the kit shows as it is
            // (the colour's hex) are equal in every language; every word the
            // kit wrote itself is not.
            if (english[i] != QLatin1String("title")
                && english[i].contains(QRegularExpression(QStringLiteral("[A-Za-z]{3}")))) {
                EXPECT_NE(shown[i], english[i]) << language.toStdString() << ": " << english[i].toStdString();
            }
            EXPECT_FALSE(shown[i].startsWith(QStringLiteral("ui."))) << shown[i].toStdString();
        }
        EXPECT_TRUE(shown.contains(tr("ui.cancel_77dfd2"))) << language.toStdString();
    }
}

TEST_F(KitTextsTest, AnOpenSelectReadsItsPlaceholderInTheLanguageInForce)
{
    auto *select = place(new LumoraSelect<int>(scope, [](int value) { return QString::number(value); }));
    EXPECT_EQ(select->placeholder(), tr("ui.selectAnOption_08d7aa"));
    texts.setLanguage(QStringLiteral("ja"));
    EXPECT_EQ(select->placeholder(), tr("ui.selectAnOption_08d7aa"));
    EXPECT_NE(select->placeholder(), QStringLiteral("Select an option"));
}

} // namespace
