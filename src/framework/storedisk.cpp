/*
 * Routes every store write through one disk shared by the process: the installed one when set,
 * otherwise a static real disk that requires every byte to be written.
 */
#include "storedisk.h"

#include <QFileDevice>

#include <atomic>

namespace
{
const StoreDisk realDisk;
std::atomic<const StoreDisk *> installed{nullptr};
} // namespace

bool StoreDisk::write(QFileDevice &file, const QByteArray &data) const
{
    return file.write(data) == data.size();
}

const StoreDisk &StoreDisk::instance()
{
    const StoreDisk *disk = installed.load();
    return disk ? *disk : realDisk;
}

void StoreDisk::setInstance(const StoreDisk *disk)
{
    installed.store(disk);
}
