#pragma once

#include "ui/design_system/accessibility/lumora_accessible.h"

#include "features/moderation/domain/moderator_scope.h"
#include "features/moderation/domain/moderator_user.h"
#include "features/moderation/presentation/moderation_view_context.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class LumoraButton;
class LumoraCheckbox;
class LumoraDialogRoute;
class LumoraInput;
class LumoraSwitch;
class LumoraText;
class QVBoxLayout;

// What the editor returns: the name trimmed and never empty, the scopes
// normalised in the order they were ticked.
struct ModeratorEditorResult {
    bool enabled = true;
    QString name;
    ModeratorScopeSet scopes;
};

// One scope's row: a checkbox, the label, the "needs chat access" tag of a
// message scope and the description. A tap anywhere on the row toggles it.
// Assistive technology reads the row as one check box named by its label.
class ModeratorPermissionRow final : public QWidget, public LumoraAccessibleSubject {
    Q_OBJECT
public:
    ModeratorPermissionRow(const ModerationViewContext &context, ModeratorScope scope, QWidget *parent = nullptr);
    ModeratorScope scope() const { return _scope; }
    LumoraCheckbox *checkbox() const { return _checkbox; }
    void setTicked(bool ticked);

    LumoraAccessibleFacts accessibleFacts() const override;
    void accessiblePress(int item) override;

Q_SIGNALS:
    void toggleRequested(ModeratorScope scope, bool ticked);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    ModeratorScope _scope;
    LumoraCheckbox *_checkbox;
    QString _label;
};

// The dialog in which the streamer adds a moderator or changes one: the
// name, whether the moderator is enabled (when editing) and the scopes, with
// a view-only and a full-access preset. It only collects the choice.
class ModeratorEditorDialog final : public QWidget {
    Q_OBJECT
public:
    // Opens the dialog over the window of `anchor`; the result, or none when
    // the dialog is cancelled or dismissed. No moderator: adding one.
    static QCoro::Task<std::optional<ModeratorEditorResult>> ask(QWidget *anchor, const ModerationViewContext &context,
                                                                 std::optional<ModeratorUser> moderator);

    ModeratorEditorDialog(const ModerationViewContext &context, const std::optional<ModeratorUser> &moderator,
                          QWidget *parent = nullptr);

    // Ticking a message scope also ticks viewMessages; unticking
    // viewMessages unticks every message scope.
    void setScope(ModeratorScope scope, bool selected);
    void applyPreset(const ModeratorScopeSet &scopes);
    // Validates the name, then closes the dialog with the result.
    void submit();

    const ModeratorScopeSet &selectedScopes() const { return _selectedScopes; }
    bool isEnabledSelected() const { return _enabled; }
    const std::optional<QString> &nameError() const { return _nameError; }
    const std::optional<ModeratorEditorResult> &result() const { return _result; }
    LumoraInput *nameInput() const { return _nameInput; }
    LumoraSwitch *enabledSwitch() const { return _enabledSwitch; }
    LumoraButton *viewOnlyButton() const { return _viewOnly; }
    LumoraButton *fullAccessButton() const { return _fullAccess; }
    const QList<ModeratorPermissionRow *> &permissionRows() const { return _rows; }
    ModeratorPermissionRow *rowFor(ModeratorScope scope) const;
    void setRoute(LumoraDialogRoute *route);

Q_SIGNALS:
    void submitted();

private:
    void redraw();
    void setNameError(const std::optional<QString> &error);

    ModerationViewContext _context;
    ModeratorScopeSet _selectedScopes;
    bool _enabled = true;
    std::optional<QString> _nameError;
    std::optional<ModeratorEditorResult> _result;
    LumoraInput *_nameInput = nullptr;
    LumoraText *_nameErrorText = nullptr;
    LumoraSwitch *_enabledSwitch = nullptr;
    LumoraText *_enabledHint = nullptr;
    LumoraButton *_viewOnly = nullptr;
    LumoraButton *_fullAccess = nullptr;
    QList<ModeratorPermissionRow *> _rows;
    QPointer<LumoraDialogRoute> _route;
};
