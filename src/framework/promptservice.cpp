/*
 * Routes every modal question, dialog, tray message, sound and launch through one replaceable
 * service, and queues questions that must not run inside a signal delivery. Posted asks wait in a
 * queue owned by the service, and each runs on its own turn of the event loop, one at a time. An
 * ask whose key is already held is dropped, and one whose context object died is skipped. The
 * default service builds real Qt dialogs on the heap, parents them to the asking window and runs
 * them modally. It closes a message box with its cancel answer when the subject it is about ends
 * or is destroyed.
 */
#include "promptservice.h"

#include "media/mediamodule.h"
#include "titleroom.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QStyle>
#include <QThread>

#include <algorithm>
#include <deque>
#include <initializer_list>

namespace
{
// The installed service is not owned; while this is null, instance() falls back to the default
// one.
PromptService *g_installed = nullptr;

// The window a question belongs to: the one that asks, else the one the user
// is in. A box of a window shows above it, also above a window that stays
// on top; a box of none may open behind the window that waits for it.
QWidget *asker(QWidget *parent)
{
    return parent ? parent : QApplication::activeWindow();
}
} // namespace

// The asks posted and not run yet, and whether one is open. The queued calls
// go to the runner, and with it when the service goes.
class PromptService::PostedAsks
{
public:
    // One queued question: the object it depends on, whether a context was given at all (so a null
    // context is told apart from one that died), its key and the callable.
    struct Ask {
        QPointer<QObject> context;
        bool hasContext = false;
        QString key;
        std::function<void()> run;
    };

    // Target of the queued invocations, so an invocation not yet delivered is dropped along with
    // this object; runNext() also watches it to learn whether the service was destroyed during an
    // ask.
    QObject runner;
    std::deque<Ask> waiting;
    // Meaningful only while open is true.
    QString openKey;
    bool open = false;
    // True while a queued runNext() is pending, so at most one sits in the event queue.
    bool scheduled = false;

    // A key counts as held while its ask is running, or while it waits with a live context or
    // none; a waiting ask whose context died does not block a new one with the same key.
    bool holds(const QString &key) const
    {
        if (open && openKey == key)
            return true;
        return std::any_of(waiting.cbegin(), waiting.cend(),
                           [&key](const Ask &a) { return a.key == key && (!a.hasContext || a.context); });
    }

    // The next ask runs on a turn of the event loop of its own.
    void schedule()
    {
        // Nothing is queued while an ask is open, because runNext() calls schedule() itself once
        // that ask returns; an ask posted from inside the nested event loop of an open one
        // therefore never runs nested.
        if (scheduled || open || waiting.empty())
            return;
        scheduled = true;
        QMetaObject::invokeMethod(
            &runner,
            [this] {
                scheduled = false;
                runNext();
            },
            Qt::QueuedConnection);
    }

    void runNext()
    {
        // Asks whose context died are discarded here and the loop moves on, so the first live ask
        // still runs in this turn.
        while (!open && !waiting.empty()) {
            Ask ask = std::move(waiting.front());
            waiting.pop_front();
            if (ask.hasContext && !ask.context)
                continue;
            // Marked open before running, so holds() drops a same-key post made during the ask and
            // schedule() stays idle until it returns.
            open = true;
            openKey = ask.key;
            // ask.run() spins a modal event loop; if the service is destroyed meanwhile, runner
            // goes with it and no member may be touched afterwards.
            const QPointer<QObject> alive(&runner);
            ask.run();
            if (!alive)
                return; // the service went while its question was open
            open = false;
            openKey.clear();
            // Only one ask runs per turn; the rest wait for the next queued call.
            schedule();
            return;
        }
    }
};

PromptService::PromptService() = default;

PromptService::~PromptService() = default;

void PromptService::post(QObject *context, const QString &key, std::function<void()> ask)
{
    // Created at the first post(), so the runner belongs to the thread of that call.
    if (!posted)
        posted = std::make_unique<PostedAsks>();
    Q_ASSERT(QThread::currentThread() == posted->runner.thread());
    // An empty callable, or a key already held, is ignored.
    if (!ask || posted->holds(key))
        return;
    PostedAsks::Ask a;
    a.context = context;
    a.hasContext = context != nullptr;
    a.key = key;
    a.run = std::move(ask);
    posted->waiting.push_back(std::move(a));
    posted->schedule();
}

void PromptService::postMessage(QWidget *parent, const Message &msg)
{
    const QPointer<QWidget> asking(parent);
    // Records whether a subject was given at post time, so the ask can tell a subject destroyed
    // since then (pointer now null) from a message that never had one.
    const bool about = msg.subject;
    // Keyed by title and text, so the same warning posted twice while the first waits or is open
    // is shown once. The parent widget is the context: if it is destroyed first the ask is
    // skipped, and with no parent it always runs, above the active window.
    post(parent, QStringLiteral("message\n%1\n%2").arg(msg.title, msg.text), [this, asking, msg, about] {
        // A subject that went before its turn came leaves nothing to ask.
        if (!about || (msg.subject && !msg.subject->isGone()))
            message(asking, msg);
    });
}

bool PromptService::isPosted(const QString &key) const
{
    return posted && posted->holds(key);
}

QMessageBox::StandardButton PromptService::cancelAnswer(QMessageBox::StandardButtons buttons)
{
    // Cancel wins whenever offered, e.g. Yes|No|Cancel gives Cancel.
    if (buttons & QMessageBox::Cancel)
        return QMessageBox::Cancel;
    QList<QMessageBox::StandardButton> offered;
    // Collects each standard button set in buttons by walking the flag bits from lowest to
    // highest.
    for (uint b = QMessageBox::FirstButton; b <= QMessageBox::LastButton; b <<= 1) {
        if (buttons & b)
            offered << QMessageBox::StandardButton(b);
    }
    if (offered.size() == 1)
        return offered.constFirst();
    // One button of a kind, as a message box picks its Escape button.
    const auto single = [&offered](std::initializer_list<QMessageBox::StandardButton> kind) {
        QMessageBox::StandardButton found = QMessageBox::NoButton;
        for (QMessageBox::StandardButton b : offered) {
            if (std::find(kind.begin(), kind.end(), b) == kind.end())
                continue;
            if (found != QMessageBox::NoButton)
                return QMessageBox::NoButton;
            found = b;
        }
        return found;
    };
    const QMessageBox::StandardButton rejecting = single({QMessageBox::Close, QMessageBox::Abort});
    if (rejecting != QMessageBox::NoButton)
        return rejecting;
    // Yes|No gives No; Yes|No|NoToAll gives NoButton, because two of that kind are offered;
    // Ok|Help also gives NoButton.
    return single({QMessageBox::No, QMessageBox::NoToAll});
}

PromptService &PromptService::instance()
{
    // Built on the first call and kept until program exit; an installed service takes precedence
    // without being owned.
    static DefaultPromptService defaultService;
    return g_installed ? *g_installed : defaultService;
}

void PromptService::setInstance(PromptService *service)
{
    g_installed = service;
}

QMessageBox::StandardButton PromptService::information(QWidget *parent, const QString &title, const QString &text)
{
    Message msg;
    msg.kind = Kind::Information;
    msg.title = title;
    msg.text = text;
    return message(parent, msg);
}

QMessageBox::StandardButton PromptService::warning(QWidget *parent, const QString &title, const QString &text)
{
    Message msg;
    msg.kind = Kind::Warning;
    msg.title = title;
    msg.text = text;
    return message(parent, msg);
}

QMessageBox::StandardButton PromptService::critical(QWidget *parent, const QString &title, const QString &text)
{
    Message msg;
    msg.kind = Kind::Critical;
    msg.title = title;
    msg.text = text;
    return message(parent, msg);
}

QMessageBox::StandardButton PromptService::question(QWidget *parent, const QString &title, const QString &text,
                                                    QMessageBox::StandardButtons buttons,
                                                    QMessageBox::StandardButton defaultButton)
{
    Message msg;
    msg.kind = Kind::Question;
    msg.title = title;
    msg.text = text;
    msg.buttons = buttons;
    msg.defaultButton = defaultButton;
    return message(parent, msg);
}

QMessageBox::StandardButton DefaultPromptService::message(QWidget *parent, const Message &msg)
{
    // Computed before anything is shown, because it is both the answer when the subject is already
    // gone and the code the box is closed with later.
    const QMessageBox::StandardButton cancel = cancelAnswer(msg.buttons);
    if (msg.subject && msg.subject->isGone())
        return cancel;
    // On the heap: the window that asks may go while the box waits, and
    // takes the box with it.
    QPointer<QMessageBox> box = messageBox(parent, msg).release();
    if (msg.subject) {
        // Its subject gone, the box closes with its cancel.
        const auto close = [box, cancel] {
            if (box)
                box->done(cancel);
        };
        // The box is the connection context, so both connections go when the box is deleted; ended
        // and destroyed each close it, whichever comes first.
        QObject::connect(msg.subject, &PromptSubject::ended, box, close);
        QObject::connect(msg.subject, &QObject::destroyed, box, close);
    }
    // exec() returns the StandardButton value of the button pressed, or the code close passed to
    // done().
    const int answer = box->exec();
    delete box;
    return static_cast<QMessageBox::StandardButton>(answer);
}

std::unique_ptr<QMessageBox> DefaultPromptService::messageBox(QWidget *parent, const Message &msg)
{
    // Information stays as the fallback for a kind value the switch does not cover.
    QMessageBox::Icon icon = QMessageBox::Information;
    switch (msg.kind) {
    case Kind::Information:
        icon = QMessageBox::Information;
        break;
    case Kind::Warning:
        icon = QMessageBox::Warning;
        break;
    case Kind::Critical:
        icon = QMessageBox::Critical;
        break;
    case Kind::Question:
        icon = QMessageBox::Question;
        break;
    }
    auto box = std::make_unique<QMessageBox>(icon, msg.title, msg.text, msg.buttons, asker(parent));
    box->setTextFormat(msg.format);
    if (msg.defaultButton != QMessageBox::NoButton)
        box->setDefaultButton(msg.defaultButton);
    // A label for a button not among msg.buttons is ignored, since button() returns null for it.
    for (auto it = msg.buttonTexts.cbegin(); it != msg.buttonTexts.cend(); ++it) {
        if (QAbstractButton *b = box->button(it.key()))
            b->setText(it.value());
    }
    return box;
}

QString DefaultPromptService::getText(QWidget *parent, const QString &title, const QString &label,
                                      const QString &initial, bool password, bool *ok)
{
    // On the heap, as a message box is.
    QPointer<QInputDialog> dialog = textDialog(parent, title, label, initial, password).release();
    const bool accepted = dialog->exec() == QDialog::Accepted && dialog;
    const QString text = accepted ? dialog->textValue() : QString();
    delete dialog;
    // ok may be null when the caller does not need it; the text is empty whenever the dialog was
    // not accepted.
    if (ok)
        *ok = accepted;
    return text;
}

std::unique_ptr<QInputDialog> DefaultPromptService::textDialog(QWidget *parent, const QString &title,
                                                               const QString &label, const QString &initial,
                                                               bool password)
{
    // As QInputDialog::getText() builds it.
    auto dialog = std::make_unique<QInputDialog>(asker(parent));
    dialog->setWindowTitle(title);
    dialog->setLabelText(label);
    dialog->setTextValue(initial);
    dialog->setTextEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
    // Its field is wide enough for the window to show its whole title (the
    // dialog's layout sets the window's least width from its contents).
    if (auto *field = dialog->findChild<QLineEdit *>()) {
        const QStyle *style = dialog->style();
        // Subtracting the layout's side margins from the width TitleRoom::width() gives for the
        // dialog yields the field width that makes the window that wide; qMax keeps any larger
        // minimum the field already had.
        const int margins = style->pixelMetric(QStyle::PM_LayoutLeftMargin, nullptr, dialog.get()) +
                            style->pixelMetric(QStyle::PM_LayoutRightMargin, nullptr, dialog.get());
        field->setMinimumWidth(qMax(field->minimumWidth(), TitleRoom::width(dialog.get()) - margins));
    }
    return dialog;
}

int DefaultPromptService::execDialog(QDialog *dialog)
{
    // A null dialog counts as rejected without showing anything.
    return dialog ? dialog->exec() : int(QDialog::Rejected);
}

QString DefaultPromptService::getOpenFileName(QWidget *parent, const QString &caption, const QString &dir,
                                              const QString &filter)
{
    return QFileDialog::getOpenFileName(asker(parent), caption, dir, filter);
}

QString DefaultPromptService::getTypedOpenFileName(QWidget *parent, const QString &caption, const QString &dir,
                                                   const QString &filter)
{
    QFileDialog dialog(asker(parent), caption, dir, filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // AnyFile, unlike the static getOpenFileName(), hands back a name that does not exist;
    // cancelling, or selecting nothing, gives an empty string.
    dialog.setFileMode(QFileDialog::AnyFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

QString DefaultPromptService::getSaveFileName(QWidget *parent, const QString &caption, const QString &dir,
                                              const QString &filter)
{
    return QFileDialog::getSaveFileName(asker(parent), caption, dir, filter);
}

QString DefaultPromptService::getExistingDirectory(QWidget *parent, const QString &caption, const QString &dir)
{
    return QFileDialog::getExistingDirectory(asker(parent), caption, dir);
}

void DefaultPromptService::showTrayMessage(QSystemTrayIcon *tray, const QString &title, const QString &text,
                                           QSystemTrayIcon::MessageIcon icon, int msecs)
{
    if (tray)
        tray->showMessage(title, text, icon, msecs);
}

void DefaultPromptService::playSound(const QString &file)
{
    // Without the media module the sound just does not play (its load
    // failure is logged once).
    if (DesklineMedia::Module *media = DesklineMedia::module())
        media->playSound(file);
}

void DefaultPromptService::execMenu(QMenu *menu, const QPoint &globalPos)
{
    // menu must be non-null; exec() blocks until an entry is chosen or the menu is dismissed.
    menu->exec(globalPos);
}

bool DefaultPromptService::openUrl(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

bool DefaultPromptService::startDetached(const QString &program, const QStringList &arguments,
                                         const QString &workingDirectory)
{
    return QProcess::startDetached(program, arguments, workingDirectory);
}
