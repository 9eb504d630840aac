// The disk under one folder as the encrypted stores see it, which fills up
// and is given room again: while it is full, a write of a file in that folder
// takes nothing (files elsewhere, the working copies in the temporary folder
// among them, are written as usual). Installed for its lifetime.
#pragma once

#include "framework/storedisk.h"

#include <QDir>
#include <QFileDevice>
#include <QFileInfo>
#include <QString>

#include <atomic>

namespace testsupport
{

class FillingDisk : public StoreDisk
{
public:
    explicit FillingDisk(const QString &folder) : m_folder(QDir(folder).absolutePath() + QLatin1Char('/'))
    {
        StoreDisk::setInstance(this);
    }
    ~FillingDisk() override { StoreDisk::setInstance(nullptr); }
    FillingDisk(const FillingDisk &) = delete;
    FillingDisk &operator=(const FillingDisk &) = delete;

    void fill() { m_full = true; }
    void giveRoom() { m_full = false; }

    bool write(QFileDevice &file, const QByteArray &data) const override
    {
        if (m_full && QFileInfo(file.fileName()).absoluteFilePath().startsWith(m_folder))
            return false;
        return StoreDisk::write(file, data);
    }

private:
    const QString m_folder;
    std::atomic<bool> m_full{false};
};

} // namespace testsupport
