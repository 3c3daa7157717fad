#pragma once

// The superuser passes every permission check on files and folders
// (CAP_DAC_OVERRIDE), so a test of what a refused permission does proves
// nothing when run as it, which is how CI runs. Such a test starts with
//     if (overridesFilePermissions())
//         return expectThisTestPassesWithoutPermissionOverride();
// and runs again, alone, in a child process of the same user without the
// capabilities that override permissions (setpriv drops them from its
// bounding set), where its folder's mode bits hold again
// (support/child_test_run.h).

// True when this process passes permission checks whatever the mode bits.
bool overridesFilePermissions();
// Runs the running test alone in a child without those capabilities and
// fails the test unless it ran there and passed (a skip does not pass).
void expectThisTestPassesWithoutPermissionOverride();
