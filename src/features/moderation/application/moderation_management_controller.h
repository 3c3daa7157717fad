#pragma once

#include <QObject>

#include <memory>

class ModerationManagementApi;

// The observable state of the streamer's moderator management, over its
// client, which it owns and closes when disposed.
class ModerationManagementController final : public QObject {
    Q_OBJECT

public:
    explicit ModerationManagementController(std::unique_ptr<ModerationManagementApi> api, QObject *parent = nullptr);
    ~ModerationManagementController() override;

    // Closes the client; nothing is announced afterwards.
    void dispose();
    bool isDisposed() const { return _disposed; }

Q_SIGNALS:
    void changed();

private:
    std::unique_ptr<ModerationManagementApi> _api;
    bool _disposed = false;
};
