#pragma once

#include "core/auth/domain/access_token_provider.h"
#include "features/youtube/data/youtube_api.h"
#include "features/youtube/data/youtube_temporary_diagnostics.h"
#include "support/await_task.h"
#include "support/fake_youtube_api.h"
#include "support/virtual_clock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include "support/counting_token_provider.h"

// A YouTubeApi against the fake product API, with recording diagnostics in
// a temporary application support directory.
class YouTubeApiFixture : public ::testing::Test {
protected:
    YouTubeApiFixture()
    {
        diagnostics.initialize();
        diagnostics.setEnabled(true);
    }

    // The diagnostics lines written so far, as JSON objects.
    QList<Json> diagnosticLines() const
    {
        QList<Json> lines;
        for (const QString &line : diagnostics.exportText().split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            lines.append(parseJson(line));
        return lines;
    }
    // Exchanges still in flight end inside the test that started them: the
    // client is closed and its waiting callers resume (on a later turn of
    // the event loop) while everything they report into still lives.
    void TearDown() override
    {
        api.dispose();
        for (int turn = 0; turn < 3; ++turn) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    QStringList diagnosticEvents() const
    {
        QStringList events;
        for (const Json &line : diagnosticLines())
            events.append(jsonStringValue(line["event"]));
        return events;
    }

    QTemporaryDir support;
    VirtualClock clock;
    FakeYouTubeApi fake;
    CountingTokens tokens;
    YouTubeTemporaryDiagnostics diagnostics{support.path(), clock};
    YouTubeApi api{fake.baseUrl() + QStringLiteral("/"), tokens.provider(), nullptr, diagnostics, clock};
};
