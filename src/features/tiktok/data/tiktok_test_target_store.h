#pragma once

#include <QString>

#include <QCoroTask>

#include <optional>

class Clock;
class LumoraDatabase;

// The optional TikTok test target (a public username whose LIVE is connected
// instead of the linked account's), kept in `connector_preferences` under
// platform "tiktok" and key "test_target_username".
class TikTokTestTargetStore {
public:
    TikTokTestTargetStore(LumoraDatabase &database, Clock &clock);
    virtual ~TikTokTestTargetStore() = default;

    // The stored username, normalized; absent when none or empty.
    virtual QCoro::Task<std::optional<QString>> read();
    // Stores the normalized username, or deletes the row when it is empty.
    virtual QCoro::Task<void> write(QString username);
    virtual QCoro::Task<void> clear();

private:
    LumoraDatabase &_database;
    Clock &_clock;
};
