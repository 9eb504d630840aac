/*
 * Implements the application base classes configured by a QdBaseAppConfig. The shared base fills
 * in defaults for the data directory and dump file naming, publishes them in static members,
 * prunes old dump files and installs the optional single-instance guard. The widget application
 * only records whether it is a second copy, so its caller can run refuseSecondCopy() once ready,
 * while the console application exits at once. Both list the Qt application class first among
 * their bases, so the Qt application object exists before the base constructor calls Qt's name and
 * path functions.
 */
#include "qdapplication.h"

#include "processsingleton.h"
#include "promptservice.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QSessionManager>
#include <QStandardPaths>
#include <QTextDocumentFragment>

#include <cstdlib>

// Filled by the base constructor and readable by code that has no access to the application
// object.
QString QdBaseApplication::applicationDataPath;
QString QdBaseApplication::winDumpNameWithFullPath;
// Set by bailout() when the session ends and no confirmation on restart is wanted.
bool QdApplication::ShutdownInProgress = false;

namespace
{
QString boolText(bool b)
{
    return b ? QStringLiteral("true") : QStringLiteral("false");
}
} // namespace

QString QdBaseAppConfig::toString() const
{
    QString s = QStringLiteral("This QD Application is configured as follows: ");
    s += QStringLiteral("\nApplication Name:\t\t") + appName;
    s += QStringLiteral("\nApplication Display Name:\t\t") + appDisplayName;
    s += QStringLiteral("\nApplication Data Path:\t\t") + appDataPath;
    s += QStringLiteral("\nConfirmation when OS is restarting: ") + boolText(confirmOnOsRestart);
    s += QStringLiteral("\nThere can be only one app of this type running:\t\t") + boolText(singleInstance);
    s += QStringLiteral("\nSingleApp Unique KEY: ") + singleAppKey;
    s += QStringLiteral("\nSingleApp exit code: ") + QString::number(singleAppExitCode);
    s += QStringLiteral("\nSingleApp fail custom msg: ") + singleAppFailMessage;
    s += QStringLiteral("\nWin Dump Type:\t\t") + QString::number(winDumpType);
    s += QStringLiteral("\nWin Dump File Path:\t\t") + winDumpFilePath;
    s += QStringLiteral("\nWin Dump File Name:\t\t") + winDumpFileName;
    s += QStringLiteral("\nWin Dump MaxFiles:\t\t") + QString::number(winDumpMaxFiles);
    s += QStringLiteral("\n\n");
    return s;
}

QdBaseApplication::QdBaseApplication(QdBaseAppConfig config) : m_config(config)
{
    // Set before the data path is looked up, since AppDataLocation is built from the application
    // name.
    if (!m_config.appName.isEmpty())
        QCoreApplication::setApplicationName(m_config.appName);
    if (m_config.appDataPath.isEmpty())
        m_config.appDataPath = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    applicationDataPath = m_config.appDataPath;
    if (m_config.winDumpFilePath.isEmpty())
        m_config.winDumpFilePath = m_config.appDataPath;
    // The default dump name is the application name with ".exe" removed, matched case-sensitively:
    // "tool.exe" gives "tool".
    if (m_config.winDumpFileName.isEmpty())
        m_config.winDumpFileName =
            QCoreApplication::applicationName().remove(QStringLiteral(".exe"), Qt::CaseSensitive);
    // Joined with a forward slash, then converted to the platform's separators.
    winDumpNameWithFullPath =
        QDir::toNativeSeparators(m_config.winDumpFilePath + QStringLiteral("/") + m_config.winDumpFileName);
    m_defaultSingleAppError =
        QStringLiteral("FATAL: There is already an app running with UNIQUE appkey: ") + m_config.singleAppKey;
    qDebug().noquote() << Q_FUNC_INFO << config.toString();
    // Runs last, because it uses the dump path and name settled above.
    removeExtraDumpFiles();
}

QdBaseApplication::~QdBaseApplication() = default;

QString QdBaseApplication::getSingleAppErrorMessage() const
{
    return m_config.singleAppFailMessage.isEmpty() ? m_defaultSingleAppError : m_config.singleAppFailMessage;
}

void QdBaseApplication::removeExtraDumpFiles()
{
    qDebug() << Q_FUNC_INFO;
    QDir dir(m_config.winDumpFilePath);
    // Matches dumps whose names start with the dump name, as well as hidden dot-files ending in
    // .dmp, sorted by name from highest to lowest.
    const QStringList files =
        dir.entryList({m_config.winDumpFileName + QStringLiteral("*.dmp"), QStringLiteral(".*.dmp")},
                      QDir::Files | QDir::Hidden, QDir::Name | QDir::Reversed);
    qDebug() << files;
    // Keeps the first winDumpMaxFiles names and removes the rest: with a limit of 5 and 7 files,
    // indices 5 and 6 (the two lowest names) go; a negative limit is treated as 0, which removes
    // them all.
    for (int i = qMax(0, m_config.winDumpMaxFiles); i < files.size(); ++i) {
        if (!dir.remove(files.at(i)))
            qDebug() << "Could not delete old dump file:" << files.at(i);
    }
}

bool QdBaseApplication::installSingleInstanceGuard()
{
    // With no guard wanted, this counts as success.
    if (!m_config.singleInstance)
        return true;
    try {
        // The guard holds the key for as long as m_singleton lives;
        // ProcessSingletonAlreadyInUseException from its constructor means another copy holds it.
        m_singleton = std::make_unique<ProcessSingleton>(m_config.singleAppKey);
    } catch (ProcessSingletonAlreadyInUseException &) {
        return false;
    }
    return true;
}

QdApplication::QdApplication(int &argc, char **argv, QdBaseAppConfig config)
    : QApplication(argc, argv), QdBaseApplication(config)
{
    qDebug().noquote() << Q_FUNC_INFO << m_config.toString();
    if (!m_config.appDisplayName.isEmpty())
        QGuiApplication::setApplicationDisplayName(m_config.appDisplayName);
    ShutdownInProgress = false;
    // Session-end requests go to bailout() only when no confirmation is wanted.
    if (!m_config.confirmOnOsRestart)
        connect(this, &QGuiApplication::commitDataRequest, this, &QdApplication::bailout);
    // Recorded instead of exiting, so the caller can run refuseSecondCopy() with the event loop
    // available.
    m_secondCopy = !installSingleInstanceGuard();
}

QdApplication::~QdApplication() = default;

int QdApplication::refuseSecondCopy()
{
    const QString text = getSingleAppErrorMessage();
    // Whoever started it from a terminal reads why nothing opens.
    qWarning().noquote() << QTextDocumentFragment::fromHtml(text).toPlainText();
    PromptService::Message msg;
    msg.kind = PromptService::Kind::Critical;
    msg.title = QGuiApplication::applicationDisplayName();
    msg.text = text;
    msg.format = Qt::AutoText; // our own text, entities included
    msg.buttons = QMessageBox::Ok;
    msg.defaultButton = QMessageBox::NoButton;
    // With a null parent, the box shows above the active window, if there is one.
    prompts().message(nullptr, msg);
    return m_config.singleAppExitCode;
}

// Static and hiding QCoreApplication's versions, so reading or writing the name through
// QdApplication uses the display name.
void QdApplication::setApplicationName(const QString &name)
{
    QGuiApplication::setApplicationDisplayName(name);
}

QString QdApplication::applicationName()
{
    return QGuiApplication::applicationDisplayName();
}

void QdApplication::bailout(QSessionManager &manager)
{
    qDebug() << Q_FUNC_INFO;
    ShutdownInProgress = true;
    // Releases the manager at once, so the session can end without the user being asked.
    manager.release();
}

QdCoreApplication::QdCoreApplication(int &argc, char **argv, QdBaseAppConfig config)
    : QCoreApplication(argc, argv), QdBaseApplication(config)
{
    qDebug().noquote() << Q_FUNC_INFO << config.toString();
    if (!installSingleInstanceGuard()) {
        qCritical() << getSingleAppErrorMessage();
        // The console variant has no box to show, so it logs and exits from the constructor with
        // the configured code.
        std::exit(m_config.singleAppExitCode);
    }
}

QdCoreApplication::~QdCoreApplication() = default;
