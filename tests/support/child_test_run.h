#pragma once

#include <QStringList>

// A test whose condition holds only in a fresh process (something started
// once per process, which an earlier case of the binary already started)
// or only for an ordinary user runs again, alone, in a child process when
// the running process cannot show it:
//     if (WebviewEnvironmentBootstrap::profile())
//         return expectThisTestPassesInAChild();
// `wrapper` goes before the test binary on the child's command line (a
// program that changes how the child runs, e.g. setpriv). The running test
// fails unless the child ran it and it passed there (a skip does not pass).
// The child is marked, so a child that meets the same condition fails
// instead of starting a child of its own.
void expectThisTestPassesInAChild(const QStringList &wrapper = {});

// True in the child that expectThisTestPassesInAChild() started for the
// running test (for a test that runs only in a fresh process).
bool runsAsThisTestsChild();
