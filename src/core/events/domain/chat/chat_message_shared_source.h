#pragma once

#include <QString>

#include <optional>

// The channel a message of a shared chat came from.
class ChatMessageSharedSource {
public:
    explicit ChatMessageSharedSource(QString channelId, std::optional<QString> channelLogin = std::nullopt,
                                     std::optional<QString> channelName = std::nullopt,
                                     std::optional<QString> messageId = std::nullopt);

    const QString &channelId() const { return _channelId; }
    const std::optional<QString> &channelLogin() const { return _channelLogin; }
    const std::optional<QString> &channelName() const { return _channelName; }
    const std::optional<QString> &messageId() const { return _messageId; }

    // The trimmed channel name, else the trimmed login, else the channel id.
    QString displayName() const;

private:
    QString _channelId;
    std::optional<QString> _channelLogin;
    std::optional<QString> _channelName;
    std::optional<QString> _messageId;
};
