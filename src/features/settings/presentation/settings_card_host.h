#pragma once

#include <QPointer>
#include <QWidget>

// Base of the settings cards: a card keeps no setting of its own and builds
// its whole content from its controller's current state, again on every
// notification it follows. The old content goes with deleteLater, since the
// click that changed the state may be inside it.
class SettingsCardHost : public QWidget {
    Q_OBJECT

public:
    explicit SettingsCardHost(QWidget *parent = nullptr);

    // The content shown now.
    QWidget *content() const { return _content; }
    int buildCount() const { return _builds; }

public Q_SLOTS:
    void rebuild();

protected:
    // Builds the content from the current state.
    virtual QWidget *build() = 0;

private:
    QPointer<QWidget> _content;
    int _builds = 0;
};
