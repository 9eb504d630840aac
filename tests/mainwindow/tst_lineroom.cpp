// The room the line area keeps for a call line, worked out from the fonts
// the window's style gives the lines and their fixed parts, against real
// line widgets shown in the window's stack as a call shows them: ringing, and
// in conversation with every button the operating mode may offer, the
// softphone's microphone level, and a queue's, a group's or a returning
// call's row; in each operating mode, in
// the extended and the slim view with the normal and the large fonts, in each
// interface language, with the program's fonts and style sheet on a real
// display (CTest runs it on an X server of its own). The room is as wide as
// the widest of those lines asks for: every line fits it, so the window keeps
// the width it opened with when a call comes, and the room is no wider than a
// line needs. Each line reads whole there for callers and queues of ordinary
// names.
#include "app/desklinestartup.h"
#include "callsview/calllines.h"
#include "desklineresources.h"
#include "mainwindow/mpgui.h"
#include "offlinewindow.h"
#include "paintedtexts.h"
#include "testhelpers.h"
#include "testmain.h"
#include "widgets/wdgactiveline.h"
#include "widgets/wdgincomingcallline.h"

#include <QSettings>
#include <QStackedWidget>

#include <memory>

namespace
{

// Callers and queues of ordinary names (a name of 20 letters with many wide
// ones among them).
struct Caller {
    const char *name;
    const char *number;
    const char *queue;
};
const Caller callers[] = {
    {"Mario Verdi", "0612345678", "Assistenza"},
    {"Maria Grazia Bianchi", "+390612345678", "Amministrazione"},
    {"Mohammed Abdulwahhab", "+4915123456789", "Supporto Clienti"},
};

QString sizeText(const QSize &s)
{
    return QStringLiteral("%1x%2").arg(s.width()).arg(s.height());
}

} // namespace

class TestLineRoom : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void roomHoldsTheWidestLine_data();
    void roomHoldsTheWidestLine();
};

void TestLineRoom::initTestCase()
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        QSKIP("needs a display server and its fonts (tests/support/on-xvfb.sh)");
    initDesklineResources();
    // The program's fonts and style sheet, as its entry sets them.
    DesklineStartup::loadFonts();
    qApp->setStyleSheet(DesklineStartup::styleSheetFor(DesklineStartup::StartupFontSizeIncrement));
}

void TestLineRoom::roomHoldsTheWidestLine_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("slim");
    QTest::addColumn<bool>("large");
    QTest::addColumn<int>("language");
    const char *const modes[] = {"cti", "deskphone", "softphone"};
    const char *const languages[] = {"it", "en", "es"};
    for (int mode = 0; mode < 3; ++mode) {
        for (const bool slim : {false, true}) {
            for (const bool large : {false, true}) {
                for (int language = 0; language < 3; ++language)
                    QTest::addRow("%s %s%s %s", modes[mode], slim ? "slim" : "extended", large ? " large" : "",
                                  languages[language])
                        << mode << slim << large << language;
            }
        }
    }
}

void TestLineRoom::roomHoldsTheWidestLine()
{
    QFETCH(int, mode);
    QFETCH(bool, slim);
    QFETCH(bool, large);
    QFETCH(int, language);
    OfflineWindowEnv env;
    // The view and the language the window starts in, and the font size the
    // program starts with.
    {
        QSettings s(MSETTINGS::getSettingsDirPath() + QStringLiteral("mcti.ini"), QSettings::IniFormat);
        s.setValue(QStringLiteral("CTI/Language"), language);
        s.setValue(QStringLiteral("GUI/slimMode"), int(slim));
    }
    MSETTINGS::setFontSizeIncrement(DesklineStartup::StartupFontSizeIncrement);
    const auto w = OfflineWindowEnv::startedWindow(mode);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    if (large)
        w->onVimpairedViewRequested(true);
    QCoreApplication::processEvents();
    const QSize opened = w->size();
    const int room = w->callLines()->keptLineRoom();
    QVERIFY(room > 0);

    auto *stack = testsupport::child<QStackedWidget>(*w, QStringLiteral("vLineLayout"));
    const auto appMode = MSETTINGS::AppMode(mode);
    int widest = 0;
    // The queue row's captions: a queue's call, a group's, a call that comes
    // back from a colleague's transfer (who is named in the row).
    enum Row { Queue, Group, ReturnedFrom };
    const char *const rowNames[] = {"queue", "group", "returned from"};
    for (const Caller &caller : callers) {
        const QString name = QString::fromUtf8(caller.name);
        const QString number = QString::fromLatin1(caller.number);
        const QString queue = QString::fromUtf8(caller.queue);
        for (const Row row : {Queue, Group, ReturnedFrom}) {
            // As the line view makes them for the widest calls of the mode
            // (the phone driven, the mobile number known, recording allowed).
            auto *ringing = new wdgIncomingCallLine(w.get(), appMode, false);
            stack->addWidget(ringing);
            if (appMode != MSETTINGS::AppModeSoftphone)
                ringing->setMctiMode(true);
            auto *active = new wdgActiveLine(appMode, true, true, wdgActiveLine::StatusInProgress, -1, false);
            active->setParent(w.get());
            stack->addWidget(active);
            active->setPeakLevelEnabled(appMode == MSETTINGS::AppModeSoftphone);
            active->setRecordingStatus(true, false);
            switch (row) {
            case Queue:
                ringing->setQueueInfo(queue);
                active->setQueueInfo(queue);
                break;
            case Group:
                ringing->setGroupInfo(queue);
                active->setGroupInfo(queue);
                break;
            case ReturnedFrom:
                ringing->setXferReturnInfo(name);
                active->setXferReturnInfo(name);
                break;
            }
            ringing->setRemoteName(name);
            ringing->setRemoteNum(number);
            active->setRemoteName(name);
            active->setRemoteNum(number);
            for (QWidget *line : {static_cast<QWidget *>(ringing), static_cast<QWidget *>(active)}) {
                const QString what = QStringLiteral("%1 line of %2 (%3 row)")
                                         .arg(line == ringing ? "ringing" : "active", name, rowNames[row]);
                stack->setCurrentWidget(line);
                QTRY_VERIFY(line->isVisible());
                QCoreApplication::processEvents();
                const int least = line->minimumSizeHint().width();
                widest = qMax(widest, least);
                QVERIFY2(least <= room,
                         qPrintable(QStringLiteral("%1 asks for %2, the room is %3").arg(what).arg(least).arg(room)));
                // The window keeps its width, and the line reads whole in it.
                QVERIFY2(w->width() == opened.width(),
                         qPrintable(
                             QStringLiteral("%1: %2, opened at %3").arg(what, sizeText(w->size()), sizeText(opened))));
                const QStringList cut = testsupport::unreadableTexts(line);
                QVERIFY2(cut.isEmpty(), qPrintable(what + QLatin1Char('\n') + cut.join(QLatin1Char('\n'))));
            }
        }
    }
    // Not wider than the widest line: the room is what such a line takes.
    QCOMPARE(room, widest);
}

DESKLINE_TEST_MAIN(TestLineRoom)
#include "tst_lineroom.moc"
