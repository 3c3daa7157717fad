#pragma once

#include "core/platform/domain/stream_platform.h"

#include <QList>
#include <QWidget>

#include <QCoroTask>

#include <functional>

class LumoraWorkspaceActionButton;
class PlatformStatusChip;
class WorkspaceHeaderResponsiveLayout;
struct StreamWorkspaceContext;

// The workspace's top bar: a status chip per platform (YouTube, Twitch,
// TikTok, Kick) on the left, the session actions (new session, clear,
// connect all) on the right, on one line when they fit.
class WorkspaceHeader final : public QWidget {
    Q_OBJECT
public:
    WorkspaceHeader(const StreamWorkspaceContext &context, std::function<void()> openConnections,
                    QWidget *parent = nullptr);

    // Reads the facade again.
    void refresh();

    const QList<PlatformStatusChip *> &chips() const { return _chips; }
    PlatformStatusChip *chip(StreamPlatform platform) const;
    // Present only while they apply (none otherwise).
    LumoraWorkspaceActionButton *newSessionButton() const { return _newSession; }
    LumoraWorkspaceActionButton *clearButton() const { return _clear; }
    LumoraWorkspaceActionButton *connectAllButton() const { return _connectAll; }
    bool isSingleLine() const;

    // The New session action: confirm, then start a new session unless the
    // session changed meanwhile.
    QCoro::Task<void> startNewSession();

private:
    void pressPlatform(StreamPlatform platform);

    const StreamWorkspaceContext &_context;
    std::function<void()> _openConnections;
    QList<PlatformStatusChip *> _chips;
    WorkspaceHeaderResponsiveLayout *_layout = nullptr;
    LumoraWorkspaceActionButton *_newSession = nullptr;
    LumoraWorkspaceActionButton *_clear = nullptr;
    LumoraWorkspaceActionButton *_connectAll = nullptr;
    QString _actionsSignature;
};
