// Numbers the user copied: the copy-to-call balloon's offer and the rapid
// call's dialling, by the user's choices.
#include "calls/calldirectory.h"
#include "callsview/rapidcall.h"
#include "testmain.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QtTest>

// Checks what the rapid call does with the clipboard text, for each mix of the copy-to-call and
// hot key settings and the pending flag.
class TestRapidCall : public QObject
{
    Q_OBJECT

private slots:
    void copiedNumber_data();
    void copiedNumber();
};

void TestRapidCall::copiedNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("copyToCall");
    QTest::addColumn<bool>("hotKey");
    QTest::addColumn<bool>("pending");
    QTest::addColumn<QString>("offered");
    QTest::addColumn<QString>("dialled");
    // Blanks are removed before the offer, so "+3 9 1" is offered as "+391".
    QTest::newRow("offered") << "+3 9 1" << true << false << false << "+391"
                             << "";
    // "203" is the fake directory's only extension and is never offered as an external call.
    QTest::newRow("extension never offered") << "203" << true << false << false << ""
                                             << "";
    // Text with no digits and an empty clipboard both give neither an offer nor a call.
    QTest::newRow("no number") << "hunter two" << true << false << false << ""
                               << "";
    QTest::newRow("empty") << "" << true << false << false << ""
                           << "";
    QTest::newRow("both off") << "0612" << false << false << false << ""
                              << "";
    // With a rapid call pending and hot keys on, the number is dialled directly as an external
    // call and not offered.
    QTest::newRow("rapid call pending") << "0612" << false << true << true << ""
                                        << "0612";
    QTest::newRow("hot key on, nothing pending") << "0612" << false << true << false << ""
                                                 << "";
}

// Puts the row's text on the clipboard, runs startRapidCall once and compares the offered and
// dialled numbers recorded by the fake host.
void TestRapidCall::copiedNumber()
{
    QFETCH(QString, text);
    QFETCH(bool, copyToCall);
    QFETCH(bool, hotKey);
    QFETCH(bool, pending);
    QFETCH(QString, offered);
    QFETCH(QString, dialled);
    struct Directory : CallDirectory {
        bool isExtension(const QString &n) const override { return n == QLatin1String("203"); }
        QSharedPointer<ContactDetails> resolveContactNumber(const QString &) const override { return {}; }
        int blfState(const QString &) const override { return -1; }
    } directory;
    struct Host : RapidCall::Host {
        bool copyToCall = false;
        bool hotKey = false;
        QString gotOffer, gotCall;
        bool copyToCallEnabled() const override { return copyToCall; }
        bool systemShortcutsEnabled() const override { return hotKey; }
        bool dialBlocked() const override { return false; }
        void offerCall(const QString &message, const QString &number) override
        {
            // The offer's message must name the same number as the offer itself, followed by the
            // external-call note.
            QCOMPARE(message, QStringLiteral("Clicca sul pulsante per chiamare\n%1 (chiamata esterna)").arg(number));
            gotOffer = number;
        }
        void startExternalCall(const QString &n) override { gotCall = n; }
        void startCallOrTransfer(const QString &) override {}
        void startAudioCall(const QString &) override {}
    } host;
    host.copyToCall = copyToCall;
    host.hotKey = hotKey;
    const ServicesDialCodesMap codes;
    QGuiApplication::clipboard()->setText(text);
    // Stops the row early if the system clipboard did not take the text.
    QCOMPARE(QGuiApplication::clipboard()->text(), text);
    RapidCall rapid(nullptr, nullptr, directory, codes, host, {});
    rapid.setRapidCallPending(pending);
    rapid.startRapidCall();
    QCOMPARE(host.gotOffer, offered);
    QCOMPARE(host.gotCall, dialled);
    // A rapid call dials once.
    QCOMPARE(rapid.isRapidCallPending(), pending && dialled.isEmpty());
}

DESKLINE_TEST_MAIN(TestRapidCall)
#include "tst_rapidcall.moc"
