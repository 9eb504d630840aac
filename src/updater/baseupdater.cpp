/*
 * Runs a product update in two phases. A version check posts a request document to the update
 * service and reads the reply; then come a download, installer preparation and a detached start of
 * the installer. The check uses HTTP(S) through the network access manager or a raw TLS socket, as
 * m_useHttp chooses. Both transports feed the same UpdateReplyReader, and each check that gets
 * going ends in failCheck() or concludeCheck(). m_awaitingReply gates the reply handlers, and
 * m_checkGeneration discards results of replaced checks. Hashing, installer preparation and
 * pre-launch verification run on worker threads and report back to this object's thread through
 * QFutureWatcher.
 */
#include "baseupdater.h"

#include "framework/simplexmlparser.h"
#include "framework/tempfolder.h"
#include "programlauncher.h"
#include "qufw.h"
#include "systemtrust.h"
#include "tls/opensslstate.h"
#include "uniqlogger.h"
#include "updatereplyreader.h"
#include "updaterutils.h"

#include <QAuthenticator>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QtConcurrent>

namespace
{
// The updater's first TLS object, once the TLS library is set up.
QSslSocket *newTlsSocket(QObject *parent)
{
    // The result is ignored; the call only has to come before the first QSslSocket exists, as
    // initForQt requires of each user of Qt's TLS.
    OpenSslState::initForQt();
    return new QSslSocket(parent);
}
} // namespace

BaseUpdater::BaseUpdater(const QString &productUid, ProgramStarter &starter, QObject *parent)
    : QObject(parent), m_productUid(productUid), m_xfer(new FileXferManager(this)),
      m_launcher(new ProgramLauncher(this)), m_starter(starter), m_requestTimer(new QTimer(this)),
      m_socket(newTlsSocket(this)), m_nam(new QNetworkAccessManager(this))
{
    // Registered by name so DownloadableFileInfo can be carried by queued connections and stored
    // in a QVariant.
    qRegisterMetaType<DownloadableFileInfo>("DownloadableFileInfo");
    // Inside a constructor this reaches this class's version either way. It sets the transport
    // defaults that setServer and setServerUrl change later.
    BaseUpdater::readSettings();
    m_requestTimer->setSingleShot(true);
    connect(m_requestTimer, &QTimer::timeout, this, &BaseUpdater::onProductVersionRequestTimeout);
    connect(m_socket, &QSslSocket::encrypted, this, &BaseUpdater::onSocketEncrypted);
    connect(m_socket, &QIODevice::readyRead, this, &BaseUpdater::onServerDataReceived);
    connect(m_socket, &QAbstractSocket::connected, this, &BaseUpdater::onSocketConnected);
    connect(m_socket, QOverload<const QList<QSslError> &>::of(&QSslSocket::sslErrors), this,
            &BaseUpdater::onSocketSslError);
    connect(m_socket, &QAbstractSocket::errorOccurred, this, &BaseUpdater::onSocketError);
    connect(m_socket, &QAbstractSocket::disconnected, this, &BaseUpdater::onSocketDisconnected);
    connect(m_xfer, &FileXferManager::fileXferSucceed, this, &BaseUpdater::onFileReceived);
    connect(m_xfer, &FileXferManager::bytesReceived, this, &BaseUpdater::bytesReceived);
    connect(m_xfer, &FileXferManager::fileXferFailed, this, &BaseUpdater::onFileXferError);
    connect(m_nam, &QNetworkAccessManager::authenticationRequired, this, &BaseUpdater::onAuthenticationRequest);
    // The program leaves its updater to the end of the process, where no
    // destructor runs: the temporary download directory goes at exit.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &BaseUpdater::dropTemporaryDir);
}

BaseUpdater::~BaseUpdater()
{
    detachTransport();
    dropTemporaryDir();
}

void BaseUpdater::dropTemporaryDir()
{
    // With no temporary directory there is nothing to do, so calls from aboutToQuit, the
    // destructor and setDownloadDir can follow each other.
    if (!m_tempDir)
        return;
    // Only launchProgram sets this flag. Without it, resetting the QTemporaryDir below removes the
    // directory from disk.
    if (m_installerStartedFromTemp) {
        // The installer started from it may still be reading it.
        m_tempDir->setAutoRemove(false);
        logLine(UNQL::LOG_INFO,
                QStringLiteral("Temporary download directory kept for the installer: ") + m_tempDir->path());
    } else {
        logLine(UNQL::LOG_INFO, QStringLiteral("Temporary download directory removed: ") + m_tempDir->path());
    }
    // m_downloadDir pointed into the dropped directory. It is cleared so the next download creates
    // a new temporary directory instead of using a path that may be gone.
    if (m_downloadDir == m_tempDir->path())
        m_downloadDir.clear();
    m_tempDir.reset();
}

void BaseUpdater::readSettings()
{
    // With these defaults serviceUrl() gives https, port 443 and path /suf/RestController.php with
    // query action=getFileInfo; the host stays empty until setServer or setServerUrl.
    m_useHttp = true;
    m_scheme = QStringLiteral("https");
    m_port = 443;
    m_pathPrefix = QStringLiteral("/suf");
    m_servicePath = QStringLiteral("/RestController.php");
    m_query = QStringLiteral("action=getFileInfo");
}

void BaseUpdater::setServer(const QString &host, int port)
{
    // Changes host and port only; scheme and path prefix stay as they are.
    m_host = host;
    m_port = port;
}

void BaseUpdater::setServerUrl(const QUrl &url)
{
    // Always switches to the HTTP transport. Example: a URL with scheme https, no port and path /x
    // gives port 443 below and prefix /x, so the service path becomes /x/RestController.php.
    m_useHttp = true;
    m_scheme = url.scheme();
    m_host = url.host(QUrl::FullyDecoded);
    m_port = url.port(-1);
    if (m_port == -1) {
        const QString scheme = m_scheme.toLower();
        if (scheme == QLatin1String("http")) {
            m_port = 80;
        } else if (scheme == QLatin1String("https")) {
            m_port = 443;
        } else {
            qWarning() << "Could not find a port in the URL and we do not know how to handle" << m_scheme << "using -1";
        }
    }
    // An empty path keeps the previous prefix, /suf by default, rather than clearing it.
    if (!url.path().isEmpty())
        m_pathPrefix = url.path();
}

void BaseUpdater::setDownloadDir(const QString &path)
{
    QString error;
    QString dir = path;
    // A refused directory falls back to the user's default one. If that is refused too, dir ends
    // up empty and downloadNewVersion later uses a temporary directory.
    if (!UpdaterPaths::ensurePrivateDir(dir, &error)) {
        logLine(UNQL::LOG_CRITICAL,
                QStringLiteral("Download directory refused (%1), using the user's own one").arg(error));
        dir = UpdaterPaths::defaultDownloadDir();
        if (!UpdaterPaths::ensurePrivateDir(dir, &error)) {
            logLine(UNQL::LOG_CRITICAL, QStringLiteral("No usable download directory: ") + error);
            dir.clear();
        }
    }
    // Drops a temporary directory from an earlier download; if an installer was started from it,
    // it is only left on disk.
    dropTemporaryDir();
    // Stored as a cleaned absolute path, because the hash checks and launchProgram build file
    // paths by appending '/' and a file name.
    m_downloadDir = dir.isEmpty() ? QString() : QDir::cleanPath(QDir(dir).absolutePath());
}

void BaseUpdater::setExtraCaCertificates(const QList<QSslCertificate> &certificates)
{
    m_extraCas = certificates;
}

void BaseUpdater::setAllowPlainHttp(bool allow)
{
    m_allowPlainHttp = allow;
    // Kept here for the scheme check and for the record's rejectionReason, and passed on for the
    // download itself.
    m_xfer->setAllowPlainHttp(allow);
}

void BaseUpdater::setMaxDownloadBytes(qint64 bytes)
{
    m_xfer->setMaxBytes(bytes);
}

bool BaseUpdater::needsExplicitTrust() const
{
    // An explicit CA list is built only when something must be added to the system store;
    // otherwise Qt's own store is used.
    return !m_extraCas.isEmpty() || SystemTrust::hasAdditions();
}

void BaseUpdater::prepareTrust() const
{
    // Starts the read only once: later calls find a valid future. Since a const method assigns it,
    // m_systemCas must be a mutable member.
    if (!m_systemCas.valid() && needsExplicitTrust())
        m_systemCas = std::async(std::launch::async, [] {
                          QList<QSslCertificate> read = SystemTrust::authorities();
                          // The updater may be left to the process's end unjoined.
                          OpenSslState::dropThreadState();
                          return read;
                      }).share();
}

QSslConfiguration BaseUpdater::sslConfiguration() const
{
    // Protocol versions and ciphers as Qt sets them; peer verification on.
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (needsExplicitTrust()) {
        // The whole store, read once (see prepareTrust()), and the additions.
        prepareTrust();
        // Blocks the calling thread until the background read has ended. The future's value is not
        // used here; the certificates come from SystemTrust::authoritiesWith.
        m_systemCas.wait();
        config.setCaCertificates(SystemTrust::authoritiesWith(m_extraCas));
    }
    // Otherwise the system's store as Qt loads it on demand.
    return config;
}

QUrl BaseUpdater::serviceUrl() const
{
    QUrl url;
    url.setScheme(m_scheme);
    url.setHost(m_host);
    // With m_port at -1, left by an unknown scheme in setServerUrl, the URL carries no port.
    url.setPort(m_port);
    url.setPath(m_pathPrefix + m_servicePath);
    url.setQuery(m_query);
    return url;
}

QByteArray BaseUpdater::requestDocument(int branch) const
{
    QUFW::XMLMSG::GetFileInfoReqMsg msg;
    msg.productUid = m_productUid;
    msg.appVersion = m_appVersion;
    msg.fileInfoType = m_fileInfoType;
    msg.platform = getPlatformString();
    msg.branch = branch;
    return msg.toBytes();
}

void BaseUpdater::logLine(int priority, const QString &text) const
{
    qDebug().noquote() << text;
    if (m_updaterLog)
        m_updaterLog->log(priority, text);
}

// ---- Version request ---------------------------------------------------------

void BaseUpdater::checkForNewVersion(int timeoutMillisecs)
{
    // A negative timeout means the 5000 ms default. Zero is kept and makes the timer fire at the
    // next event-loop pass.
    if (timeoutMillisecs < 0)
        timeoutMillisecs = 5000;
    if (m_checkRunning) {
        // Every call sends its request: the running one is given up without
        // an outcome of its own, so that its late reply cannot mix with the
        // new one; the new request answers for both.
        qDebug() << Q_FUNC_INFO << "a check is running: it is replaced by a new request";
        // Cleared before detachTransport, so signals emitted while the old transport is torn down
        // find no reply awaited and are ignored.
        m_awaitingReply = false;
        detachTransport();
    }
    // A hash worker of an earlier check compares its captured value with this one and drops its
    // result when they differ.
    ++m_checkGeneration;
    m_checkRunning = true;
    m_awaitingReply = true;
    // A new reader per check, so no bytes of an earlier reply remain.
    m_reader.reset(new UpdateReplyReader);
    qDebug() << "Connecting to " << m_host << m_port << "with a timeout of " << timeoutMillisecs << "milliseconds";
    if (m_useHttp)
        startHttpRequest(timeoutMillisecs);
    else
        startSocketRequest(timeoutMillisecs);
}

void BaseUpdater::startHttpRequest(int timeoutMs)
{
    const QUrl url = serviceUrl();
    const QString scheme = url.scheme().toLower();
    // An empty host or an invalid URL fails at once, before anything is sent; failCheck still
    // emits versionCheckFailed.
    if (m_host.isEmpty() || !url.isValid()) {
        failCheck(QStringLiteral("No update server configured"));
        return;
    }
    // Example: https always passes, http passes only after setAllowPlainHttp(true), and any other
    // scheme such as ftp fails the check.
    if (scheme != QLatin1String("https") && !(m_allowPlainHttp && scheme == QLatin1String("http"))) {
        failCheck(QStringLiteral("Update server refused: only https is accepted, not ") + url.scheme());
        return;
    }
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    request.setSslConfiguration(sslConfiguration());
    // Redirects are not followed. A 3xx reply then fails the status check in onServerDataReceived,
    // which runs at the latest when the reply finishes.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply = m_nam->post(request, requestDocument(m_branch));
    m_checkReply = reply;
    connect(reply, &QIODevice::readyRead, this, &BaseUpdater::onServerDataReceived);
    connect(reply, &QNetworkReply::errorOccurred, this, &BaseUpdater::onNetworkError);
    connect(reply, &QNetworkReply::sslErrors, this, &BaseUpdater::onSslError);
    // Connected before deleteLater on the same signal, so this handler runs first. deleteLater
    // acts only after control returns to the event loop, so the reply is still alive here.
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onCheckReplyFinished(reply); });
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    // The timer covers the whole exchange, from sending to the end of the reply.
    m_requestTimer->start(timeoutMs);
}

void BaseUpdater::startSocketRequest(int timeoutMs)
{
    qDebug() << "Using CUSTOM Server";
    // The socket transport has no URL: it needs a host and a positive port.
    if (m_host.isEmpty() || m_port <= 0) {
        failCheck(QStringLiteral("No update server configured"));
        return;
    }
    // Drops whatever connection the socket still had, so none of its data can reach the new
    // reader.
    m_socket->abort();
    m_socket->setSslConfiguration(sslConfiguration());
    m_socket->connectToHostEncrypted(m_host, quint16(m_port));
    m_requestTimer->start(timeoutMs);
}

void BaseUpdater::onSocketEncrypted()
{
    // The request goes out only after a successful handshake; with peer verification on, an
    // unverified server never gets here.
    qDebug() << "Encryption started";
    // This transport always asks for the stable branch.
    m_socket->write(requestDocument(QUFW::ProductBranch::StableBranch));
}

void BaseUpdater::onSocketError(QAbstractSocket::SocketError error)
{
    if (!m_awaitingReply)
        return;
    // The service ends its reply by closing the connection, so this is handled as the normal end
    // and not as a failure.
    if (error == QAbstractSocket::RemoteHostClosedError) {
        onSocketDisconnected();
        return;
    }
    failCheck(QStringLiteral("Error on socket... %1 peer %2 %3")
                  .arg(m_socket->errorString(), m_socket->peerName(), m_socket->peerAddress().toString()));
}

void BaseUpdater::onSocketSslError(const QList<QSslError> &errors)
{
    // Logged, never ignored: the handshake then fails and so does the check.
    for (const QSslError &e : errors)
        logLine(UNQL::LOG_WARNING, QStringLiteral("TLS error of the update service: ") + e.errorString());
}

void BaseUpdater::onSocketDisconnected()
{
    // The socket is not used for HTTP checks, so a disconnect then is ignored.
    if (!m_awaitingReply || m_useHttp)
        return;
    // Reads what is still buffered, then tells the reader the stream has ended. If the reader
    // still needs more, nothing is concluded here.
    onServerDataReceived();
    if (m_awaitingReply && m_reader && m_reader->finish() != UpdateReplyReader::State::NeedMore)
        concludeCheck();
}

void BaseUpdater::onAuthenticationRequest(QNetworkReply *, QAuthenticator *)
{
    // The authenticator is left unfilled, which Qt treats as no credentials to send.
    logLine(UNQL::LOG_WARNING, QStringLiteral("Authentication required but no username/password pair will be sent"));
}

void BaseUpdater::onNetworkError(QNetworkReply::NetworkError error)
{
    // Only logged: the failure is acted on when the reply finishes, in onCheckReplyFinished.
    qDebug() << Q_FUNC_INFO << error;
}

void BaseUpdater::onSslError(const QList<QSslError> &errors)
{
    // Logged, never ignored: the reply then fails and so does the check.
    for (const QSslError &e : errors)
        logLine(UNQL::LOG_WARNING, QStringLiteral("TLS error of the update service: ") + e.errorString());
}

void BaseUpdater::onServerDataReceived()
{
    if (!m_awaitingReply || !m_reader)
        return;
    // The reply with HTTP, the socket otherwise. A null reply means the check was already
    // detached.
    QIODevice *device = m_useHttp ? static_cast<QIODevice *>(m_checkReply.data()) : m_socket;
    if (!device)
        return;
    if (m_useHttp) {
        const QVariant status = m_checkReply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // An invalid status means no headers have arrived yet. Example: status 404 fails the
        // check, 204 passes.
        if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299)) {
            logLine(UNQL::LOG_CRITICAL, QStringLiteral("Error on http request... HTTP status %1").arg(status.toInt()));
            failCheck(QStringLiteral("HTTP status %1").arg(status.toInt()));
            return;
        }
    }
    // Read in bounded pieces; the reader refuses more than its limit.
    while (device->bytesAvailable() > 0 && m_reader->state() == UpdateReplyReader::State::NeedMore)
        m_reader->addData(device->read(64 * 1024));
    // The loop above reads at most 64 KiB at a time and stops once the reader leaves NeedMore,
    // leaving later bytes unread. A done or failed reader concludes the check, and concludeCheck
    // turns Failed into a failure.
    if (m_reader->state() != UpdateReplyReader::State::NeedMore)
        concludeCheck();
}

void BaseUpdater::onCheckReplyFinished(QNetworkReply *reply)
{
    // Ignores finished signals of replies that were detached or replaced, and of a check that
    // already ended.
    if (reply != m_checkReply || !m_awaitingReply)
        return;
    // Covers network and TLS errors and the abort made on timeout, which finishes the reply with
    // an error.
    if (reply->error() != QNetworkReply::NoError) {
        logLine(UNQL::LOG_CRITICAL, QStringLiteral("Error on http request... ") + reply->errorString());
        failCheck(reply->errorString());
        return;
    }
    // May conclude or fail the check itself; hence m_awaitingReply is tested again before
    // finish().
    onServerDataReceived();
    if (!m_awaitingReply)
        return;
    if (m_reader->finish() != UpdateReplyReader::State::NeedMore)
        concludeCheck();
}

void BaseUpdater::onProductVersionRequestTimeout()
{
    if (!m_awaitingReply)
        return;
    if (m_useHttp) {
        // For HTTP the timeout only aborts. The check then fails through onCheckReplyFinished,
        // where the aborted reply reports an error.
        if (m_checkReply)
            m_checkReply->abort(); // finishes with an error: the check fails
        return;
    }
    logLine(UNQL::LOG_CRITICAL, QStringLiteral("COULD NOT RECEIVE DATA FROM SERVER!!!! Timeout!"));
    failCheck(QStringLiteral("timeout"));
}

void BaseUpdater::detachTransport()
{
    m_requestTimer->stop();
    if (m_checkReply) {
        QNetworkReply *reply = m_checkReply;
        m_checkReply = nullptr;
        // Only the connections to this object are removed, so no later signal of the reply reaches
        // the handlers. Its deleteLater connection stays, because that one targets the reply
        // itself.
        disconnect(reply, nullptr, this, nullptr);
        // Stop what the service still sends, outside the reply's own handlers.
        QTimer::singleShot(0, reply, [reply] {
            if (reply->isRunning())
                reply->abort();
        });
    }
    // abort() also resets a socket that is still connecting or in its handshake.
    if (m_socket->state() != QAbstractSocket::UnconnectedState)
        m_socket->abort();
}

void BaseUpdater::failCheck(const QString &reason)
{
    // Set first, because the aborts in detachTransport may emit errors and disconnects at once,
    // and the handlers return early when no reply is awaited.
    m_awaitingReply = false;
    detachTransport();
    // From here checkForNewVersion starts a fresh check without replacing anything.
    m_checkRunning = false;
    logLine(UNQL::LOG_WARNING, QStringLiteral("Version check failed: ") + reason);
    emit versionCheckFailed();
}

void BaseUpdater::concludeCheck()
{
    m_awaitingReply = false;
    detachTransport();
    // Each unknown message is logged cut to 512 characters.
    for (const QString &unknown : m_reader->unknownMessages())
        logLine(UNQL::LOG_WARNING, QStringLiteral("Unknown message ") + unknown.left(512));
    if (m_reader->state() == UpdateReplyReader::State::Failed) {
        logLine(UNQL::LOG_WARNING, QStringLiteral("Updater received an OK response from server but not a "
                                                  "response (see below) we assume version check failed: ") +
                                       m_reader->failure());
        // detachTransport runs again inside failCheck. With the timer stopped and no reply held,
        // it only aborts a socket that is still open.
        failCheck(m_reader->failure());
        return;
    }
    const DownloadableFileInfo record = m_reader->record();
    // The record is checked against the same plain-HTTP setting and byte limit the download will
    // use; a non-empty reason fails the check.
    const QString rejection = record.rejectionReason(m_allowPlainHttp, m_xfer->maxBytes());
    if (!rejection.isEmpty()) {
        logLine(UNQL::LOG_CRITICAL,
                QStringLiteral("Invalid DFI downloaded (%1) %2").arg(rejection, record.getDumpInfo()));
        failCheck(rejection);
        return;
    }
    // Runs before hashing starts, while m_latestInfo still holds the previous record.
    onProductVersionRequestResponse();
    // Hashing a local installer reads the whole file: off the GUI thread.
    const QString dir = m_downloadDir;
    auto *watcher = new QFutureWatcher<bool>(this);
    // Captured by value so the finished handler can tell whether checkForNewVersion started
    // another check in the meantime.
    const quint64 generation = m_checkGeneration;
    connect(watcher, &QFutureWatcher<bool>::finished, this, [this, watcher, record, generation] {
        watcher->deleteLater();
        if (generation != m_checkGeneration)
            return; // a newer check replaced this one
        const bool current = watcher->result();
        // m_latestInfo and m_checkRunning change only now, so the check counts as running until
        // its outcome is emitted.
        m_latestInfo = record;
        m_checkRunning = false;
        // If a local file's md5 and sha1 both match the record, the offered version is already at
        // hand and noNewVersionFound is emitted. A mismatch, a missing file or a hash error gives
        // newVersionFound.
        if (current)
            emit noNewVersionFound();
        else
            emit newVersionFound();
    });
    // The worker gets copies of the directory and the record and touches no member of this object.
    watcher->setFuture(QtConcurrent::run([dir, record] {
        if (dir.isEmpty())
            return false;
        const QString path = dir + QLatin1Char('/') + record.fileName;
        if (!UpdaterPaths::isOwnRegularFile(path))
            return false;
        const UpdaterHash::FileHashes h = UpdaterHash::hashFile(path);
        return h.ok && UpdaterHash::sameHex(h.md5, record.md5) && UpdaterHash::sameHex(h.sha1, record.sha1);
    }));
}

bool BaseUpdater::compareAppInstallerInfo(const DownloadableFileInfo &info) const
{
    // Synchronous counterpart of the hashing in concludeCheck, run on the calling thread. An empty
    // download directory or a name isPlainFileName refuses gives false.
    if (m_downloadDir.isEmpty() || !UpdaterPaths::isPlainFileName(info.fileName))
        return false;
    const QString path = m_downloadDir + QLatin1Char('/') + info.fileName;
    const bool exists = UpdaterPaths::isOwnRegularFile(path);
    qDebug() << "Does the localfile " << path << " exist:" << exists;
    if (!exists)
        return false;
    const bool current = FileXferManager::checkHashes(path, info);
    qDebug() << "Is the hash of localfile " << path << " up-to-date with remote " << info.fileName << ":" << current;
    return current;
}

void BaseUpdater::onProductVersionRequestResponse()
{
    qDebug() << Q_FUNC_INFO;
}

void BaseUpdater::onUpdaterVersionCheckFailed()
{
    qDebug() << Q_FUNC_INFO;
}

// ---- Download and installation -----------------------------------------------

void BaseUpdater::downloadNewVersion()
{
    if (m_downloadRunning) {
        qDebug() << Q_FUNC_INFO << "a download is already running";
        return;
    }
    // With no configured directory, a temporary one is made under TempFolder::path(), named after
    // the application with XXXXXX replaced by random characters. Later downloads reuse it, since
    // m_downloadDir then holds its path.
    if (m_downloadDir.isEmpty()) {
        // Never a folder in the filesystem's root, where an empty temporary
        // path would put the default one.
        const QString temp = TempFolder::path();
        // With an empty temporary path no directory is made, and m_downloadDir stays empty for the
        // job below.
        m_tempDir.reset(temp.isEmpty()
                            ? nullptr
                            : new QTemporaryDir(temp + QLatin1Char('/') + QCoreApplication::applicationName() +
                                                QStringLiteral("-XXXXXX")));
        // No installer has been started from a newly made directory yet.
        m_installerStartedFromTemp = false;
        if (m_tempDir && m_tempDir->isValid()) {
            m_downloadDir = m_tempDir->path();
            logLine(UNQL::LOG_WARNING,
                    QStringLiteral("Downloading to a temporary directory, removed at exit: ") + m_downloadDir);
        }
    }
    // Built from m_latestInfo, the record of the last check that ended with a result.
    XferConfig job(m_latestInfo);
    job.destinationDir = m_downloadDir;
    qDebug() << "going to download to " << m_downloadDir;
    // Uses the same trust settings as the check, so this may wait for the system store read.
    m_xfer->setSslConfiguration(sslConfiguration());
    // Cleared per download, so a cancel of an earlier download does not hide this one's outcome.
    m_cancelRequested = false;
    m_downloadRunning = true;
    m_xfer->transfer(job);
}

void BaseUpdater::cancelDownload()
{
    // Set before cancelTransfer, so an error the transfer reports, even right away, is taken as
    // the cancel and emits no downloadFailed.
    m_cancelRequested = true;
    m_xfer->cancelTransfer();
}

void BaseUpdater::onFileReceived(DownloadableFileInfo info)
{
    logLine(UNQL::LOG_INFO, QStringLiteral("finished receiving file ") + info.fileName);
    // The zipped flag counts only when decompressZipped is on; prepareInstaller applies the same
    // rule.
    if (info.zipped && decompressZipped)
        qDebug() << "File is zipped, uncompressing it...";
    // m_downloadRunning stays true until the preparation worker ends, so downloadNewVersion and
    // launchStage2Updater refuse to start meanwhile.
    prepareInstaller(info, [this](const PreparedInstaller &prepared) {
        m_downloadRunning = false;
        if (!prepared.ok) {
            logLine(UNQL::LOG_CRITICAL, QStringLiteral("The download cannot be installed: ") + prepared.error);
            emit downloadFailed();
            return;
        }
        emit newVersionDownloaded();
        // A cancel that came after the file arrived still reports the download, but keeps the
        // installer from starting.
        if (m_cancelRequested) {
            logLine(UNQL::LOG_INFO, QStringLiteral("Update canceled before the installer was started"));
            return;
        }
        if (launchAfterDownload)
            launchPrepared(prepared);
    });
}

void BaseUpdater::onFileXferError(DownloadableFileInfo info)
{
    m_downloadRunning = false;
    logLine(UNQL::LOG_WARNING, QStringLiteral("error receiving file ") + info.fileName);
    // A transfer the user canceled has been reported as a cancel already.
    if (!m_cancelRequested)
        emit downloadFailed();
}

void BaseUpdater::launchStage2Updater()
{
    // Shares the busy flag with downloads. It prepares the installer of m_latestInfo from files
    // already in the download directory, with no transfer.
    if (m_downloadRunning)
        return;
    m_cancelRequested = false;
    m_downloadRunning = true;
    prepareInstaller(m_latestInfo, [this](const PreparedInstaller &prepared) {
        m_downloadRunning = false;
        if (!prepared.ok) {
            logLine(UNQL::LOG_CRITICAL, QStringLiteral("The installer cannot be started: ") + prepared.error);
            // A failure here is reported as a failed process start, not as a failed download.
            emit externalProcessFailed();
            return;
        }
        if (!m_cancelRequested)
            launchPrepared(prepared);
    });
}

void BaseUpdater::prepareInstaller(const DownloadableFileInfo &info,
                                   std::function<void(const PreparedInstaller &)> done)
{
    // Copied now, so later changes of these members do not reach the running worker.
    const QString dir = m_downloadDir;
    const QdZipLimits limits = m_zipLimits;
    DownloadableFileInfo job = info;
    job.zipped = info.zipped && decompressZipped;
    auto *watcher = new QFutureWatcher<PreparedInstaller>(this);
    // The watcher delivers finished on this object's thread, so done runs there and may use
    // members and emit signals.
    connect(watcher, &QFutureWatcher<PreparedInstaller>::finished, this, [watcher, done] {
        watcher->deleteLater();
        done(watcher->result());
    });
    watcher->setFuture(QtConcurrent::run([job, dir, limits] { return UpdaterInstall::prepare(job, dir, limits); }));
}

void BaseUpdater::launchPrepared(const PreparedInstaller &prepared)
{
    // Checked again on a worker right before the start.
    auto *watcher = new QFutureWatcher<QString>(this);
    // prepared is captured by value, so the start uses the very program that was verified.
    connect(watcher, &QFutureWatcher<QString>::finished, this, [this, watcher, prepared] {
        watcher->deleteLater();
        const QString error = watcher->result();
        if (!error.isEmpty()) {
            logLine(UNQL::LOG_CRITICAL, QStringLiteral("Unable to launch program! ") + error);
            emit externalProcessFailed();
            return;
        }
        // launchProgram reports the start through its own signals.
        launchProgram(prepared.program, m_stage2Arguments);
    });
    watcher->setFuture(QtConcurrent::run([prepared] {
        QString error;
        return UpdaterInstall::verifyBeforeLaunch(prepared, &error) ? QString() : error;
    }));
}

bool BaseUpdater::launchProgram(const QString &program, const QStringList &arguments)
{
    LaunchRequest request;
    // A relative program name is resolved in the download directory, which is also the working
    // directory. The installer's stdout and stderr go to appUpdater.out and appUpdater.err there.
    request.program = QDir(m_downloadDir).absoluteFilePath(program);
    request.arguments = arguments;
    request.workingDirectory = m_downloadDir;
    request.stdoutFile = QDir(m_downloadDir).filePath(QStringLiteral("appUpdater.out"));
    request.stderrFile = QDir(m_downloadDir).filePath(QStringLiteral("appUpdater.err"));
    qDebug() << Q_FUNC_INFO << program << "(" << arguments << ")"
             << " - wpath:" << m_downloadDir;
    qDebug() << "file to launch exists: " << QFileInfo::exists(request.program);
    QString errorText;
    const bool started = m_starter.startDetached(request, &errorText);
    logLine(started ? UNQL::LOG_INFO : UNQL::LOG_CRITICAL,
            QStringLiteral("Process was started: %1 %2 (%3 %4)")
                .arg(started ? QStringLiteral("true") : QStringLiteral("false"), errorText, request.program,
                     arguments.join(QLatin1Char(' '))));
    if (started) {
        // Makes dropTemporaryDir keep the directory, since the detached installer may still read
        // it after this process ends.
        if (m_tempDir && m_downloadDir == m_tempDir->path())
            m_installerStartedFromTemp = true;
        emit externalProcessLaunched();
    } else {
        logLine(UNQL::LOG_CRITICAL, QStringLiteral("Unable to launch program!"));
        emit externalProcessFailed();
    }
    return started;
}
