/*
 * Lets the studio drive a WidgetPreviewSession through WidgetPreviewSessionPort. Most calls go
 * straight to the owned session with no check or state added here, so whatever the session throws
 * reaches the caller. state(), fixtures() and sendAlertFixture() have bodies elsewhere because
 * they convert types or let go of the session's task.
 */
#pragma once

#include "features/widgets/application/widget_preview_session.h"
#include "features/widgets/application/widget_preview_session_port.h"

#include <memory>

// The studio's preview port over the engine's preview session: the session
// is owned here, its signals pass through and its states map one to one.
class WidgetPreviewSessionAdapter final : public WidgetPreviewSessionPort {
    Q_OBJECT

public:
    // Takes ownership. The session must not be null, since the overrides dereference it unchecked.
    explicit WidgetPreviewSessionAdapter(std::unique_ptr<WidgetPreviewSession> session, QObject *parent = nullptr);

    State state() const override;
    std::optional<QString> rendererPage() const override { return _session->rendererPage(); }
    int reloadGeneration() const override { return _session->reloadGeneration(); }
    QList<Fixture> fixtures() const override;
    bool testDataEnabled() const override { return _session->testDataEnabled(); }
    void setTestDataEnabled(bool enabled) override { _session->setTestDataEnabled(enabled); }
    void updateDraftSettings(const WidgetSettingsPtr &settings) override { _session->updateDraftSettings(settings); }
    void updateDraftTheme(const WidgetThemeConfig &theme) override { _session->updateDraftTheme(theme); }
    void rendererReady() override { _session->rendererReady(); }
    void rendererRecovering() override { _session->rendererRecovering(); }
    void rendererMessageFailed(const std::optional<QString> &message) override
    {
        _session->rendererMessageFailed(message);
    }
    void rendererCannotLoad(const QString &reason) override { _session->rendererCannotLoad(reason); }
    std::optional<QString> failureReason() const override { return _session->failureReason(); }
    void sendFixture(UnifiedEventType eventType) override { _session->sendFixture(eventType); }
    void sendAlertFixture(AlertEventKind kind) override;
    QCoro::Task<void> loadTestData() override { return _session->loadTestData(); }
    void useLiveData() override { _session->useLiveData(); }
    void reset() override { _session->reset(); }
    void reload() override { _session->reload(); }
    // Hands back the session's own task, so awaiting it waits for the session's closing.
    QCoro::Task<void> close() override { return _session->close(); }

    // Reaches what the port leaves out, such as instance() or effectiveSettings(). The reference
    // is valid only as long as the adapter.
    WidgetPreviewSession &session() const { return *_session; }

private:
    std::unique_ptr<WidgetPreviewSession> _session;
};
