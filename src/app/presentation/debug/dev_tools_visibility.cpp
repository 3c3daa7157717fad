/*
 * Holds the switch's value and announces it only when it changes.
 */
#include "app/presentation/debug/dev_tools_visibility.h"

void DevToolsVisibility::setEnabled(bool enabled)
{
    if (_enabled == enabled)
        return;
    _enabled = enabled;
    emit changed(enabled);
}

#include "moc_dev_tools_visibility.cpp"
