// What a logged-in window shows in the interface language of the settings:
// the texts of the helpers the window's parts share (the directory's context
// menu, the window title's marks, the service buttons' tool tips), Qt's own
// button texts in the real dialogs and questions ("Annulla", "Sì"), and
// dates with the day and month names and the order of that language (chat
// bubbles, the call-history date filter, the queues' statistics period).
#include "callsview/calllines.h"
#include "directory/directoryroles.h"
#include "directoryview/directoryactions.h"
#include "messagingview/messagingpanel.h"
#include "messagingview/wdgchat.h"
#include "messagingview/wdgchatmsg.h"
#include "messagingview/wdgchatpanel.h"
#include "modalanswerer.h"
#include "phone/phonebackends.h"
#include "queuesview/mspmainwidget.h"
#include "scriptedprompts.h"
#include "sessionfixture.h"
#include "testhelpers.h"
#include "testmain.h"
#include "widgets/customtreeview.h"
#include "widgets/wdgincomingcallline.h"

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>

#include <memory>

using namespace sessiontest;

namespace
{
// The texts of a modal window's buttons as shown, without the shortcut marks.
QStringList buttonTexts(QWidget *modal)
{
    QStringList texts;
    for (QAbstractButton *b : modal->findChildren<QAbstractButton *>()) {
        if (b->isVisible())
            texts << b->text().remove(QLatin1Char('&'));
    }
    texts.sort();
    return texts;
}

// A text whole in its label: the label's painted width holds it.
bool shownWhole(const QLabel *label)
{
    return label->isVisible() && label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width();
}

wdgChatMsg *bubbleOf(wdgChat *chat, const QString &id)
{
    for (wdgChatMsg *bubble : chat->bubbles()) {
        if (bubble->getId() == id)
            return bubble;
    }
    return nullptr;
}

// A window started in `language` (of the settings file it reads when it
// starts), logged in and on the screen; null when it is not.
std::unique_ptr<MPGui> windowIn(const SessionFixture &f, int language)
{
    f.writeCtiSettings({{QStringLiteral("Language"), language}});
    auto w = std::make_unique<MPGui>(f.config());
    if (!startAndLogin(*w) || !QTest::qWaitForWindowExposed(w.get()))
        return nullptr;
    return w;
}

// Shows the page `page` of the lists, as a click on its tab does.
void showPage(MPGui &w, const QString &page)
{
    widgetOf<QTabWidget>(w, QStringLiteral("tabContactsWidget"))->setCurrentWidget(widgetOf<QWidget>(w, page));
}
} // namespace

class TestSessionInterfaceLanguage : public QObject
{
    Q_OBJECT
private slots:
    void directoryMenuAndTitle_data();
    void directoryMenuAndTitle();
    void dialogButtons_data();
    void dialogButtons();
    void twoCallsQuestion();
    void chatDate_data() { datesTable(); }
    void chatDate();
    void historyFilterDate_data() { datesTable(); }
    void historyFilterDate();
    void queuesPeriod_data() { datesTable(); }
    void queuesPeriod();

private:
    static void datesTable();
};

void TestSessionInterfaceLanguage::directoryMenuAndTitle_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("call");       // the menu's call entry on extension 203, as painted
    QTest::addColumn<QString>("dndMark");    // the title's mark while do-not-disturb is on
    QTest::addColumn<QString>("dndToolTip"); // the button's tool tip then
    QTest::newRow("Italian") << 0 << QStringLiteral("Chiama: 203") << QStringLiteral(" - DND attivo")
                             << QStringLiteral("Do Not Disturb attivo");
    QTest::newRow("English") << 1 << QStringLiteral("Call: 203") << QStringLiteral(" - DND on")
                             << QStringLiteral("Do not disturb is on");
    QTest::newRow("Spanish") << 2 << QStringLiteral("Llamar: 203") << QStringLiteral(" - No molestar activado")
                             << QStringLiteral("No molestar activado");
}

// The extensions' context menu on a colleague's row, then do-not-disturb
// switched on from its button.
void TestSessionInterfaceLanguage::directoryMenuAndTitle()
{
    QFETCH(int, language);
    QFETCH(QString, call);
    QFETCH(QString, dndMark);
    QFETCH(QString, dndToolTip);
    SessionFixture f;
    ScriptedPrompts prompts; // the menu is built and kept, not run
    const auto w = windowIn(f, language);
    QVERIFY(w);
    showPage(*w, QStringLiteral("extTabWidget"));
    auto *extensions = widgetOf<CustomTreeView>(*w, QStringLiteral("tvExtensions"));
    const auto rowOf203 = [extensions] {
        QAbstractItemModel *m = extensions->model();
        for (int r = 0; m && r < m->rowCount(); ++r) {
            if (m->index(r, 0).data(DirRole::Extension).toString() == QLatin1String("203"))
                return m->index(r, 0);
        }
        return QModelIndex();
    };
    QTRY_VERIFY(rowOf203().isValid());
    extensions->setCurrentIndex(rowOf203());
    emit extensions->customContextMenuRequested(extensions->visualRect(rowOf203()).center());
    QMenu *menu = w->directoryActions()->lastMenu(extensions);
    QVERIFY(menu);
    QCOMPARE(prompts.menus.size(), 1);
    // One call entry per number of the colleague; a menu paints each text
    // without the shortcut's mark.
    QStringList calls;
    for (QAction *a : menu->actions()) {
        if (a->objectName() == QLatin1String("ctxCall"))
            calls << a->text().remove(QLatin1Char('&'));
    }
    QVERIFY2(calls.contains(call), qPrintable(calls.join(QStringLiteral(", "))));

    const QString plain = w->windowTitle();
    auto *dnd = widgetOf<QPushButton>(*w, "btnDnd");
    QTRY_VERIFY_WITH_TIMEOUT(dnd->isVisible() && dnd->isEnabled(), 10000);
    testsupport::clickButton(*w, QStringLiteral("btnDnd"));
    QTRY_COMPARE_WITH_TIMEOUT(w->windowTitle(), plain + dndMark, 5000);
    QTRY_COMPARE(dnd->toolTip(), dndToolTip);
}

void TestSessionInterfaceLanguage::dialogButtons_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QStringList>("buttons");
    QTest::newRow("Italian") << 0 << QStringList{QStringLiteral("Annulla"), QStringLiteral("OK")};
    QTest::newRow("English") << 1 << QStringList{QStringLiteral("Cancel"), QStringLiteral("OK")};
    QTest::newRow("Spanish") << 2 << QStringList{QStringLiteral("Aceptar"), QStringLiteral("Cancelar")};
}

// The dialog that asks for the number to forward the calls to.
void TestSessionInterfaceLanguage::dialogButtons()
{
    QFETCH(int, language);
    QFETCH(QStringList, buttons);
    SessionFixture f;
    QStringList shown;
    testsupport::ModalAnswerer answerer([&shown](QWidget *modal) {
        shown = buttonTexts(modal);
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    const auto w = windowIn(f, language);
    QVERIFY(w);
    testsupport::clickButton(*w, QStringLiteral("btnRedirect"));
    QCOMPARE(answerer.answered(), 1);
    QCOMPARE(shown, buttons);
}

// A second call rings while the user talks: answering it asks first.
void TestSessionInterfaceLanguage::twoCallsQuestion()
{
    SessionFixture f;
    MctiConfig c = f.config(QStringLiteral("demo"), QStringLiteral("demo"), 1);
    c.account.set(QStringLiteral("201"));
    QString text;
    QStringList shown;
    testsupport::ModalAnswerer answerer([&](QWidget *modal) {
        text = modal->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))->text();
        shown = buttonTexts(modal);
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    MPGui w{c};
    QVERIFY(startAndLogin(w));
    QTRY_VERIFY(w.phoneBackends()->deskPhone());
    CallLines *calls = w.callLines();
    f.sim->injectIncomingCall(QStringLiteral("00612345678"), QStringLiteral("201"));
    QTRY_COMPARE(calls->ringingLines().size(), 1);
    testsupport::clickButton(*calls->ringingLines().first(), QStringLiteral("btnAnswerCall"));
    QTRY_COMPARE(calls->activeLines().size(), 1);
    QTRY_VERIFY(calls->ringingLines().isEmpty());

    f.sim->injectIncomingCall(QStringLiteral("00698765432"), QStringLiteral("201"));
    QTRY_COMPARE(calls->ringingLines().size(), 1);
    testsupport::clickButton(*calls->ringingLines().first(), QStringLiteral("btnAnswerCall"));
    QCOMPARE(answerer.answered(), 1);
    QVERIFY(text.startsWith(QStringLiteral("Attualmente si è impegnati in un'altra conversazione.")));
    QCOMPARE(shown, (QStringList{QStringLiteral("No"), QStringLiteral("Sì")}));
    // Declined: the call in progress goes on.
    QCOMPARE(calls->activeLines().size(), 1);
}

// The same dates in each language.
void TestSessionInterfaceLanguage::datesTable()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("chatDay");      // a message of Saturday 12 December 2026
    QTest::addColumn<QString>("filterDate");   // the date filter set to 5 December 2026
    QTest::addColumn<QStringList>("dayNames"); // Monday to Sunday, short
    QTest::newRow("Italian") << 0 << QStringLiteral("sab 12 dic 2026") << QStringLiteral("05/12/26")
                             << QStringList{"lun", "mar", "mer", "gio", "ven", "sab", "dom"};
    QTest::newRow("English") << 1 << QStringLiteral("Sat 12 Dec 2026") << QStringLiteral("05/12/2026")
                             << QStringList{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    QTest::newRow("Spanish") << 2 << QStringLiteral("sáb 12 dic 2026") << QStringLiteral("5/12/26")
                             << QStringList{"lun", "mar", "mié", "jue", "vie", "sáb", "dom"};
}

// A chat message's bubble, opened from the chat list.
void TestSessionInterfaceLanguage::chatDate()
{
    QFETCH(int, language);
    QFETCH(QString, chatDay);
    SessionFixture f;
    const auto w = windowIn(f, language);
    QVERIFY(w);
    QTRY_VERIFY(w->messagingPanel()->chat()->isChatConnected());
    showPage(*w, QStringLiteral("chatTabWidget"));
    const QDateTime sent(QDate(2026, 12, 12), QTime(12, 0, 5), Qt::UTC);
    QJsonObject message;
    message.insert(QStringLiteral("id"), QStringLiteral("dated-1"));
    message.insert(QStringLiteral("sender"), QStringLiteral("Luca"));
    message.insert(QStringLiteral("exten"), QStringLiteral("202"));
    message.insert(QStringLiteral("body"), QStringLiteral("ciao"));
    message.insert(QStringLiteral("time"), sent.toString(Qt::ISODateWithMs));
    message.insert(QStringLiteral("direction"), 0); // received
    message.insert(QStringLiteral("type"), 0);
    QVERIFY(f.sim->sendRawEvent(QStringLiteral("201"), QStringLiteral("chatMessage"), message));
    auto *panel = widgetOf<wdgChatPanel>(*w, QStringLiteral("chatPanel"));
    QTRY_VERIFY(panel->chatFor(QStringLiteral("202")));
    wdgChat *chat = panel->chatFor(QStringLiteral("202"));
    QListWidgetItem *item = panel->getChatSession(chat)->item;
    QListWidget *list = item->listWidget();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
    QTRY_VERIFY(chat->isVisible());
    wdgChatMsg *bubble = nullptr;
    QTRY_VERIFY((bubble = bubbleOf(chat, QStringLiteral("dated-1"))) && bubble->isVisible());
    auto *time = bubble->findChild<QLabel *>(QStringLiteral("lblTime"));
    QCOMPARE(time->text(), chatDay + sent.toLocalTime().toString(QStringLiteral(" HH:mm:ss")));
    QTRY_VERIFY(shownWhole(time));
}

// The call history's date filter, as the user sets it.
void TestSessionInterfaceLanguage::historyFilterDate()
{
    QFETCH(int, language);
    QFETCH(QString, filterDate);
    SessionFixture f;
    const auto w = windowIn(f, language);
    QVERIFY(w);
    showPage(*w, QStringLiteral("cdrTabWidget"));
    QDateEdit *from = nullptr;
    QTRY_VERIFY((from = widgetOf<QDateEdit>(*w, QStringLiteral("cdrDateFrom"))) && from->isVisible());
    from->setDate(QDate(2026, 12, 5));
    QCOMPARE(from->text(), filterDate);
}

// The queues' statistics period: its first day named in the language, in
// the queues tab and in the supervisor's panel.
void TestSessionInterfaceLanguage::queuesPeriod()
{
    QFETCH(int, language);
    QFETCH(QStringList, dayNames);
    SessionFixture f;
    const auto w = windowIn(f, language);
    QVERIFY(w);
    // The panel, opened by its button.
    auto *open = widgetOf<QPushButton>(*w, QStringLiteral("btnSVP"));
    QTRY_VERIFY(open->isEnabled());
    open->click();
    MspMainWidget *supervisor = w->supervisorPanelWidget();
    QVERIFY(supervisor);
    QTRY_VERIFY(supervisor->periodFrom().isValid());
    const QDateTime start = supervisor->periodFrom();
    const QString period =
        dayNames.at(start.date().dayOfWeek() - 1) + start.toString(QStringLiteral(" dd/MM/yy hh:mm"));
    QLabel *inTab = nullptr;
    for (QLabel *label : w->findChildren<QLabel *>(QStringLiteral("lblFromPeriod"))) {
        if (!supervisor->isAncestorOf(label))
            inTab = label;
    }
    QVERIFY(inTab);
    QTRY_COMPARE(inTab->text(), period);
    QCOMPARE(supervisor->findChild<QLabel *>(QStringLiteral("lblFromPeriod"))->text(), period);
}

DESKLINE_TEST_MAIN(TestSessionInterfaceLanguage)
#include "tst_session_interfacelanguage.moc"
