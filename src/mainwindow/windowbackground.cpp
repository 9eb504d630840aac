#include "windowbackground.h"

#include "widgets/mpguiassets.h"

#include <QDebug>
#include <QImageReader>

QString WindowBackground::currentPath()
{
    // A rebranding pack's picture keeps its name, whatever its format; the
    // built-in one is a PNG, which Qt decodes without a plug-in or a library
    // of its own.
    return MPGUI::rebrandedFilePath(QStringLiteral("background.jpg"), QStringLiteral(":/images/background.png"));
}

WindowBackground::Read WindowBackground::read(const QString &path)
{
    Read result;
    result.image = MPGUI::readPicture(path);
    result.size = result.image.size();
    if (MPGUI::rowsOfOneColour(result.image)) {
        result.image = result.image.copy(0, 0, 1, result.size.height());
        result.column = true;
    }
    return result;
}

void WindowBackground::startLoading()
{
    loadingPath = currentPath();
    loading = std::async(std::launch::async, [path = loadingPath] {
        // The pictures of the forms' style sheets are read by Qt's style with
        // the reader's defaults, and the first of them loads every
        // image-format plug-in (Qt asks each whether it reads PNG): done
        // here, first, it stays off the forms being built meanwhile.
        QImageReader(QStringLiteral(":/images/veloraCTI.png")).canRead();
        return read(path);
    });
}

void WindowBackground::reload(const QSize &desktopSize)
{
    desktop = desktopSize;
    // The picture read beside the construction serves the first load.
    path = currentPath();
    Read found;
    if (loading.valid()) {
        found = loading.get();
        if (path != loadingPath)
            found = read(path);
    } else {
        found = read(path);
    }
    lastCover = QPixmap();
    lastTarget = QSize();
    column = QImage();
    picture = QImage();
    size = found.size;
    const bool larger = desktop.isValid() && size.width() > desktop.width() && size.height() > desktop.height();
    if (!size.isEmpty() && desktop.isValid()) {
        qDebug() << "background pixmap size:" << size;
        qDebug() << "desktop size:" << desktop;
    }
    if (found.column && !larger) {
        column = std::move(found.image);
        return;
    }
    // A picture larger than the desktop both ways is scaled down whole (one
    // kept as its column is read again for it).
    QImage image = found.column ? MPGUI::readPicture(path) : std::move(found.image);
    if (!image.isNull() && larger) {
        qDebug() << "rescaling background pixmap to desktop size!";
        image = image.scaled(desktop, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        size = image.size();
        qDebug() << "new background pixmap size:" << size;
    }
    picture = std::move(image);
}

QPixmap WindowBackground::cover(const QSize &wanted)
{
    // A window wider than the screen (whatever made it so) never makes the
    // picture grow with it.
    const QSize target = desktop.isValid() && !desktop.isEmpty() ? wanted.boundedTo(desktop) : wanted;
    if (!lastCover.isNull() && lastTarget == target)
        return lastCover;
    lastTarget = target;
    if (!column.isNull()) {
        lastCover = MPGUI::coverFromColumn(column, size, target);
        return lastCover;
    }
    if (!picture.isNull()) {
        // The decoded picture is used once, then let go.
        const QPixmap whole = QPixmap::fromImage(std::move(picture));
        picture = QImage();
        lastCover = MPGUI::coverPixmap(whole, target);
    } else {
        lastCover = MPGUI::readCover(path, size, target);
    }
    return lastCover;
}
