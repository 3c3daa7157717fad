#include "ui/assets/shell_assets.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static void initShellAssets() { Q_INIT_RESOURCE(shell_assets); }

void registerShellAssets()
{
    static const bool registered = [] {
        initShellAssets();
        return true;
    }();
    (void)registered;
}
