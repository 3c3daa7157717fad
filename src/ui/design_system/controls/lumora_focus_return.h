#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

// Tab and Backtab within a layer (a dialog, a modal layer, an open panel):
// moves the focus to the next or previous Tab stop inside `scope` (a shown,
// enabled widget that takes the focus by Tab), going round. With no stop
// the focus stays where it is, so the keys stay with the layer. Always
// handled: the window's own order beyond the layer is never taken.
bool lumoraFocusNextWithin(QWidget *scope, bool next);

// Keeps the keyboard focus through a rebuild that moves the widget holding
// it (Qt takes the focus from a widget given another parent, and a page
// that rebuilds while a change runs moves its field into the new rows):
// made before the rebuild, it gives the focus back to that widget when it
// goes, unless the focus went to another widget meanwhile or the rebuild
// hid the widget (a new row is shown by its layout on the next turn; the
// keys typed meanwhile already land in the field).
class LumoraFocusKeeper final {
public:
    explicit LumoraFocusKeeper(QWidget *within);
    ~LumoraFocusKeeper();
    LumoraFocusKeeper(const LumoraFocusKeeper &) = delete;
    LumoraFocusKeeper &operator=(const LumoraFocusKeeper &) = delete;

private:
    QPointer<QWidget> _focused;
};

// Gives the keyboard focus back to a control that lost it by being disabled
// (a field turned off while the change it asked for runs): Qt takes the focus
// from a disabled widget and gives it to no one, so the next typed key would
// be lost. Once the control is enabled again it takes the focus back, unless
// the focus went to another control meanwhile.
class LumoraFocusReturn final : public QObject {
    Q_OBJECT
public:
    // Watches the controls inside `scope` (and the scope itself). The focus
    // counts as gone to no other control while it is on no widget, on the
    // scope's window or on `holder` (the modal layer that keeps it meanwhile).
    explicit LumoraFocusReturn(QWidget *scope, QWidget *holder = nullptr);

    // The control waiting for the focus, if any.
    QWidget *waiting() const { return _waiting; }
    // No more returns: the scope is going.
    void stop();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void focusChanged(QWidget *old, QWidget *now);
    bool goneNowhere(const QWidget *focus) const;
    void forget();

    QPointer<QWidget> _scope;
    QPointer<QWidget> _holder;
    QPointer<QWidget> _waiting;
};
