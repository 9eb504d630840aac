// Texts from the PBX on the window logged in to the simulated PBX: an
// ordinary caller shows whole; a hostile caller name or chat extension
// (overlong, turned around by U+202E, with NUL) arrives cut and cleaned, is
// shown elided, and never makes the window wider; a caller name with line
// and paragraph separators, invisible characters and a stack of combining
// marks shows on one line, as much as it is.
#include "calls/callmodel.h"
#include "callsview/calllines.h"
#include "messagingview/chatcontroller.h"
#include "messagingview/messagingpanel.h"
#include "messagingview/wdgchat.h"
#include "messagingview/wdgchatpanel.h"
#include "peertext.h"
#include "scriptedprompts.h"
#include "sessionfixture.h"
#include "settings/msettingsstore.h"
#include "testmain.h"
#include "widgets/peerlabel.h"
#include "widgets/wdgactiveline.h"
#include "widgets/wdgballoonmessage.h"
#include "widgets/wdgincomingcallline.h"

#include <QListWidget>
#include <QScreen>
#include <QTabWidget>

using namespace sessiontest;

namespace
{

const QChar rlo(0x202e);
const QChar nul(0);

bool cleanText(const QString &text)
{
    return !text.contains(rlo) && !text.contains(nul);
}

// The window logged in as the demo user and shown on screen.
bool onScreen(MPGui &w, SessionFixture &f)
{
    if (!startAndLogin(w))
        return false;
    useDemoAccount(w, *f.sim);
    w.show();
    return QTest::qWaitFor([&w] { return w.isVisible(); }, testsupport::kConditionWaitMs);
}

} // namespace

class TestSessionPeerText : public QObject
{
    Q_OBJECT

private slots:
    void ordinaryCallerShownWhole();
    void hugeCallerName();
    void hostileChatExtension();
    void separatorsAndInvisiblesInACallerName();
};

// A caller's name and number of an ordinary length show whole on the lines
// of a window at its own size, ringing and in conversation: the party's
// column has its share of the line.
void TestSessionPeerText::ordinaryCallerShownWhole()
{
    SessionFixture f;
    ScriptedPrompts prompts;
    f.sim->setRingTimeout(600000);
    MPGui w{f.config()};
    QVERIFY(onScreen(w, f));
    CallLines *calls = w.callLines();
    QVERIFY(!f.sim
                 ->injectIncomingCall(QStringLiteral("0612345678"), QStringLiteral("201"), QString(),
                                      QStringLiteral("Mario Verdi"))
                 .isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(calls->ringingLines().size(), 1, 30000);
    const auto shownWhole = [](QWidget *line) {
        auto *speaker = line->findChild<QLabel *>(QStringLiteral("lblSpeaker"));
        auto *number = line->findChild<QLabel *>(QStringLiteral("lblNum"));
        return speaker && number && speaker->isVisible() &&
               PeerLabel::shownText(speaker) == QLatin1String("Mario Verdi") &&
               PeerLabel::shownText(number) == QLatin1String("0612345678");
    };
    QTRY_VERIFY(shownWhole(calls->ringingLines().first()));
    QVERIFY(f.sim->answerRinging(QStringLiteral("201")));
    QTRY_COMPARE_WITH_TIMEOUT(calls->activeLines().size(), 1, 30000);
    QTRY_VERIFY(shownWhole(calls->activeLines().first()));
}

void TestSessionPeerText::hugeCallerName()
{
    SessionFixture f;
    ScriptedPrompts prompts;
    f.sim->setRingTimeout(600000);
    MPGui w{f.config()};
    QVERIFY(onScreen(w, f));
    QTest::qWait(0);
    const QSize before = w.size();
    const int screenWidth = w.screen()->availableGeometry().width();
    CallLines *calls = w.callLines();
    CallModel *model = w.callModel();

    // A 1 MB name, turned around and with a NUL inside.
    const QString name = rlo + QStringLiteral("Mario") + nul + QStringLiteral(" Verdi ") + QString(1024 * 1024, 'W');
    QVERIFY(!f.sim->injectIncomingCall(QStringLiteral("0612345678"), QStringLiteral("201"), QString(), name).isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(calls->ringingLines().size(), 1, 30000);
    wdgIncomingCallLine *line = calls->ringingLines().first();
    auto *speaker = line->findChild<QLabel *>(QStringLiteral("lblSpeaker"));
    QVERIFY(speaker);
    // Cut and cleaned where it came in: the record and the line hold the same.
    const QString kept = model->callRecords().value(line->getLineId()).remoteName;
    QCOMPARE(kept.size(), PeerText::NameLength);
    QVERIFY(kept.startsWith(QStringLiteral("Mario Verdi W")));
    QVERIFY(cleanText(kept));
    QCOMPARE(speaker->text(), kept);
    // Shown elided in the line; the window keeps its size.
    QTRY_VERIFY(speaker->isVisible());
    QVERIFY(PeerLabel::isBounded(speaker));
    QTRY_VERIFY(PeerLabel::shownText(speaker).endsWith(QChar(0x2026)));
    QTest::qWait(0);
    QCOMPARE(w.size(), before);
    QVERIFY(w.minimumSize().width() <= before.width());
    // The balloon stays within the screen and is as clean.
    wdgBalloonMessage *balloon = calls->balloon(Balloon::IncomingCallBalloon, line->getLineId());
    QVERIFY(balloon);
    QVERIFY(cleanText(balloon->message()));
    QVERIFY2(balloon->width() <= screenWidth, qPrintable(QString::number(balloon->width())));
}

void TestSessionPeerText::hostileChatExtension()
{
    SessionFixture f;
    ScriptedPrompts prompts;
    MPGui w{f.config()};
    QVERIFY(startAndLogin(w));
    w.show();
    MessagingPanel *messaging = w.messagingPanel();
    QVERIFY(messaging && messaging->chat());
    QTRY_VERIFY(messaging->chat()->isChatConnected());
    wdgChatPanel *panel = widgetOf<wdgChatPanel>(w, "chatPanel");
    auto *tabs = widgetOf<QTabWidget>(w, "tabContactsWidget");
    QWidget *chatTab = widgetOf<QWidget>(w, "chatTabWidget");
    QVERIFY(panel && tabs && chatTab);
    tabs->setCurrentWidget(chatTab);
    QTest::qWait(0);
    const QSize before = w.size();

    // A message from a 5,000-character extension, its sender turned around.
    const QString exten(5000, '7');
    QJsonObject message;
    message.insert(QStringLiteral("id"), QStringLiteral("hostile-1"));
    message.insert(QStringLiteral("sender"), rlo + QStringLiteral("Luca") + nul);
    message.insert(QStringLiteral("exten"), exten);
    message.insert(QStringLiteral("body"), rlo + QStringLiteral("ciao") + nul);
    message.insert(QStringLiteral("time"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    QVERIFY(f.sim->sendRawEvent(QStringLiteral("201"), QStringLiteral("chatMessage"), message));

    const QString kept = exten.left(PeerText::NumberLength);
    QTRY_VERIFY_WITH_TIMEOUT(panel->chatFor(kept), 10000);
    wdgChat *chat = panel->chatFor(kept);
    // The user opens the conversation from the list.
    QListWidgetItem *item = panel->getChatSession(chat)->item;
    QListWidget *list = item->listWidget();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
    QTRY_VERIFY(chat->isVisible());
    auto *title = chat->findChild<QLabel *>(QStringLiteral("lblTitle"));
    QVERIFY(title);
    QVERIFY(cleanText(title->text()));
    QVERIFY(title->text().size() <= PeerText::NumberLength + PeerText::NameLength + 3);
    for (QLabel *label : chat->findChildren<QLabel *>())
        QVERIFY2(cleanText(label->text()), qPrintable(label->objectName()));
    QTest::qWait(0);
    QCOMPARE(w.size(), before);
    QVERIFY(w.minimumSize().width() <= before.width());
}

// The simulator rings with a name that U+2028 and U+2029 would break into
// several clipped lines, zero-width characters would hide letters in, and
// 127 combining marks would smear over the balloon: the ringing line shows it
// on one line, and the balloon "Chiamata in arrivo da:" over one line of it.
void TestSessionPeerText::separatorsAndInvisiblesInACallerName()
{
    SessionFixture f;
    ScriptedPrompts prompts;
    f.sim->setRingTimeout(600000);
    MPGui w{f.config()};
    QVERIFY(onScreen(w, f));
    CallLines *calls = w.callLines();
    const QString name =
        QStringLiteral("Mario\u2028Verdi\u2029Ro\u200Bss\uFEFFi\u2060 Z") + QString(127, QChar(0x0301));
    QVERIFY(f.sim->executeControl(QStringLiteral("call 0612345678 201 name=") + name).startsWith(QLatin1String("OK")));
    QTRY_COMPARE_WITH_TIMEOUT(calls->ringingLines().size(), 1, 30000);
    wdgIncomingCallLine *line = calls->ringingLines().first();
    auto *speaker = line->findChild<QLabel *>(QStringLiteral("lblSpeaker"));
    QVERIFY(speaker);
    const QString expected = QStringLiteral("Mario Verdi Rossi Z") + QString(4, QChar(0x0301));
    QTRY_COMPARE(PeerLabel::shownText(speaker), expected);
    // The balloon: its heading, then the caller on one line.
    wdgBalloonMessage *balloon = calls->balloon(Balloon::IncomingCallBalloon, line->getLineId());
    QVERIFY(balloon);
    auto *message = balloon->findChild<QLabel *>(QStringLiteral("lblMsg"));
    QVERIFY(message);
    const QStringList shown = PeerLabel::shownText(message).split(QLatin1Char('\n'));
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown.first(), QStringLiteral("Chiamata in arrivo da:"));
    QVERIFY2(shown.last().startsWith(expected) || shown.last().endsWith(QChar(0x2026)), qPrintable(shown.last()));
    for (const QChar c : PeerLabel::shownText(message))
        QVERIFY2(c != QChar(0x2028) && c != QChar(0x2029) && c != QChar(0x200b) && c != QChar(0xfeff) &&
                     c != QChar(0x2060),
                 qPrintable(QString::number(c.unicode(), 16)));
    QVERIFY(PeerLabel::shownText(message).count(QChar(0x0301)) <= 4);
}

DESKLINE_TEST_MAIN(TestSessionPeerText)
#include "tst_session_peertext.moc"
