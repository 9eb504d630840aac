/*
 * Reads the PBX's certificate authorities from the application's resources, either on a worker
 * thread started once or on the calling thread when wait() finds no load under way.
 */
#include "pbxtrust.h"

#include "tls/opensslstate.h"

QStringList PbxTrust::authorityFiles()
{
    return {QStringLiteral(":/cert/Quodra s.r.l. Root CA.crt.pem"),
            QStringLiteral(":/cert/VeloraPBX Intermediate CA.crt.pem")};
}

QList<QSslCertificate> PbxTrust::load()
{
    OpenSslState::initForQt();
    QList<QSslCertificate> authorities;
    for (const QString &file : authorityFiles())
        authorities += QSslCertificate::fromPath(file, QSsl::Pem, QSslCertificate::PatternSyntax::FixedString);
    return authorities;
}

void PbxTrust::startLoading()
{
    if (pending.valid() || done)
        return;
    pending = std::async(std::launch::async, [] {
        QList<QSslCertificate> read = load(); // opens and sets up the library first
        // The worker releases its per-thread TLS library state before it ends.
        OpenSslState::dropThreadState();
        return read;
    });
}

int PbxTrust::wait()
{
    if (!done) {
        // After get() the future is no longer valid, so done is what stops startLoading() from
        // starting another load.
        loaded = pending.valid() ? pending.get() : load();
        done = true;
    }
    return loaded.size();
}
