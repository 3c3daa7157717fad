#pragma once

#include "app/presentation/connections/connection_panel.h"

#include <QWidget>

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

    const ShellContext &_context;
    PlatformScreenFacade &_facade;

private:
    ConnectionPanel *_panel;
};
