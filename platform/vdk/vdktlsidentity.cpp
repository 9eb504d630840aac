#include "vdktlsidentity.h"

#include <re.h>

#include <openssl/bio.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace VDK
{

namespace
{
// An identity file is a key and a certificate in PEM: a few kilobytes.
constexpr qint64 kMaxIdentityBytes = 64 * 1024;
constexpr long kValidSecs = 10L * 365 * 24 * 3600;
// The name of every identity, followed by its serial number: a server that
// trusts several phones finds each certificate by its own name.
constexpr const char *kCommonName = "Deskline softphone";

struct Freer {
    void operator()(EVP_PKEY *p) const { EVP_PKEY_free(p); }
    void operator()(X509 *p) const { X509_free(p); }
    void operator()(BIO *p) const { BIO_free(p); }
};
template <typename T> using Owned = std::unique_ptr<T, Freer>;

// A new key (P-256) and its self-signed certificate, in PEM, key first;
// empty when OpenSSL could not make them.
QByteArray makeIdentity()
{
    Owned<EVP_PKEY> key(EVP_EC_gen("P-256"));
    Owned<X509> cert(X509_new());
    if (!key || !cert)
        return QByteArray();
    uint64_t serial = 0;
    if (RAND_bytes(reinterpret_cast<unsigned char *>(&serial), sizeof serial) != 1)
        return QByteArray();
    serial >>= 1; // a positive number
    const QByteArray commonName = QByteArray(kCommonName) + ' ' + QByteArray::number(qulonglong(serial), 16);
    X509_NAME *name = X509_get_subject_name(cert.get());
    const bool made =
        X509_set_version(cert.get(), 2) == 1 &&
        ASN1_INTEGER_set_uint64(X509_get_serialNumber(cert.get()), serial) == 1 &&
        X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600) != nullptr &&
        X509_gmtime_adj(X509_getm_notAfter(cert.get()), kValidSecs) != nullptr &&
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char *>(commonName.constData()), -1, -1, 0) == 1 &&
        X509_set_issuer_name(cert.get(), name) == 1 && X509_set_pubkey(cert.get(), key.get()) == 1 &&
        X509_sign(cert.get(), key.get(), EVP_sha256()) > 0;
    Owned<BIO> out(BIO_new(BIO_s_mem()));
    if (!made || !out || PEM_write_bio_PrivateKey(out.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1 ||
        PEM_write_bio_X509(out.get(), cert.get()) != 1)
        return QByteArray();
    char *data = nullptr;
    const long n = BIO_get_mem_data(out.get(), &data);
    return n > 0 ? QByteArray(data, int(n)) : QByteArray();
}

// Whether `pem` holds a certificate that has run out.
bool expired(const QByteArray &pem)
{
    Owned<BIO> in(BIO_new_mem_buf(pem.constData(), pem.size()));
    Owned<X509> cert(in ? PEM_read_bio_X509(in.get(), nullptr, nullptr, nullptr) : nullptr);
    return cert && X509_cmp_current_time(X509_get0_notAfter(cert.get())) <= 0;
}

bool apply(tls *ctx, const QByteArray &pem)
{
    return !pem.isEmpty() && tls_set_certificate_pem(ctx, pem.constData(), size_t(pem.size()), nullptr, 0) == 0;
}

// Keeps `pem` at `path`, in a folder and a file only the owner may open:
// written whole beside it first, then put in place: over an expired one
// (`replace`), else only where nothing is (another engine may have just
// kept its own). Empty on success, else why not.
QString keep(const QString &path, const QByteArray &pem, bool replace)
{
    const QString dir = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(QFileInfo(dir).absolutePath()))
        return QStringLiteral("cannot make %1").arg(QFileInfo(dir).absolutePath());
    if (::mkdir(QFile::encodeName(dir).constData(), 0700) != 0 && errno != EEXIST)
        return QString::fromLocal8Bit(std::strerror(errno));
    QTemporaryFile tmp(dir + QStringLiteral("/.identity-XXXXXX")); // made 0600
    if (!tmp.open())
        return tmp.errorString();
    if (tmp.write(pem) != pem.size() || !tmp.flush() || ::fsync(tmp.handle()) != 0)
        return tmp.errorString();
    const QByteArray from = QFile::encodeName(tmp.fileName());
    const QByteArray to = QFile::encodeName(path);
    const int r = replace ? ::rename(from.constData(), to.constData()) : ::link(from.constData(), to.constData());
    return r == 0 ? QString() : QString::fromLocal8Bit(std::strerror(errno));
}
} // namespace

TlsIdentity useTlsIdentity(tls *ctx, const QString &path, QString *note)
{
    bool replace = false;
    QString leftAlone; // why a file there is not used, nor written
    const QFileInfo info(path);
    if (!path.isEmpty() && (info.exists() || info.isSymLink())) {
        QFile file(path);
        QByteArray pem;
        if (info.isFile() && file.open(QIODevice::ReadOnly))
            pem = file.read(kMaxIdentityBytes + 1);
        if (pem.isEmpty() || pem.size() > kMaxIdentityBytes || file.error() != QFileDevice::NoError) {
            leftAlone = QStringLiteral("cannot be read");
        } else if (expired(pem)) {
            replace = true; // ours, and read: made anew
        } else if (apply(ctx, pem)) {
            *note = QStringLiteral("TLS connections are taken with the identity kept in %1").arg(path);
            return TlsIdentity::Loaded;
        } else {
            leftAlone = QStringLiteral("holds no usable identity");
        }
    }
    const QByteArray fresh = makeIdentity();
    if (!apply(ctx, fresh)) {
        *note = QStringLiteral("no TLS identity could be made: TLS connections to the phone fail");
        return TlsIdentity::None;
    }
    if (path.isEmpty()) {
        *note = QStringLiteral("a TLS identity made for this run (nowhere to keep it)");
        return TlsIdentity::ThisRunOnly;
    }
    if (!leftAlone.isEmpty()) {
        *note = QStringLiteral("the TLS identity %1 %2: left as it is, a new one serves this run").arg(path, leftAlone);
        return TlsIdentity::ThisRunOnly;
    }
    const QString why = keep(path, fresh, replace);
    if (!why.isEmpty()) {
        *note = QStringLiteral("a TLS identity made for this run: it cannot be kept in %1 (%2)").arg(path, why);
        return TlsIdentity::ThisRunOnly;
    }
    *note = QStringLiteral("a TLS identity made and kept in %1").arg(path);
    return TlsIdentity::Made;
}

} // namespace VDK
