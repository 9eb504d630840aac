// The disk under the files the encrypted stores save (the chat history in the
// settings folder). A disk may take less than it is given: full, over a
// quota, failing. The program writes to the disk itself; a test installs a
// disk of its own before it builds the stores (one that fills up and is given
// room again). Writes run on the stores' worker threads too: a disk answers
// from any thread.
#pragma once

#include <QByteArray>

class QFileDevice;

class StoreDisk
{
public:
    virtual ~StoreDisk() = default;
    // Writes all of `data` into `file`, which is open for writing; false when
    // the disk took less.
    virtual bool write(QFileDevice &file, const QByteArray &data) const;

    // The disk in use; the real one when none was installed.
    static const StoreDisk &instance();
    // Installs `disk` (not owned); null restores the real one.
    static void setInstance(const StoreDisk *disk);
};
