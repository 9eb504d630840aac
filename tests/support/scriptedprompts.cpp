/*
 * Implements the scripted PromptService: the constructor installs this object as the service
 * instance and the destructor clears it. Each prompt call first records what was asked in a public
 * list, then takes its answer from the matching private queue, falling back to a non-blocking
 * default when that queue is empty. message() can run a whileOpen() callback while the box counts
 * as open, and settle() posts a marker and pumps events until it runs.
 */
#include "scriptedprompts.h"

#include "conditionwait.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QTest>

ScriptedPrompts::ScriptedPrompts()
{
    PromptService::setInstance(this);
}

ScriptedPrompts::~ScriptedPrompts()
{
    PromptService::setInstance(nullptr);
}

QStringList ScriptedPrompts::texts() const
{
    QStringList out;
    for (const Shown &s : shown)
        out << s.message.text;
    return out;
}

bool ScriptedPrompts::settle(QObject *context)
{
    bool reached = false;
    // The marker goes through post() like any prompt, so with in-order delivery it runs only after
    // everything posted earlier; the loop pumps events in 20 ms steps until then or until
    // kConditionWaitMs passes.
    post(context, QStringLiteral("settle"), [&reached] { reached = true; });
    QElapsedTimer t;
    t.start();
    while (!reached && t.elapsed() < testsupport::kConditionWaitMs)
        QTest::qWait(20);
    return reached;
}

void ScriptedPrompts::clear()
{
    shown.clear();
    openTitles.clear();
    textRequests.clear();
    fileRequests.clear();
    trayMessages.clear();
    sounds.clear();
    urls.clear();
    programs.clear();
    menus.clear();
    m_buttons.clear();
    m_texts.clear();
    m_files.clear();
    dialogRequests.clear();
    m_dialogs.clear();
    m_whileOpen.clear();
}

int ScriptedPrompts::execDialog(QDialog *dialog)
{
    if (!dialog)
        return QDialog::Rejected;
    // A null dialog is neither recorded nor shown; an unscripted one is recorded but rejected
    // without being opened.
    dialogRequests.append(dialog->objectName());
    if (m_dialogs.isEmpty())
        return QDialog::Rejected;
    // Shown window-modal rather than through exec(), so the script runs here
    // and the dialog's own buttons decide its result.
    dialog->setResult(QDialog::Rejected);
    dialog->open();
    m_dialogs.dequeue()(dialog);
    // A script that leaves the dialog open ends it as rejected, so no dialog stays open after the
    // call.
    if (dialog->isVisible())
        dialog->reject();
    return dialog->result();
}

QMessageBox::StandardButton ScriptedPrompts::message(QWidget *, const Message &msg)
{
    // A box whose subject is already gone is not recorded and gets its cancel answer at once,
    // without using a queued answer.
    if (msg.subject && msg.subject->isGone())
        return cancelAnswer(msg.buttons);
    QMessageBox::StandardButton answer = QMessageBox::NoButton;
    if (!m_buttons.isEmpty()) {
        answer = m_buttons.dequeue();
    } else if (msg.defaultButton != QMessageBox::NoButton) {
        answer = msg.defaultButton;
    } else {
        // Example: with Yes|No offered, no default and nothing queued, the answer is Yes; if none
        // of the four is offered, it stays NoButton.
        for (QMessageBox::StandardButton b :
             {QMessageBox::Ok, QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}) {
            if (msg.buttons & b) {
                answer = b;
                break;
            }
        }
    }
    // The index is kept, and checked against shown.size() below, because the callback may call
    // clear() and empty the list.
    const int index = shown.size();
    shown.append({msg, answer, false});
    // Only the first queued whileOpen entry whose title suffix matches is taken; the others stay
    // queued.
    for (int i = 0; i < m_whileOpen.size(); ++i) {
        if (!msg.title.endsWith(m_whileOpen.at(i).first))
            continue;
        const std::function<void()> meanwhile = m_whileOpen.takeAt(i).second;
        openTitles << msg.title;
        // Its subject going closes it at once, as the real box.
        QObject closing;
        const auto close = [this, index, &msg] {
            // The closedItself flag lets close run only once, since ended and destroyed may both
            // fire.
            if (index < shown.size() && !shown.at(index).closedItself) {
                shown[index].closedItself = true;
                shown[index].answer = cancelAnswer(msg.buttons);
                openTitles.removeOne(msg.title);
            }
        };
        if (msg.subject) {
            QObject::connect(msg.subject, &PromptSubject::ended, &closing, close);
            QObject::connect(msg.subject, &QObject::destroyed, &closing, close);
        }
        meanwhile();
        if (index < shown.size()) {
            if (!shown.at(index).closedItself)
                openTitles.removeOne(msg.title);
            // The answer is read again because close may have replaced it with the cancel answer.
            answer = shown.at(index).answer;
        }
        break;
    }
    return answer;
}

QString ScriptedPrompts::getText(QWidget *, const QString &title, const QString &label, const QString &initial, bool,
                                 bool *ok)
{
    textRequests.append({title, label});
    // Unscripted, it reports not ok and hands back the initial text.
    if (m_texts.isEmpty()) {
        if (ok)
            *ok = false;
        return initial;
    }
    const auto next = m_texts.dequeue();
    if (ok)
        *ok = next.second;
    return next.first;
}

QString ScriptedPrompts::getOpenFileName(QWidget *, const QString &caption, const QString &, const QString &)
{
    // All three file dialogs share one queue, so queued paths must follow the order of the calls;
    // unscripted, each returns an empty path, as a cancelled dialog does.
    fileRequests << caption;
    return m_files.isEmpty() ? QString() : m_files.dequeue();
}

QString ScriptedPrompts::getSaveFileName(QWidget *, const QString &caption, const QString &, const QString &)
{
    fileRequests << caption;
    return m_files.isEmpty() ? QString() : m_files.dequeue();
}

QString ScriptedPrompts::getExistingDirectory(QWidget *, const QString &caption, const QString &)
{
    fileRequests << caption;
    return m_files.isEmpty() ? QString() : m_files.dequeue();
}

void ScriptedPrompts::showTrayMessage(QSystemTrayIcon *, const QString &title, const QString &text,
                                      QSystemTrayIcon::MessageIcon icon, int msecs)
{
    trayMessages.append({title, text, icon, msecs});
}

void ScriptedPrompts::playSound(const QString &file)
{
    sounds << file;
}

void ScriptedPrompts::execMenu(QMenu *menu, const QPoint &)
{
    // The menu is recorded but not run; the QPointer becomes null if the menu is deleted.
    menus << QPointer<QMenu>(menu);
}

bool ScriptedPrompts::openUrl(const QUrl &url)
{
    urls << url;
    return true;
}

bool ScriptedPrompts::startDetached(const QString &program, const QStringList &arguments,
                                    const QString &workingDirectory)
{
    // programs and programDirs grow together, so their entries pair by index; the result is
    // whatever setStartDetachedResult() last set, true by default.
    programs.append({program, arguments});
    programDirs.append(workingDirectory);
    return m_startResult;
}
