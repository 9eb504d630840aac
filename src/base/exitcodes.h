// The program's exit codes. Start-up ends the program with them, and the main
// window ends the event loop with RestartExitCode to be made again.
#pragma once

namespace DesklineStartup
{

constexpr int RestartExitCode = -123456789;
constexpr int BadCommandLineExitCode = 100;
constexpr int SingleInstanceExitCode = 1;

} // namespace DesklineStartup
