#pragma once

// How long a test waits for real work (a socket on 127.0.0.1, a child
// process, a database thread) before it calls the work hung. Generous on
// purpose: the limit only ends a hang, it never decides a result, so a busy
// machine must never reach it.
inline constexpr int hangLimitMs = 60'000;
