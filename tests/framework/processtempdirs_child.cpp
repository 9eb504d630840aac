// The start-up clean-up of the program's temporary folders, run once as a
// later start runs it, for tst_processtempdirs (which starts it in a PID
// namespace of its own). Usage: processtempdirs_child ROOT PROGRAM
// Prints "REMOVED <path>" for each folder it removed, then "DONE".
#include "framework/processtempdirs.h"

#include <QCoreApplication>

#include <cstdio>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc < 3)
        return 2;
    QCoreApplication app(argc, argv);
    const QStringList removed =
        ProcessTempDirs::removeLeftovers(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]), ::getuid());
    for (const QString &path : removed)
        std::printf("REMOVED %s\n", qPrintable(path));
    std::printf("DONE\n");
    return 0;
}
