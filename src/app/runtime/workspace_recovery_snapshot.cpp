/*
 * Turns a workspace description into its stored text and back, and into the signature text that
 * tells two descriptions apart. The constructor puts its input into one normal form, and
 * fromStored passes through it after checking the raw columns. A snapshot built from live state
 * and one read back from its own row therefore give the same signature.
 */
#include "app/runtime/workspace_recovery_snapshot.h"

#include "core/common/json.h"

WorkspaceRecoverySnapshot::WorkspaceRecoverySnapshot(std::optional<QString> sessionId,
                                                     const QList<StreamPlatform> &platforms, bool resumeOnReconnect)
    : _sessionId(std::move(sessionId)), _resumeOnReconnect(resumeOnReconnect)
{
    if (_sessionId && _sessionId->isEmpty())
        _sessionId.reset();
    // Walking the enum instead of the argument drops duplicates and fixes the order: kick, twitch,
    // kick becomes twitch, kick.
    for (const StreamPlatform platform : enumValues<StreamPlatform>()) {
        if (platforms.contains(platform))
            _platforms.append(platform);
    }
}

QStringList WorkspaceRecoverySnapshot::sortedPlatformNames() const
{
    QStringList names;
    for (const StreamPlatform platform : _platforms)
        names.append(toName(platform));
    names.sort(Qt::CaseSensitive);
    return names;
}

QString WorkspaceRecoverySnapshot::platformsJson() const
{
    Json names = Json::array();
    for (const QString &name : sortedPlatformNames())
        names.push_back(name);
    return dumpJsonText(names);
}

std::optional<WorkspaceRecoverySnapshot> WorkspaceRecoverySnapshot::fromStored(const std::optional<QString> &sessionId,
                                                                               const std::optional<QString> &platformsJson,
                                                                               qint64 resumeOnReconnect)
{
    std::optional<QString> session;
    if (sessionId && !sessionId->trimmed().isEmpty())
        session = sessionId->trimmed();
    // A session alone does not make up for missing platform text, while the text "[]" with a
    // session gives a snapshot without platforms.
    if (!platformsJson || platformsJson->isEmpty())
        return std::nullopt;
    const Json names = parseJson(*platformsJson);
    if (!names.is_array())
        return std::nullopt;
    QList<StreamPlatform> platforms;
    for (const Json &name : names) {
        if (!name.is_string())
            continue;
        if (const std::optional<StreamPlatform> platform = fromName<StreamPlatform>(jsonStringValue(name)))
            platforms.append(*platform);
    }
    const bool resume = resumeOnReconnect == 1;
    // Platforms without a session survive only with the flag off: twitch with flag 0 is kept,
    // twitch with flag 1 is none.
    if ((resume && !session) || (!session && platforms.isEmpty()))
        return std::nullopt;
    return WorkspaceRecoverySnapshot(std::move(session), platforms, resume);
}

QString workspaceRecoverySignature(const std::optional<WorkspaceRecoverySnapshot> &snapshot)
{
    if (!snapshot)
        return QStringLiteral("<clear>");
    // Session "s1" with the flag set and youtube and twitch gives "s1|true|twitch,youtube". The
    // names are sorted, so the order of connecting does not matter.
    return snapshot->sessionId().value_or(QStringLiteral("<none>")) + u'|'
        + (snapshot->resumeOnReconnect() ? QStringLiteral("true") : QStringLiteral("false")) + u'|'
        + snapshot->sortedPlatformNames().join(u',');
}
