#pragma once

#include "core/platform/domain/stream_platform.h"

#include <QList>
#include <QString>

#include <optional>

// The workspace to bring back at the next start: the session to show again
// and the platforms to reconnect. `resumeOnReconnect` says whether it was
// taken from a live session (or a history session being resumed) rather
// than from a workspace that only showed a session.
class WorkspaceRecoverySnapshot {
public:
    // The platforms are a set: duplicates go, the order becomes youtube,
    // twitch, tiktok, kick. An empty session id counts as none.
    WorkspaceRecoverySnapshot(std::optional<QString> sessionId, const QList<StreamPlatform> &platforms,
                              bool resumeOnReconnect);

    const std::optional<QString> &sessionId() const { return _sessionId; }
    const QList<StreamPlatform> &platforms() const { return _platforms; }
    bool resumeOnReconnect() const { return _resumeOnReconnect; }

    // The platform names in ascending text order, e.g. "twitch", "youtube".
    QStringList sortedPlatformNames() const;
    // The stored "platforms_json": a compact JSON array of sortedPlatformNames(),
    // e.g. ["twitch","youtube"].
    QString platformsJson() const;

    // The snapshot a stored row describes, or none: the session id is
    // trimmed; a missing, empty or non-array platform list gives none;
    // array elements that are not platform names are ignored; the flag is
    // true exactly for 1; a resumable snapshot without a session, or one
    // with neither session nor platform, is none. Text that is not JSON
    // throws FormatException.
    static std::optional<WorkspaceRecoverySnapshot> fromStored(const std::optional<QString> &sessionId,
                                                               const std::optional<QString> &platformsJson,
                                                               qint64 resumeOnReconnect);

private:
    std::optional<QString> _sessionId;
    QList<StreamPlatform> _platforms;
    bool _resumeOnReconnect = false;
};

// What tells two snapshots apart when deciding whether to write: "<clear>"
// for none, else "<session id or <none>>|<true|false>|<sorted names joined by ','>".
QString workspaceRecoverySignature(const std::optional<WorkspaceRecoverySnapshot> &snapshot);
