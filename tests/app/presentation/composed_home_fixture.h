#pragma once

#include "app/presentation/home/home_screen.h"
#include "app/presentation/root_gate.h"
#include "core/events/domain/payloads/chat_message_payload.h"
#include "shell_fixture.h"
#include "support/fake_desktop_core.h"

#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>

// The root gate's core factory: a fake core that words its texts in the
// interface language it is started in, as the real core does, filled by
// `prepare` before the home screen first reads it.
inline DesktopCoreFactory fakeCoreInLanguage(const Translator &texts, std::function<void(FakeDesktopCore &)> prepare = {})
{
    return [&texts, prepare = std::move(prepare)](AuthController &,
                                                  QString languageCode) -> QCoro::Task<std::unique_ptr<DesktopCoreFacade>> {
        auto core = std::make_unique<FakeDesktopCore>();
        core->translator = &texts;
        core->applicationLanguage = languageCode;
        if (prepare)
            prepare(*core);
        co_return std::unique_ptr<DesktopCoreFacade>(std::move(core));
    };
}

// The signed-in program as it starts: the root gate over the account, its
// home screen over a fake core, shown at a window size, in the language
// `localization` holds. `prepare` fills the core before the home screen
// first reads it.
class ComposedHomeTest : public ShellTest {
protected:
    void composeHome(QSize size, std::function<void(FakeDesktopCore &)> prepare = {})
    {
        if (!updates)
            makeUpdates();
        if (auth.status() != AuthStatus::signedIn)
            restoreSignedIn();
        _prepare = std::move(prepare);
        gate = std::make_unique<RootGate>(
            context, auth, window, *updates,
            [this](AuthController &, QString) -> QCoro::Task<std::unique_ptr<DesktopCoreFacade>> {
                auto made = std::make_unique<FakeDesktopCore>();
                if (_prepare)
                    _prepare(*made);
                core = made.get();
                co_return std::unique_ptr<DesktopCoreFacade>(std::move(made));
            },
            [this] { return localization.languageCode(); });
        gate->resize(size);
        gate->show();
        settle();
    }
    // The home screen once its core is there.
    HomeScreen *awaitHome(int timeoutMs = hangLimitMs)
    {
        HomeScreen *home = gate ? gate->home() : nullptr;
        if (!home || !waitUntil([&] { return home->core() != nullptr; }, timeoutMs))
            return nullptr;
        settle();
        return home;
    }

    // A Twitch chat line of the live session "s-live".
    static UnifiedEvent chatMessage(const QString &id, qint64 sequence, const QString &viewer, const QString &text)
    {
        const UtcTime at = UtcTime::fromMicros(1'000'000 + sequence * 1000);
        return UnifiedEvent(id, sequence, UnifiedEventType::chatMessage, StreamPlatform::twitch, std::nullopt,
                            std::nullopt, QStringLiteral("s-live"), at, at, sequence,
                            PlatformUser(StreamPlatform::twitch, QStringLiteral("u-") + viewer, viewer),
                            std::make_shared<ChatMessagePayload>(text), EventPolicyDecision{});
    }

    // Ten messages a second through the core for `span` of virtual time,
    // each moving the summary's live state as the real core does.
    void flowChat(std::chrono::milliseconds span)
    {
        using namespace std::chrono_literals;
        for (auto passed = 0ms; passed < span; passed += 100ms) {
            ++_sequence;
            core->liveEvents.append(chatMessage(QStringLiteral("flow-%1").arg(_sequence), _sequence,
                                                QStringLiteral("Viewer%1").arg(_sequence % 7),
                                                QStringLiteral("message %1").arg(_sequence)));
            // The core keeps the recent minutes, as the real one does: a
            // dialog opened on a row still finds its message.
            if (core->liveEvents.size() > 400)
                core->liveEvents.removeAt(1);
            ++core->summaryCollected;
            core->notify();
            core->summaryRuntimeRevision().bump();
            clock.advance(100ms);
            settle();
        }
    }

    std::unique_ptr<RootGate> gate;
    QPointer<FakeDesktopCore> core;

private:
    std::function<void(FakeDesktopCore &)> _prepare;
    qint64 _sequence = 100;
};
