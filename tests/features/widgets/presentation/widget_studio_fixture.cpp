/*
 * Runs widget studio tests on a controllable clock, with recorded toasts, clipboard text and
 * diagnostics. The fixture hands its own members to the studio through a context, then lets tests
 * move time, switch theme and take screenshots. Clock and theme changes end by draining the event
 * queue, so a test sees their queued effects on return.
 */
#include "widget_studio_fixture.h"
#include "support/widget_artifact.h"
#include "support/clickable_controls.h"

#include <QDir>
#include <QPainter>

namespace {

const QColor studioTestAccent(0xA7, 0x8B, 0xFA);

} // namespace

ToastLog::ToastLog(LumoraToastController &toasts)
{
    QObject::connect(&toasts, &LumoraToastController::changed, &_context, [this, &toasts] {
        for (const LumoraToastEntry &entry : toasts.entries()) {
            // Each change signal presents the whole current list, so ids keep a toast from being
            // logged twice. A logged toast stays after it leaves the controller, in the form first
            // seen.
            const bool known = std::any_of(_seen.begin(), _seen.end(),
                                           [&entry](const LumoraToastEntry &seen) { return seen.id == entry.id; });
            if (!known)
                _seen.append(entry);
        }
    });
}

QStringList ToastLog::messages(LumoraToastTone tone) const
{
    QStringList list;
    for (const LumoraToastEntry &entry : _seen)
        if (entry.tone == tone)
            list.append(entry.message);
    return list;
}

QStringList ToastLog::all() const
{
    QStringList list;
    for (const LumoraToastEntry &entry : _seen)
        list.append(entry.message);
    return list;
}

WidgetStudioFixture::WidgetStudioFixture()
    : theme(clock, texts, LumoraTheme::light(studioTestAccent)), toasts(clock), toastLog(toasts)
{
    theme.setAnimationsEnabled(false);
}

// Drains pending events and deletions while the members they may use still exist.
WidgetStudioFixture::~WidgetStudioFixture() { settle(); }

WidgetStudioContext WidgetStudioFixture::context()
{
    // The callbacks capture this fixture, so it must outlive the context and its copies.
    return WidgetStudioContext{theme,
                               texts,
                               toasts,
                               clock,
                               dialogs,
                               [this](const QString &copied) { clipboard.append(copied); },
                               fakePreviewWebViews(webScript, &lastWebView),
                               [this](const QString &line) { diagnostics.append(line); },
                               nullptr,
                               nullptr};
}

void WidgetStudioFixture::settle()
{
    // Handling one event can queue another, hence several rounds. Deferred deletions are sent
    // explicitly because processEvents alone does not deliver them.
    for (int turn = 0; turn < 20; ++turn) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

void WidgetStudioFixture::advance(std::chrono::milliseconds by)
{
    clock.advance(by);
    settle();
}

void WidgetStudioFixture::useDarkTheme(bool dark)
{
    theme.setTheme(dark ? LumoraTheme::dark(studioTestAccent) : LumoraTheme::light(studioTestAccent));
    settle();
}

QImage WidgetStudioFixture::screenshot(QWidget &widget, const QString &name)
{
    // What takes a click in each state pictured is a control to a screen reader.
    EXPECT_TRUE(everyClickableIsAControl(*widget.window())) << name.toStdString();
    // A failed expectation above does not return, so the picture is still written.
    QImage image = renderAtTwiceTheSize(widget, theme.theme().scaffoldBackground());
    const QString folder = qEnvironmentVariable("TEST_ARTIFACTS", QDir::tempPath()) + QStringLiteral("/widgets");
    QDir().mkpath(folder);
    image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    return image;
}
