// The user's own busy lamp and the colleagues' chat presence in a main
// window logged in to the PBX simulator: the avatar's ring takes the colour of
// the own extension's state (set from the simulator, then by a call that rings
// and is answered), and a colleague's presence reaches the presence cell of
// the extensions and favourites lists.
#include "ctilib.h"
#include "directory/directoryroles.h"
#include "directoryview/directorypanel.h"
#include "sessionfixture.h"
#include "testmain.h"
#include "widgets/customtreeview.h"
#include "widgets/wdgprofileimage.h"

#include <QImage>
#include <QSignalSpy>

using namespace sessiontest;

namespace
{
// Colour at the top of the avatar's ring, as the window paints it.
QString ringColour(MPGui &w)
{
    auto *picture = widgetOf<wdgProfileImage>(w, "wdgPicture");
    if (!picture)
        return QStringLiteral("no avatar");
    QImage image(picture->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    picture->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const QColor top = image.pixelColor(picture->width() / 2, 1);
    return top.alpha() < 200 ? QStringLiteral("none") : top.name();
}

int rowOfExtension(QAbstractItemModel *model, const QString &number)
{
    for (int r = 0; r < model->rowCount(); ++r) {
        if (model->index(r, 2).data().toString() == number)
            return r;
    }
    return -1;
}
} // namespace

class TestDirectoryPresenceSession : public QObject
{
    Q_OBJECT
private slots:
    void ownLampColoursTheAvatarRing();
    void colleaguePresenceReachesTheLists();
    void statusMapIsOneChangeOfTheLists();
    void largeStatusMapAppliedOverTurns();
};

void TestDirectoryPresenceSession::ownLampColoursTheAvatarRing()
{
    SessionFixture fx;
    MPGui w(fx.config());
    QVERIFY(startAndLogin(w));
    w.show();
    auto *tvExtensions = widgetOf<CustomTreeView>(w, "tvExtensions");
    QTRY_COMPARE_WITH_TIMEOUT(tvExtensions->model()->rowCount(), 11, 10000);
    // The first status map brings the idle state of 201.
    QTRY_COMPARE_WITH_TIMEOUT(ringColour(w), QStringLiteral("#31e492"), 10000);

    fx.sim->setBlf("201", 2);
    QTRY_COMPARE_WITH_TIMEOUT(ringColour(w), QStringLiteral("#d71614"), 5000);
    QVERIFY(fx.logText().contains("Updating local user status. State:"));

    fx.sim->setBlf("201", 0);
    QTRY_COMPARE_WITH_TIMEOUT(ringColour(w), QStringLiteral("#31e492"), 5000);
    // A call rings on the own extension, then is answered, then ends.
    QVERIFY(!fx.sim->injectIncomingCall("0612345678", "201", QString(), "Mario Verdi").isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(ringColour(w), QStringLiteral("#fdba09"), 5000);
    QVERIFY(fx.sim->answerRinging("201"));
    QTRY_COMPARE_WITH_TIMEOUT(ringColour(w), QStringLiteral("#d71614"), 5000);
    QVERIFY(fx.sim->hangup("201") > 0);
    QTRY_COMPARE_WITH_TIMEOUT(ringColour(w), QStringLiteral("#31e492"), 5000);
    // The own extension has no row of its own.
    QCOMPARE(rowOfExtension(tvExtensions->model(), "201"), -1);

    // Disconnected: the whole avatar is veiled, no ring.
    w.disconnectFromM();
    QTRY_VERIFY_WITH_TIMEOUT(!w.isSessionUp(), 5000);
    QTRY_COMPARE(ringColour(w), QStringLiteral("none"));
}

void TestDirectoryPresenceSession::colleaguePresenceReachesTheLists()
{
    SessionFixture fx;
    MPGui w(fx.config());
    QVERIFY(startAndLogin(w));
    w.show();
    auto *tvExtensions = widgetOf<CustomTreeView>(w, "tvExtensions");
    auto *tvFavourites = widgetOf<CustomTreeView>(w, "tvFavourites");
    QAbstractItemModel *ext = tvExtensions->model();
    QTRY_COMPARE_WITH_TIMEOUT(ext->rowCount(), 11, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(w.directoryPanel()->extensions().value("202").presence >= 0, 10000);

    // 202 becomes a favourite by its star.
    const int row202 = rowOfExtension(ext, "202");
    QVERIFY(row202 >= 0);
    tvExtensions->scrollTo(ext->index(row202, 7));
    QTest::mouseClick(tvExtensions->viewport(), Qt::LeftButton, {},
                      tvExtensions->visualRect(ext->index(row202, 7)).center());
    QTRY_COMPARE(tvFavourites->model()->rowCount(), 1);
    QAbstractItemModel *fav = tvFavourites->model();

    fx.sim->setPresence("202", 3, QStringLiteral("In riunione"));
    const QModelIndex cell = ext->index(rowOfExtension(ext, "202"), 0);
    QTRY_COMPARE_WITH_TIMEOUT(cell.data(DirRole::Presence).toInt(), 3, 5000);
    QCOMPARE(cell.data(Qt::ToolTipRole).toString(), QStringLiteral("Occupato"));
    QCOMPARE(cell.data().toString(), CTILIB::chatPresenceToString(3));
    QVERIFY(cell.data(Qt::AccessibleTextRole).toString().endsWith(QStringLiteral("Occupato")));
    QCOMPARE(fav->index(0, 0).data(DirRole::Presence).toInt(), 3);
    QCOMPARE(fav->index(0, 0).data(Qt::ToolTipRole).toString(), QStringLiteral("Occupato"));
    QCOMPARE(w.directoryPanel()->extensions().value("202").presenceText, QStringLiteral("In riunione"));

    fx.sim->setPresence("202", 2, QString());
    QTRY_COMPARE_WITH_TIMEOUT(ext->index(rowOfExtension(ext, "202"), 0).data(DirRole::Presence).toInt(), 2, 5000);
    QCOMPARE(fav->index(0, 0).data(Qt::ToolTipRole).toString(), QStringLiteral("Fuori"));

    // The presence survives the next delivery of the extension list.
    QSignalSpy rebuilt(w.directoryPanel(), &DirectoryPanel::extenListRebuilt);
    w.refreshContactsList();
    QTRY_VERIFY_WITH_TIMEOUT(rebuilt.count() > 0, 10000);
    ext = tvExtensions->model();
    QCOMPARE(ext->index(rowOfExtension(ext, "202"), 0).data(DirRole::Presence).toInt(), 2);
}

// The PBX's status map changes every colleague's lamp: the extension list
// shows every new lamp, and takes them in as one change of its rows, not one
// per colleague (a map of thousands would keep the window from its events
// that long).
void TestDirectoryPresenceSession::statusMapIsOneChangeOfTheLists()
{
    SessionFixture fx;
    MPGui w(fx.config());
    QVERIFY(startAndLogin(w));
    w.show();
    auto *tvExtensions = widgetOf<CustomTreeView>(w, "tvExtensions");
    QAbstractItemModel *ext = tvExtensions->model();
    QTRY_COMPARE_WITH_TIMEOUT(ext->rowCount(), 11, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(w.directoryPanel()->extensions().value("202").blfState >= 0, 10000);

    // Every colleague busy on the PBX, told only when the window asks.
    PbxSimData data = fx.sim->data();
    for (SimExtension &x : data.extensions)
        x.blf = CTILIB::BlfBusy;
    fx.sim->setData(data);
    QSignalSpy changed(ext, &QAbstractItemModel::dataChanged);
    QSignalSpy map(w.ctiClient(), &CtiLib::sigExtenStatusMapChanged);
    w.ctiClient()->getExtenStatus();
    QTRY_COMPARE_WITH_TIMEOUT(map.count(), 1, 10000);
    for (int row = 0; row < ext->rowCount(); ++row)
        QCOMPARE(ext->index(row, 1).data(DirRole::Blf).toInt(), int(CTILIB::BlfBusy));
    QCOMPARE(changed.count(), 1);
}

// A status map of thousands of colleagues is applied a slice per turn of the
// event loop, so the window keeps answering meanwhile; a state that comes
// after the map is never overwritten by the map's rest.
void TestDirectoryPresenceSession::largeStatusMapAppliedOverTurns()
{
    PbxSimData data = PbxSimData::demo();
    for (int i = 0; i < 3000; ++i) {
        SimExtension x;
        x.number = QString::number(5000 + i);
        x.firstName = QStringLiteral("Collega");
        x.lastName = x.number;
        data.extensions.insert(x.number, x);
    }
    SessionFixture fx(data);
    MPGui w(fx.config());
    QVERIFY(startAndLogin(w));
    w.show();
    auto *tvExtensions = widgetOf<CustomTreeView>(w, "tvExtensions");
    QAbstractItemModel *ext = tvExtensions->model();
    QTRY_COMPARE_WITH_TIMEOUT(ext->rowCount(), 11 + 3000, 10000);
    DirectoryPanel *panel = w.directoryPanel();
    QTRY_VERIFY_WITH_TIMEOUT(panel->extensions().value("7999").blfState >= 0, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(panel->extensions().value("5000").blfState >= 0, 10000);

    // Every colleague busy, then the last one free again.
    BuddyStatusMap map;
    for (auto it = panel->extensions().cbegin(); it != panel->extensions().cend(); ++it) {
        BuddyStatus s;
        s.exten = it.key();
        s.blfStatus = CTILIB::BlfBusy;
        map.insert(it.key(), s);
    }
    QCOMPARE(map.lastKey(), QStringLiteral("7999"));
    const auto blfOf = [&](const QString &number) {
        const int row = rowOfExtension(ext, number);
        return row < 0 ? -99 : ext->index(row, 1).data(DirRole::Blf).toInt();
    };
    emit w.ctiClient()->sigExtenStatusMapChanged(map);
    // The first states are shown at once, the last ones on later turns.
    QCOMPARE(blfOf("5000"), int(CTILIB::BlfBusy));
    QCOMPARE(panel->extensions().value("7999").blfState, int(CTILIB::BlfIdle));
    BuddyStatus later;
    later.exten = QStringLiteral("7999");
    later.blfStatus = CTILIB::BlfIdle;
    later.chatEnabled = true; // a change the map did not bring
    emit w.ctiClient()->sigExtenStatusChanged(later);
    QCOMPARE(blfOf("7998"), int(CTILIB::BlfBusy));
    QCOMPARE(blfOf("7999"), int(CTILIB::BlfIdle));
    // Nothing of the map is left to come after it.
    QCoreApplication::processEvents();
    QCOMPARE(blfOf("7999"), int(CTILIB::BlfIdle));
    QCOMPARE(panel->extensions().value("7999").blfState, int(CTILIB::BlfIdle));
    for (const QString &number : {QStringLiteral("5001"), QStringLiteral("6500"), QStringLiteral("7000")})
        QCOMPARE(blfOf(number), int(CTILIB::BlfBusy));
}

DESKLINE_TEST_MAIN(TestDirectoryPresenceSession)
#include "tst_session_presence.moc"
