#pragma once

#include "app/presentation/connections/connection_panel.h"
#include "core/platform/domain/platform_connection.h"

#include <QWidget>

#include <functional>
#include <optional>

class PlatformScreenFacade;
struct ShellContext;

// The frame of the four platform cards: a ConnectionPanel that redraws from
// the facade on each of its change notifications. A card keeps no state of
// its own (the YouTube card's chooser offer aside); it only computes what
// the panel shows.
class ConnectionCard : public QWidget {
    Q_OBJECT

public:
    ConnectionPanel *panel() const { return _panel; }
    // Redraws now (also done on every change notification).
    void rebuild();

protected:
    ConnectionCard(const ShellContext &context, PlatformScreenFacade &facade, QWidget *parent);
    // Call once the subclass is built: draws and starts observing.
    void start();

    virtual ConnectionPanelContent describe() = 0;
    // Runs after each redraw.
    virtual void afterRebuild() {}

    QString text(const char *key) const;
    QString text(const char *key, const QHash<QString, QString> &arguments) const;

    // --- Pieces the cards share ----------------------------------------
    // The "N viewers" pill, when the connection reports a viewer count.
    void addViewerCountPill(ConnectionPanelContent &content,
                            const std::optional<PlatformConnection> &connection) const;
    // The connection's last failure as a warning notice, when it has one; a
    // service's bare refusal ("Not found") is said with what to do about it.
    void addLastErrorNotice(ConnectionPanelContent &content, const std::optional<PlatformConnection> &connection) const;
    // The main button while the browser sign-in runs: it cancels the sign-in.
    ConnectionMainAction cancelAuthorizationAction(std::function<void()> cancel) const;
    // The main button of an unlinked card: it links ("Opening…" while busy).
    ConnectionMainAction linkAction(bool busy, QString label, QString busyLabel, std::function<void()> link) const;
    // The main button of a transport: retry after a failure, stop while it
    // runs, else start; while busy each shows its running text, disabled.
    struct TransportSteps {
        QString retryLabel;
        QString stopLabel;
        QString startLabel;
        std::function<void()> retry;
        std::function<void()> stop;
        std::function<void()> start;
    };
    ConnectionMainAction transportAction(PlatformConnectionStatus status, bool busy, TransportSteps steps) const;
    // A menu entry's handler: none (the entry greyed out) while busy.
    static std::function<void()> unlessBusy(bool busy, std::function<void()> handler);

    const ShellContext &_context;
    PlatformScreenFacade &_facade;

private:
    ConnectionPanel *_panel;
};
