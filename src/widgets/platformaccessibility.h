// The window system's accessibility bridge, made before the program's own
// worker threads run.
//
// On X11 Qt makes the bridge on the first change a widget reports to it (the
// first text put into a line edit), and the bridge connects to the session
// bus at once, waiting for the answer. Where no session bus is known, the bus
// library looks for one by starting a helper program: it forks the process
// and, in the child, allocates memory before it runs the helper. A child
// forked while another thread of the program is inside the memory allocator
// can find the allocator's lock taken for ever (the sanitizers' allocator,
// unlike the C library's, is not made safe across a fork): the child never
// runs the helper, the bus connection waits for it, and the window with it.
//
// Made here, while the program runs no thread of its own that allocates, the
// bridge's fork finds every such lock free.
#pragma once

namespace PlatformAccessibility
{

// Makes the bridge (and its session-bus connection) now, once per process;
// later calls do nothing. Needs the application object. Where the platform
// has no bridge (the offscreen one) nothing happens.
void bringUp();

} // namespace PlatformAccessibility
