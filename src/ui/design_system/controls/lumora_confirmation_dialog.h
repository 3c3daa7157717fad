#pragma once

#include "ui/design_system/controls/lumora_button.h"

#include <QCoroTask>

#include <optional>

class LumoraDialogRoute;
class LumoraThemeScope;

// The yes/no question screens ask before destructive or far-reaching steps.
class LumoraConfirmationDialog {
public:
    struct Options {
        bool barrierDismissible = true;
        std::optional<QString> cancelLabel; // default: the kit's cancel text
        LumoraButtonVariant confirmVariant = LumoraButtonVariant::primary;
    };

    // Opens the dialog over the window of `context`; true when the confirm
    // button was pressed, false on cancel or any dismissal.
    static QCoro::Task<bool> show(QWidget *context, LumoraThemeScope &theme, QString confirmLabel, QString icon,
                                  QString message, QString title, Options options);
    static QCoro::Task<bool> show(QWidget *context, LumoraThemeScope &theme, QString confirmLabel, QString icon,
                                  QString message, QString title)
    {
        return show(context, theme, std::move(confirmLabel), std::move(icon), std::move(message), std::move(title),
                    Options());
    }

    // Builds and opens the dialog without waiting; its result is true or
    // none. For callers that are not coroutines and for tests.
    static LumoraDialogRoute *open(QWidget *context, LumoraThemeScope &theme, const QString &confirmLabel,
                                   const QString &icon, const QString &message, const QString &title,
                                   const Options &options);
};
