/*
 * Implements a hot-key object that installs itself as a native event filter when it is built and
 * removes itself when it is destroyed. Every message goes to the optional logger.
 * registerShortcut() turns down empty and multi-key sequences and only translates and logs the
 * rest. Both of its overloads, and unregisterShortcut(), return false on every path. setShortcut()
 * drops the current sequence before trying the new one and keeps the new one only on success, so
 * currentSequence is never set here.
 */
#include "systemshortcut.h"

#include "uniqlogger.h"

#include <QAbstractEventDispatcher>
#include <QDebug>
#include <QWidget>

// One table shared by every instance; nothing in this file reads it or writes it.
QHash<SystemShortcut::ModsKey, SystemShortcut *> SystemShortcut::sModsKeys2ShortcutMap;

namespace
{
// Portable text does not depend on the user's language, so log lines read the same everywhere.
QString portable(const QKeySequence &seq)
{
    return seq.toString(QKeySequence::PortableText);
}
} // namespace

SystemShortcut::SystemShortcut(QWidget *window, Logger *log, QObject *parent) : QObject(parent), logger(log)
{
    init(window);
}

SystemShortcut::SystemShortcut(const QKeySequence &seq, QWidget *window, Logger *log, QObject *parent)
    : QObject(parent), logger(log)
{
    init(window);
    // Called after init(), so the event filter is already installed when a registration is tried.
    registerShortcut(seq);
}

void SystemShortcut::init(QWidget *shortcutWindow)
{
    window = shortcutWindow;
    installNewEventFilter();
}

SystemShortcut::~SystemShortcut()
{
    log(Q_FUNC_INFO, UNQL::LOG_INFO, QString(), QString());
    // With no sequence held, this only logs a warning for the empty sequence. It runs before the
    // filter is removed.
    unregisterShortcut(currentSequence);
    currentSequence = QKeySequence();
    restorePrevEventFilter();
}

void SystemShortcut::log(const char *function, int priority, const QString &text, const QString &value)
{
    if (!logger)
        return;
    *logger << UNQL::LogMessagePriorityType(priority) << function;
    if (!text.isEmpty())
        *logger << text;
    // The value is tested for null rather than empty, so an empty but non-null value is still
    // streamed, unlike an empty text.
    if (!value.isNull())
        *logger << value;
    *logger << UNQL::eom;
}

void SystemShortcut::installNewEventFilter()
{
    // Without an event dispatcher no filter is installed, and nothing installs it later.
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->installNativeEventFilter(this);
}

void SystemShortcut::restorePrevEventFilter()
{
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->removeNativeEventFilter(this);
}

bool SystemShortcut::keySeq2ModsKeys(const QKeySequence &seq, QList<quint32> &mods, QList<quint32> &keys)
{
    // No native modifier or key codes on this platform.
    for (int i = 0; i < seq.count(); ++i) {
        // One zero pair is appended per key even though the result is false, so both lists grow by
        // seq.count() whatever they already hold.
        mods.append(0);
        keys.append(0);
    }
    return false;
}

void SystemShortcut::logTranslation(const char *function, const QKeySequence &seq)
{
    QList<quint32> mods;
    QList<quint32> keys;
    // The translated lists are thrown away; only the success flag reaches the log.
    const bool translated = keySeq2ModsKeys(seq, mods, keys);
    log(function, UNQL::LOG_INFO, QStringLiteral("Result of keyseq2ModKeys transaltion: "),
        translated ? QStringLiteral("true") : QStringLiteral("false"));
}

bool SystemShortcut::registerShortcut(const QKeySequence &seq)
{
    log(Q_FUNC_INFO, UNQL::LOG_INFO, QString(), portable(seq));
    if (seq.isEmpty()) {
        log(Q_FUNC_INFO, UNQL::LOG_INFO, QStringLiteral("No shortcut sequence passed: "), portable(seq));
        qDebug() << Q_FUNC_INFO << "No shortcut sequence passed: " << portable(seq);
        return false;
    }
    // A count above one means several chords, such as "Ctrl+K, Ctrl+C"; only a single chord gets
    // as far as translation.
    if (seq.count() > 1) {
        log(Q_FUNC_INFO, UNQL::LOG_INFO, QStringLiteral("Shortcut with multiple sequences are not supported yet"),
            QString());
        qDebug() << Q_FUNC_INFO << "Shortcut with multiple sequences are not supported yet";
        return false;
    }
    logTranslation(Q_FUNC_INFO, seq);
    // No platform registration follows a translation here.
    return false;
}

bool SystemShortcut::registerShortcut(const QKeySequence &seq, quint64 window, void *displayHandle)
{
    // Only the display handle is stored; the window id is not kept.
    Q_UNUSED(window)
    display = displayHandle;
    log(Q_FUNC_INFO, UNQL::LOG_INFO, QString(), portable(seq));
    logTranslation(Q_FUNC_INFO, seq);
    // Nothing was registered, so nothing may be reported as registered.
    return false;
}

bool SystemShortcut::unregisterShortcut(const QKeySequence &seq)
{
    log(Q_FUNC_INFO, UNQL::LOG_INFO, QString(), portable(seq));
    if (seq.isEmpty()) {
        log(Q_FUNC_INFO, UNQL::LOG_WARNING, QStringLiteral("invalid / empty keyseq"), QString());
        return false;
    }
    logTranslation(Q_FUNC_INFO, seq);
    return false;
}

bool SystemShortcut::unregister()
{
    // A copy is taken, so the logged sequence is the one that was unregistered.
    const QKeySequence seq = currentSequence;
    const bool ok = unregisterShortcut(seq);
    log(Q_FUNC_INFO, UNQL::LOG_INFO, QStringLiteral("Unregistering keyseq result... ") + portable(seq),
        ok ? QStringLiteral("true") : QStringLiteral("false"));
    return ok;
}

void SystemShortcut::setShortcut(QKeySequence seq)
{
    log(Q_FUNC_INFO, UNQL::LOG_INFO, QString(), portable(seq));
    log(Q_FUNC_INFO, UNQL::LOG_INFO, QStringLiteral("First unregistering previous shortcut"),
        portable(currentSequence));
    // The old sequence is released and cleared before the new one is tried, so a failed attempt
    // leaves no shortcut at all rather than the old one.
    unregisterShortcut(currentSequence);
    currentSequence = QKeySequence();

    const bool ok = registerShortcut(seq);
    if (ok)
        currentSequence = seq;
    log(Q_FUNC_INFO, UNQL::LOG_INFO, QStringLiteral("Now trying to register new sequence ") + portable(seq),
        ok ? QStringLiteral(".... SUCCESS") : QStringLiteral(".... FAILURE!"));
}

// Returning false lets every native event carry on to Qt untouched.
bool SystemShortcut::nativeEventFilter(const QByteArray &eventType, void *message, long *result)
{
    Q_UNUSED(eventType)
    Q_UNUSED(message)
    Q_UNUSED(result)
    return false;
}

// Public, so code outside the object can fire triggered() as a registered hot key would.
void SystemShortcut::emitSignal()
{
    emit triggered();
}
