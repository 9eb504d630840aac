// Screenshots of every call line widget in each status and of the balloons
// with the program's own messages, checked for text that does not fit the
// rectangle it is painted in. It needs a real display server and its fonts:
// CTest runs it on an X server of its own (tests/support/on-xvfb.sh), and
// the pictures are written to the folder named by DESKLINE_SCREENSHOT_DIR.
#include "app/desklinestartup.h"
#include "desklineresources.h"
#include "paintedtexts.h"
#include "testmain.h"
#include "widgets/wdgactiveline.h"
#include "widgets/wdgballoonmessage.h"
#include "widgets/wdgbookedline.h"
#include "widgets/wdgincomingcallline.h"
#include "widgets/wdgonholdline.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>

// Each row of lines_data builds one widget, saves its screenshot and fails on any painted text
// that does not fit its rectangle or any visible button lying outside the widget.
class TestLineScreenshots : public QObject
{
    Q_OBJECT
private slots:
    // Skips every row unless DESKLINE_SCREENSHOT_DIR is set and the platform is not offscreen,
    // then loads the program's fonts and style sheet so the texts are measured as the program
    // would measure them.
    void initTestCase();
    void lines_data();
    void lines();

private:
    // Folder for the PNG files, set only by initTestCase once mkpath has succeeded.
    QDir m_dir;
};

namespace
{
// As wide as the main window's stack of lines at the window's least width
// (the forms' own sizes are narrower: the window widens them).
const int lineWidth = 650;
} // namespace

void TestLineScreenshots::initTestCase()
{
    const QString dir = qEnvironmentVariable("DESKLINE_SCREENSHOT_DIR");
    if (dir.isEmpty())
        QSKIP("set DESKLINE_SCREENSHOT_DIR to a folder and run on an X server (tests/support/on-xvfb.sh)");
    // A QSKIP in initTestCase skips every row, so no screenshot is taken on the offscreen
    // platform.
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        QSKIP("needs a display server: run with -platform xcb (tests/support/on-xvfb.sh)");
    initDesklineResources();
    // The program's fonts and style sheet, as its entry sets them.
    DesklineStartup::loadFonts();
    // The startup font size increment makes the sheet's text sizes the ones the program starts
    // with, so clipping is judged at those sizes.
    qApp->setStyleSheet(DesklineStartup::styleSheetFor(DesklineStartup::StartupFontSizeIncrement));
    // mkpath creates any missing parent folders and also succeeds when the folder is already
    // there.
    QVERIFY(QDir().mkpath(dir));
    m_dir = QDir(dir);
}

void TestLineScreenshots::lines_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("role");
    // For active lines, status -1 shows an error text, 2 a transfer in progress, and any other
    // value goes to setCallStatus; role stays -1 except in the consultation row, which passes 1.
    for (int status : {-1, 0, 1, 2, 3})
        QTest::addRow("active %d", status) << "active" << status << -1;
    QTest::newRow("consultation 1") << "active" << 1 << 1;
    QTest::newRow("ringing normal") << "ringing" << 0 << -1;
    // For a ringing line the status column is the number of blink ticks: one tick gives the
    // highlighted look (see ringingBlinks in the line widget tests).
    QTest::newRow("ringing highlighted") << "ringing" << 1 << -1;
    QTest::newRow("held") << "held" << 0 << -1;
    QTest::newRow("booked") << "booked" << 0 << -1;
    // Balloon rows carry the balloon type in the status column as an int; lines() compares it with
    // the same enum values to choose the message.
    QTest::newRow("balloon incoming") << "balloon" << int(Balloon::IncomingCallBalloon) << -1;
    QTest::newRow("balloon colleague free") << "balloon" << int(Balloon::ExtenAvailableBalloon) << -1;
    QTest::newRow("balloon copied number") << "balloon" << int(Balloon::CopyToCallBalloon) << -1;
    QTest::newRow("balloon update") << "balloon" << int(Balloon::UpdateBalloon) << -1;
}

void TestLineScreenshots::lines()
{
    QFETCH(QString, kind);
    QFETCH(int, status);
    QFETCH(int, role);
    const QString name = QStringLiteral("Mario Rossi");
    const QString number = QStringLiteral("+39 02 1234 5678");
    // Owns the top-level widget, so it is deleted when the row ends, including when a QVERIFY
    // returns early.
    std::unique_ptr<QWidget> widget;
    if (kind == "active") {
        auto *w = new wdgActiveLine(MSETTINGS::AppModeSoftphone, true, false, 1, role, false);
        w->setRemoteName(name);
        w->setRemoteNum(number);
        w->setQueueInfo(QStringLiteral("Assistenza tecnica"));
        // 3725 seconds is 1 h 2 min 5 s, so the timer shows a duration of more than one hour.
        w->updateCallDuration(3725);
        w->setRecordingStatus(true, true);
        if (status == -1)
            w->notifyError(QStringLiteral("Numero non raggiungibile"));
        else if (status == 2)
            w->setTransferInProgress(true, QStringLiteral("Giulia Bianchi"));
        else
            w->setCallStatus(status);
        widget.reset(w);
    } else if (kind == "ringing") {
        auto *w = new wdgIncomingCallLine(nullptr, MSETTINGS::AppModeSoftphone, false);
        w->setRemoteName(QStringLiteral("c2c: ") + name);
        w->setRemoteNum(number);
        w->setGroupInfo(QStringLiteral("Commerciale"));
        for (int tick = 0; tick < status; ++tick)
            w->blinkWidget();
        widget.reset(w);
    } else if (kind == "held") {
        auto *w = new wdgOnHoldLine(1, "uid", "SIP/201-1", false);
        w->setRemoteName(name);
        w->setRemoteNum(number);
        w->updateCallDuration(95);
        widget.reset(w);
    } else if (kind == "booked") {
        auto *w = new wdgBookedLine;
        w->setRemoteName(name);
        w->setRemoteNum(QStringLiteral("201"));
        widget.reset(w);
    } else {
        // The messages as the program writes them (in their translation
        // contexts).
        std::unique_ptr<Balloon::BalloonInfo> info;
        QString message;
        if (status == Balloon::IncomingCallBalloon) {
            info = std::make_unique<Balloon::IncomingCallBaloonInfo>(
                Balloon::IncomingCallBalloon, 1, QStringLiteral("0698765432"), QStringLiteral("Anna Rossi"),
                QStringLiteral("Coda:"), QStringLiteral("Assistenza tecnica"));
            message = QCoreApplication::translate("CallLines", "Chiamata in arrivo da:\n%1")
                          .arg(QStringLiteral("Anna Rossi (0698765432)"));
        } else if (status == Balloon::ExtenAvailableBalloon) {
            info = std::make_unique<Balloon::OutgoingCallBaloonInfo>(Balloon::ExtenAvailableBalloon,
                                                                     QStringLiteral("203"), QString());
            message = QCoreApplication::translate("DirectoryActions",
                                                  "L'utente %1 si è liberato.\nClicca sul pulsante per chiamarlo.")
                          .arg(QStringLiteral("203"));
        } else if (status == Balloon::CopyToCallBalloon) {
            info = std::make_unique<Balloon::OutgoingCallBaloonInfo>(Balloon::CopyToCallBalloon,
                                                                     QStringLiteral("+390612345678"), QString());
            message =
                QCoreApplication::translate("RapidCall", "Clicca sul pulsante per chiamare\n%1 (chiamata esterna)")
                    .arg(QStringLiteral("+390612345678"));
        } else {
            info = std::make_unique<Balloon::UpdatesBaloonInfo>(QStringLiteral("3.12.4"));
            message = QCoreApplication::translate("MPGui", "Nuova versione disponibile: %1\nAggiornare ora?")
                          .arg(QStringLiteral("3.12.4"));
        }
        auto *b = new wdgBalloonMessage(MSETTINGS::AppModeSoftphone, *info);
        b->setMessage(message);
        // Called after setMessage, so the screenshot shows the balloon after the info has been
        // applied to the message already set.
        b->updateBalloonInfo(*info);
        widget.reset(b);
    }
    if (kind == "held" || kind == "booked") {
        // Their queue row has no setter: filled here as the ringing and the
        // active line fill theirs, it must have the same room.
        widget->findChild<QLabel *>("lblQueueText")->show();
        widget->findChild<QLabel *>("lblQueueInfo")->setText(QStringLiteral("Supporto"));
    }
    // Balloons keep their own width; lines are widened to lineWidth and keep their height.
    if (kind != "balloon")
        widget->resize(lineWidth, widget->height());
    widget->show();
    // Without the expose wait and the event pass, grab could capture a widget that is not painted
    // or laid out yet.
    QVERIFY(QTest::qWaitForWindowExposed(widget.get()));
    QCoreApplication::processEvents();
    // The file name is the data tag with spaces turned into underscores, e.g. "balloon incoming"
    // gives balloon_incoming.png.
    const QString file = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_') + ".png");
    QVERIFY(widget->grab().save(file));
    // Each entry describes one text that does not fit, and the entries are joined into the failure
    // message.
    const QStringList clipped = testsupport::unreadableTexts(widget.get());
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join("; ")));
    // mapTo gives a button's top-left corner in the widget's coordinates, and the whole button
    // rectangle must lie inside the widget; a failure names the button.
    for (QPushButton *button : widget->findChildren<QPushButton *>())
        if (button->isVisibleTo(widget.get()))
            QVERIFY2(widget->rect().contains(QRect(button->mapTo(widget.get(), QPoint()), button->size())),
                     qPrintable(button->objectName()));
}

DESKLINE_TEST_MAIN(TestLineScreenshots)
#include "tst_linescreenshots.moc"
