#pragma once

#include <QPointer>
#include <QWidget>

// Base of the settings cards: a card keeps no setting of its own and builds
// its whole content from its controller's current state, again on every
// notification it follows. The old content goes with deleteLater, since the
// click that changed the state may be inside it. A widget that must outlive
// rebuilds (a text being typed, a slider being dragged) is kept by the card
// and added again to each new content (to a layout that already has its
// widget), keeping the keyboard focus it had.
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
