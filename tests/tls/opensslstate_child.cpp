// Takes one first step that opens OpenSSL, in a process that has not opened
// it yet and links none of its libraries, and tells what is mapped then. Run
// by tst_opensslstate. Usage: opensslstate_child drop|qt|media|archive
//   drop     dropThreadState() on this thread and on one that never used
//            OpenSSL;
//   qt       a user of Qt's TLS (initForQt(), then a TLS socket);
//   media    the media module, whose SIP stack links OpenSSL;
//   archive  libzip, which links OpenSSL's crypto library.
// Prints "MAPPED <n>", the crypto library files mapped (distinct files),
// "OURS <file>", what the process's set-up opened (empty when nothing), and
// "SAME 1" when that is the one mapped, else "SAME 0"; then "READY 1" when
// the step's user has what it asked for.
#include "ext/filecompressor/lazyzip.h"
#include "media/mediamodule.h"
#include "tls/opensslstate.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSslSocket>

#include <cstdio>
#include <link.h>
#include <sys/stat.h>
#include <thread>

namespace
{

using FileId = QPair<quint64, quint64>;

bool fileId(const QString &path, FileId *id)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    *id = {quint64(st.st_dev), quint64(st.st_ino)};
    return true;
}

int addCrypto(dl_phdr_info *info, size_t, void *data)
{
    const QString path = QFile::decodeName(info->dlpi_name);
    FileId id;
    if (QFileInfo(path).fileName().startsWith(QLatin1String("libcrypto.")) && fileId(path, &id))
        static_cast<QSet<FileId> *>(data)->insert(id);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 2)
        return 2;
    QCoreApplication app(argc, argv);
    const QByteArray step = argv[1];
    bool ready = false;
    if (step == "drop") {
        OpenSslState::dropThreadState();
        std::thread other([] { OpenSslState::dropThreadState(); });
        other.join();
        ready = true;
    } else if (step == "qt") {
        ready = OpenSslState::initForQt();
        QSslSocket socket;
        ready = ready && QSslSocket::supportsSsl();
    } else if (step == "media") {
        ready = DesklineMedia::module() != nullptr;
    } else if (step == "archive") {
        ready = LazyZip::api() != nullptr;
    } else {
        return 2;
    }

    QSet<FileId> mapped;
    ::dl_iterate_phdr(addCrypto, &mapped);
    const QString ours = OpenSslState::libraryFile();
    FileId id;
    const bool same = !ours.isEmpty() && fileId(ours, &id) && mapped.contains(id);
    std::printf("MAPPED %d\nOURS %s\nSAME %d\nREADY %d\n", int(mapped.size()), qPrintable(ours), same ? 1 : 0,
                ready ? 1 : 0);
    return 0;
}
