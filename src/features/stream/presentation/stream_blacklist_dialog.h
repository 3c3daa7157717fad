#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>

class LumoraButton;
class LumoraDialogRoute;
class LumoraInput;
class LumoraText;
class QVBoxLayout;
struct StreamViewContext;

// The streamer's blacklist: every rule with edit and delete, and a field to
// add one. The controller normalises and checks each word; its refusals
// show in the dialog's error line. One change runs at a time (busy): the
// controls and closing are disabled meanwhile.
class StreamBlacklistDialog final : public QWidget {
    Q_OBJECT

public:
    static QCoro::Task<void> show(QWidget *anchor, const StreamViewContext &context);
    // Opens the dialog and returns its route: the dialog's views hold
    // `context` until the route is destroyed.
    static LumoraDialogRoute *open(QWidget *anchor, const StreamViewContext &context);

    StreamBlacklistDialog(const StreamViewContext &context, QWidget *parent = nullptr);

    void setRoute(LumoraDialogRoute *route, LumoraButton *closeButton);
    LumoraInput *input() const { return _input; }
    bool isBusy() const { return _busy; }
    const QString &errorText() const { return _error; }
    // The rules shown, in order.
    QStringList shownRules() const { return _shownRules; }

    QCoro::Task<void> add();
    QCoro::Task<void> edit(const QString &rule, const QString &result);
    QCoro::Task<void> remove(const QString &rule);
    // Opens the edit dialog for a rule and saves its result.
    QCoro::Task<void> editWithDialog(QString rule);

private:
    QCoro::Task<bool> run(const std::function<QCoro::Task<void>()> &operation);
    void refresh();
    void setBusy(bool busy);

    const StreamViewContext &_context;
    LumoraInput *_input = nullptr;
    LumoraButton *_addButton = nullptr;
    LumoraText *_errorLabel = nullptr;
    QWidget *_rules = nullptr;
    QVBoxLayout *_rulesLayout = nullptr;
    QStringList _shownRules;
    QPointer<LumoraDialogRoute> _route;
    QPointer<LumoraButton> _closeButton;
    bool _busy = false;
    QString _error;
};
