/*
 * Test doubles for the links feature: a platform source whose links the test edits by hand, and a
 * draft store that can be held or made to fail around the real file work. Listeners of the first
 * run on its change signal; the second passes to the real store once its gate opens.
 */
#pragma once

#include "core/common/completion.h"
#include "core/common/lumora_exception.h"
#include "features/links/application/lumora_links_platform_source.h"
#include "features/links/data/lumora_links_draft_store.h"

#include <QHash>
#include <QObject>
#include <QStringList>

#include <optional>

// The account's platform links as the test sets them.
class ScriptedLinksPlatforms final : public QObject, public LumoraLinksPlatformSource {
    Q_OBJECT

public:
    QList<LumoraLinksPlatformLink> platformLinks() const override { return links.values(); }
    QMetaObject::Connection observeChanges(QObject *context, std::function<void()> listener) override
    {
        // The connection ends by itself when the context object is destroyed.
        return connect(this, &ScriptedLinksPlatforms::changed, context, std::move(listener));
    }
    void link(StreamPlatform platform, const QString &name)
    {
        // The map changes before the signal, so a listener that calls platformLinks sees the new
        // state.
        links.insert(platform, {platform, true, name});
        emit changed();
    }
    void unlink(StreamPlatform platform)
    {
        links.remove(platform);
        emit changed();
    }
    void notify() { emit changed(); }

    // Editing this directly tells no listener; call notify afterwards.
    QHash<StreamPlatform, LumoraLinksPlatformLink> links;

Q_SIGNALS:
    void changed();
};

// The real store on a temporary folder, whose reads and writes the test can
// hold (to act while one is in flight) or fail, and which counts writes.
class GatedLinksStore final : public LumoraLinksDraftStore {
public:
    using LumoraLinksDraftStore::LumoraLinksDraftStore;

    QCoro::Task<LumoraLinksDraft> read() override
    {
        if (readGate) {
            // A local copy stays valid if the test resets the gate during the wait.
            const Completion gate = *readGate;
            co_await gate.wait();
        }
        co_return co_await LumoraLinksDraftStore::read();
    }
    QCoro::Task<void> writeEncoded(QString text) override
    {
        ++writesStarted;
        if (writeGate) {
            const Completion gate = *writeGate;
            co_await gate.wait();
        }
        // Checked after the gate, so a test can decide on failure while the write is held. A
        // failed write counts in writesStarted but never reaches `written`.
        if (failWrites)
            throw StateError(QStringLiteral("disk full"));
        co_await LumoraLinksDraftStore::writeEncoded(text);
        written << text;
    }

    std::optional<Completion> readGate;
    std::optional<Completion> writeGate;
    bool failWrites = false;
    int writesStarted = 0;
    QStringList written;
};

