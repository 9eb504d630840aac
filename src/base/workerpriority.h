// The program's background work runs below its window.
#pragma once

// How much lower the pool's threads run on Linux (a nice value, as `nice`
// gives by default).
constexpr int WorkerNiceness = 10;

// The window and the display server it talks to come first: the threads of
// Qt's global pool, where the phone books are built, call records named and
// the PBX's data decoded, run at a lower priority (WorkerNiceness on Linux,
// Qt's low priority elsewhere). On an idle machine nothing changes; on a busy
// one the window keeps answering while a large delivery is made ready, which
// may then take longer. The pool's threads are all started here and kept for
// the process's life: a thread the pool started later would run at the
// priority of the thread that asked for it. Call it once the environment is
// settled (a starting thread reads it) and any fork is made, before anything
// else uses the pool.
void runWorkersBelowTheWindow();
