#pragma once

#include "widget_studio_fakes.h"

#include "features/widgets/presentation/widget_studio_context.h"
#include "support/await_task.h"
#include "support/virtual_clock.h"
#include "ui/design_system/theme/lumora_theme.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "ui/design_system/toast/lumora_toast_controller.h"
#include "ui/localization/lumora_localization.h"
#include "ui/localization/translator.h"

#include <QCoreApplication>
#include <QImage>
#include <QPointer>

#include <gtest/gtest.h>

// The English texts of the program.
class StudioEnglishTexts final : public Translator {
public:
    StudioEnglishTexts() : _texts(LumoraLocalization::loadAsset(QStringLiteral("en"))) {}
    QString text(const QString &key) const override { return _texts.value(key, key); }
    using Translator::text;
    // The texts of another language, English where it has none.
    void load(const QString &language)
    {
        _texts = LumoraLocalization::loadAsset(QStringLiteral("en"));
        _texts.insert(LumoraLocalization::loadAsset(language));
        _language = language;
    }
    // As the program's: the loaded language's, British English for English.
    QLocale locale() const override
    {
        return _language == QStringLiteral("en") ? Translator::locale() : QLocale(_language);
    }

private:
    QHash<QString, QString> _texts;
    QString _language = QStringLiteral("en");
};

// Every toast raised, in order, with its tone.
class ToastLog {
public:
    explicit ToastLog(LumoraToastController &toasts);
    QStringList messages(LumoraToastTone tone) const;
    QStringList all() const;

private:
    QList<LumoraToastEntry> _seen;
    QObject _context;
};

// What the studio's views and controller are built with, over the fake
// facade, scripted dialogs and fake web views, on a virtual clock.
class WidgetStudioFixture : public testing::Test {
protected:
    WidgetStudioFixture();
    ~WidgetStudioFixture() override;

    WidgetStudioContext context();
    // A few turns of the event loop (queued resumptions, deferred deletes).
    static void settle();
    // Advances the virtual clock and lets what it woke run.
    void advance(std::chrono::milliseconds by);
    QString text(const char *key, const QHash<QString, QString> &arguments = {}) const
    {
        return texts.text(QString::fromLatin1(key), arguments);
    }
    // The widget rendered into an image at twice its size, written to
    // build/artifacts/widgets/<name>.png.
    QImage screenshot(QWidget &widget, const QString &name);
    void useDarkTheme(bool dark);

    VirtualClock clock;
    LumoraThemeScope theme;
    StudioEnglishTexts texts;
    LumoraToastController toasts;
    ToastLog toastLog;
    FakeWidgetStudioFacade facade;
    ScriptedStudioDialogs dialogs;
    std::shared_ptr<FakePreviewWebView::Script> webScript = std::make_shared<FakePreviewWebView::Script>();
    QPointer<FakePreviewWebView> lastWebView;
    QStringList clipboard;
    QStringList diagnostics;
};
