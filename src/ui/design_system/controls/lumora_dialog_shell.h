#pragma once

#include "ui/design_system/controls/lumora_dialog_surface.h"
#include "ui/design_system/controls/lumora_overlay.h"

class LumoraThemeScope;

// A dialog opened over its window: a LumoraDialogSurface centred on a dimmed
// barrier, with the theme's dialog inset kept free around it. A click on the
// barrier (unless the opener says otherwise) and Escape dismiss it with no
// result; the dialog's own buttons close it with theirs.
class LumoraDialogRoute final : public LumoraOverlay {
    Q_OBJECT
public:
    LumoraDialogRoute(QWidget *context, LumoraThemeScope &theme, LumoraDialogSurface *surface,
                      bool barrierDismissible);

    LumoraDialogSurface *surface() const { return _surface; }
    // The route a widget inside a dialog belongs to, if any.
    static LumoraDialogRoute *of(QWidget *widget);

    // A dialog named by its title.
    LumoraAccessibleFacts accessibleFacts() const override;

protected:
    void placeContent(const QRect &area) override;
    bool event(QEvent *event) override;

private:
    LumoraThemeScope &_theme;
    LumoraDialogSurface *_surface;
};

// Opens dialogs: builds the surface from the options and puts it into a route.
class LumoraDialogShell {
public:
    static LumoraDialogRoute *show(QWidget *context, LumoraThemeScope &theme, LumoraDialogOptions options,
                                   bool barrierDismissible = true);
};
