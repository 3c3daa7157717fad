/*
 * Provides what widget tests of the live chat share: English texts, builders for stored events,
 * and a fixture with a shown window, a fake facade and a virtual clock. The builders derive ids,
 * times and viewers from a sequence number, so a test can predict them. The fixture bundles its
 * services into one context, which tests hand to the widgets they create. A test sets up the
 * facade, puts a widget into the window with place(), and acts on it through helpers that flush
 * pending events before they return.
 */
#pragma once

#include "ui/design_system/fonts/lumora_fonts.h"
#include "ui/design_system/images/lumora_image_loader.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "ui/design_system/toast/lumora_toast_controller.h"
#include "ui/localization/lumora_localization.h"
#include "core/events/domain/payloads/chat_message_payload.h"
#include "core/events/domain/payloads/follow_payload.h"
#include "core/events/domain/payloads/gift_payload.h"
#include "core/events/domain/payloads/subscription_payload.h"
#include "features/stream/presentation/stream_view_context.h"
#include "support/fake_stream_workspace_facade.h"
#include "support/virtual_clock.h"
#include "support/widget_hover.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

// The English texts of the application. A test stands in another language
// by setting `marker`: every text then starts with it.
class StreamEnglishTexts final : public Translator {
public:
    StreamEnglishTexts() : _texts(LumoraLocalization::loadAsset(QStringLiteral("en"))) {}
    // An unknown key comes back as its own text, still behind the marker: with marker "x", a
    // missing "a.b" gives "xa.b".
    QString text(const QString &key) const override { return marker + _texts.value(key, key); }
    using Translator::text;
    QString marker;

private:
    QHash<QString, QString> _texts;
};

// Builders of stored events for the live chat's tests.
namespace stream_events {

inline PlatformUser viewer(StreamPlatform platform, const QString &id, const QString &name,
                           std::optional<QString> avatar = std::nullopt, QList<PlatformUserBadge> badges = {})
{
    return PlatformUser(platform, id, name, std::move(avatar), {}, std::move(badges));
}

// The id and both timestamps follow from the sequence: 3 gives "event-3", three seconds after the
// base time. Higher sequences are therefore also later.
inline UnifiedEvent event(qint64 sequence, UnifiedEventType type, EventPayloadPtr payload, PlatformUser user,
                          EventPolicyDecision policy = {}, const QString &session = QStringLiteral("session-1"))
{
    // Read before the call below, because that call moves `user` and the order in which its
    // arguments are evaluated is not fixed.
    const StreamPlatform platform = user.platform();
    return UnifiedEvent(QStringLiteral("event-%1").arg(sequence), 1, type, platform, std::nullopt, std::nullopt, session,
                        UtcTime::fromMicros(1'700'000'000'000'000 + sequence * 1'000'000),
                        UtcTime::fromMicros(1'700'000'000'000'000 + sequence * 1'000'000), sequence, std::move(user),
                        std::move(payload), policy);
}

// The author repeats every seven messages: sequences 1 and 8 both come from "u1".
inline UnifiedEvent chat(qint64 sequence, const QString &text = QStringLiteral("hello chat"),
                         StreamPlatform platform = StreamPlatform::twitch, EventPolicyDecision policy = {},
                         const QString &session = QStringLiteral("session-1"))
{
    return event(sequence, UnifiedEventType::chatMessage, std::make_shared<ChatMessagePayload>(text),
                 viewer(platform, QStringLiteral("u%1").arg(sequence % 7), QStringLiteral("viewer%1").arg(sequence % 7)),
                 policy, session);
}

// Both ends are included, so chats(1, 3) gives three messages; with `from` above `to` the list is
// empty.
inline QList<UnifiedEvent> chats(qint64 from, qint64 to, const QString &session = QStringLiteral("session-1"))
{
    QList<UnifiedEvent> events;
    for (qint64 i = from; i <= to; ++i)
        events.append(chat(i, QStringLiteral("message number %1").arg(i), StreamPlatform::twitch, {}, session));
    return events;
}

} // namespace stream_events

// A shown window with a theme scope, the shared services and a fake
// controller, all on a virtual clock.
class StreamUiTest : public ::testing::Test {
protected:
    StreamUiTest()
        : scope(clock, texts, LumoraTheme::dark(QColor(0xA7, 0x8B, 0xFA))), images(clock), toasts(clock),
          context{facade, scope, texts, images, toasts, clock, dataDirectory.path(), {}, {}}
    {
        loadLumoraFonts();
        // settle() lets no time pass, so a test should not have to wait for an animation on the
        // virtual clock.
        scope.setAnimationsEnabled(false);
        // The id equals the default session of the event builders, and the start equals their base
        // time, so event 1 falls one second into the session.
        facade.session = LumoraSession(QStringLiteral("session-1"), UtcTime::fromMicros(1'700'000'000'000'000));
        window.resize(900, 700);
        window.show();
    }

    // The window becomes the widget's parent and deletes it in the end, unless the test does so
    // earlier.
    template <typename W>
    W *place(W *widget, QRect geometry = QRect(0, 0, 900, 700))
    {
        // Changing the parent hides a widget, so show() has to come after this.
        widget->setParent(&window);
        widget->setGeometry(geometry);
        widget->show();
        settle();
        return widget;
    }

    // Lets posted events, layouts and deferred deletions run (no time passes).
    static void settle()
    {
        // Handling one event can post another, hence several rounds. Deferred deletions are sent
        // by hand because processEvents() does not deliver them when no event loop is running.
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    static void hover(QWidget *widget, bool in = true) { sendWidgetHover(widget, in); }

    // A completed left click at the widget's centre.
    static void click(QWidget *widget)
    {
        const QPointF centre(widget->width() / 2.0, widget->height() / 2.0);
        // For a press, the state of the buttons includes the one going down; for the release below
        // it is already empty.
        QMouseEvent press(QEvent::MouseButtonPress, centre, widget->mapToGlobal(centre), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        // sendEvent() delivers directly and returns when the widget is done, so the event can live
        // on the stack and no hit testing takes place.
        QCoreApplication::sendEvent(widget, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, centre, widget->mapToGlobal(centre), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &release);
        settle();
    }

    // The expected text for a key, with the marker included if one is set.
    QString tr(const QString &key) const { return texts.text(key); }

    QTemporaryDir dataDirectory;
    VirtualClock clock;
    LumoraThemeScope scope;
    StreamEnglishTexts texts;
    LumoraImageLoader images;
    LumoraToastController toasts;
    FakeStreamWorkspaceFacade facade;
    // Declared after the members it is built from, since members are initialised in the order of
    // declaration.
    StreamViewContext context;
    // Declared last and so destroyed first: the placed widgets go while the services they use are
    // still alive.
    QWidget window;
};
