// The directory actions that need no PBX: the default action of a double
// click by number kind, the mail program opened only for a clean address,
// the pick-up codes, the SMS checks before anything is sent.
#include "callstack.h"
#include "ctilib.h"
#include "directory/contactentrytypes.h"
#include "directoryview/directoryactions.h"
#include "directoryview/directorypanel.h"
#include "directoryview/wdgsms.h"
#include "framework/clock.h"
#include "nullwindowparts.h"
#include "phone/phonebackends.h"
#include "phone/softphoneclock.h"
#include "recordingport.h"
#include "scriptedprompts.h"
#include "session/pbxsession.h"
#include "settings/msettings.h"
#include "settings/msettingsstore.h"
#include "testmain.h"
#include "widgets/customsearchlineedit.h"
#include "widgets/customtreeview.h"

#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace
{
// What the window does for the menus: nothing.
class QuietHost : public DirectoryActions::Host
{
public:
    // Both do nothing, so any action that would open a chat or a balloon has no effect in these
    // tests.
    void openChat(const QString &) override {}
    void openBalloon(const QString &, const Balloon::BalloonInfo &) override {}
};

// The objects the actions work with, as the window has them right after a
// log-in: a CTI client never connected, a session started, no phones, the
// call handling on widgets of its own with a port that records what would
// be dialled, and the directories.
struct Parts {
    // Members are built in declaration order, so session, store and phoneReports already exist
    // when phones receives them. The settings directory path must be set first; initTestCase does
    // that before any Parts is built.
    Parts(const ServicesDialCodesMap &codes, PromptService &prompts)
        : cti(QStringLiteral("test"), QStringLiteral("1"), QStringLiteral("test"), QStringLiteral("1"),
              QStringLiteral("test"), MSETTINGS::getSettingsDirPath()),
          phones(PhoneBackends::Widgets(), MSETTINGS::AppModeCtiOnly, cti, codes, session, store, phoneReports, prompts,
                 SoftphoneClock::instance())
    {
        store.init();
        LoginDetails login;
        login.firmwareVersion = QStringLiteral("4.1.0");
        // Marks the session as logged in without connecting the CTI client.
        session.loggedIn(login, 0);
        // The call stack receives the recording port, so its clickToCall commands end up in
        // port.sent instead of going out.
        calls.reset(
            new CallStack(MSETTINGS::AppModeCtiOnly, store, session, cti, phones, noDirectory, noQueues, &port));
        // Every widget below is a child of form and is deleted with it.
        DirectoryPanel::Widgets w;
        w.window = &form;
        w.tvExtensions = new CustomTreeView(&form);
        w.txtExtSearch = new CustomSearchLineEdit(&form);
        w.btnSendSMS = new QPushButton(&form);
        w.lblContactsUpdating = new QLabel(&form);
        panel.reset(new DirectoryPanel(store, w, cti, Clock::instance(), prompts));
        DirectoryPanel::FavouritesPage favourites;
        favourites.tvFavourites = new CustomTreeView(&form);
        panel->attachFavouritesPage(favourites);
        DirectoryPanel::ContactsPage contacts;
        contacts.tvContacts = new CustomTreeView(&form);
        contacts.txtContactsSearch = new CustomSearchLineEdit(&form);
        contacts.btnAddContact = new QPushButton(&form);
        contacts.stackedContacts = new QStackedWidget(&form);
        contacts.pageContacts = new QWidget(&form);
        contacts.stackedContacts->addWidget(contacts.pageContacts);
        panel->attachContactsPage(contacts);
        DirectoryPanel::CdrPage cdr;
        cdr.tvCdr = new CustomTreeView(&form);
        cdr.txtCdrSearch = new CustomSearchLineEdit(&form);
        cdr.cdrDateFrom = new QDateEdit(&form);
        cdr.cdrDateTo = new QDateEdit(&form);
        cdr.cdrStckWidget = new QStackedWidget(&form);
        cdr.pageCdrNoResults = new QWidget(&form);
        cdr.pageCdr = new QWidget(&form);
        cdr.cdrStckWidget->addWidget(cdr.pageCdrNoResults);
        cdr.cdrStckWidget->addWidget(cdr.pageCdr);
        cdr.cdrFilterButton = new QPushButton(&form);
        panel->attachCdrPage(cdr);
        // Built last because it needs the panel and the call stack's model, controller and lines.
        // It keeps the same codes and prompts references that were passed to Parts.
        actions.reset(new DirectoryActions(*panel, cti, session, phones, *calls->model, *calls->controller,
                                           *calls->lines, host, MainWindowIcons(), nullptr, codes, prompts));
    }

    // What was dialled through the PBX: "number/prefix type".
    QStringList dialled() const
    {
        // Keeps only the clickToCall commands and strips their fixed prefix. For example, "cti
        // clickToCall -1 201/2" becomes "201/2".
        QStringList out;
        for (const QString &command : port.sent) {
            if (command.startsWith(QLatin1String("cti clickToCall -1 ")))
                out << command.mid(int(qstrlen("cti clickToCall -1 ")));
        }
        return out;
    }

    // Declared first so it is destroyed last, after the unique_ptrs below, which are destroyed
    // first as they are declared last.
    QWidget form;
    CtiLib cti;
    PbxSession session;
    MSettingsStore store{MctiConfig()};
    NoPhoneReports phoneReports;
    PhoneBackends phones;
    NoDirectory noDirectory;
    NoQueues noQueues;
    RecordingPort port;
    QuietHost host;
    std::unique_ptr<CallStack> calls;
    std::unique_ptr<DirectoryPanel> panel;
    std::unique_ptr<DirectoryActions> actions;
};
} // namespace

class TestDirectoryActions : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void defaultRowAction_data();
    void defaultRowAction();
    void mailAddresses_data();
    void mailAddresses();
    void pickupCodes_data();
    void pickupCodes();
    void smsNeedsASession();

private:
    // Holds the settings for the whole test case and is removed when the test object is destroyed.
    QTemporaryDir settingsDir;
    QScopedPointer<ScriptedPrompts> prompts;
    std::unique_ptr<Parts> parts;
    DirectoryActions *actions = nullptr;
    // Passed by reference into each Parts. pickupCodes changes it after Parts is built, and its
    // expected results assume the actions read the map at the moment they act.
    ServicesDialCodesMap codes;
};

void TestDirectoryActions::initTestCase()
{
    QVERIFY(settingsDir.isValid());
    MSETTINGS::setSettingsDirPath(settingsDir.path());
}

void TestDirectoryActions::init()
{
    prompts.reset(new ScriptedPrompts);
    parts.reset(new Parts(codes, *prompts));
    actions = parts->actions.get();
    // Filled only after Parts is built. The data rows show "*8" as the prefix of a plain pick-up
    // and "*88" as the prefix of one with invitation.
    codes = {{CTILIB::ServiceDialCodeType(9), QStringLiteral("*8")},
             {CTILIB::ServiceDialCodeType(14), QStringLiteral("*88")},
             {CTILIB::SdcOutsideLinePrefix, QStringLiteral("0")}};
}

void TestDirectoryActions::cleanup()
{
    // Parts holds a reference to the prompts, so it is reset before them.
    actions = nullptr;
    parts.reset();
    prompts.reset();
}

// Kind 1 dials as internal ("/2"), while kinds 0 and 2 dial as external ("/1") with blanks and
// dashes removed. For example, "+39 02 123-456" is dialled as "003902123456". Kind 3 opens a
// mailto URL only when the value contains "@"; kind 7 and a value with no digits do nothing.
void TestDirectoryActions::defaultRowAction_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QStringList>("urls");
    QTest::newRow("extension, internal") << "201" << 1 << QStringList{"201/2"} << QStringList{};
    QTest::newRow("fixed, external") << "+39 02 123-456" << 0 << QStringList{"003902123456/1"} << QStringList{};
    QTest::newRow("mobile, external") << "333 1234567" << 2 << QStringList{"3331234567/1"} << QStringList{};
    QTest::newRow("nothing left to dial") << " - " << 0 << QStringList{} << QStringList{};
    QTest::newRow("e-mail") << "mario.verdi@acme.example" << 3 << QStringList{}
                            << QStringList{"mailto:mario.verdi@acme.example"};
    QTest::newRow("e-mail without at") << "mario.verdi" << 3 << QStringList{} << QStringList{};
    QTest::newRow("other kind") << "201" << 7 << QStringList{} << QStringList{};
}

void TestDirectoryActions::defaultRowAction()
{
    QFETCH(QString, value);
    QFETCH(int, kind);
    QFETCH(QStringList, calls);
    QFETCH(QStringList, urls);
    actions->performDefaultDblClickOnTableRowAction(value, kind);
    QCOMPARE(parts->dialled(), calls);
    // ScriptedPrompts records the URLs it is asked to open instead of opening them.
    QStringList opened;
    for (const QUrl &u : prompts->urls)
        opened << u.toString(QUrl::FullyEncoded);
    QCOMPARE(opened, urls);
}

// A valid address opens as a mailto URL, with "%" encoded as "%25". Any address that could add a
// query, a fragment, a blank or a line break to the URL is refused with one warning and no URL.
void TestDirectoryActions::mailAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("url"); // empty: refused with a message
    QTest::newRow("plain") << "anna@studioverdi.example"
                           << "mailto:anna@studioverdi.example";
    QTest::newRow("long top-level domain") << "info@hotel.travel"
                                           << "mailto:info@hotel.travel";
    QTest::newRow("plus and percent") << "a+b%c@x.example"
                                      << "mailto:a+b%25c@x.example";
    QTest::newRow("header injection") << "a@x.example?cc=evil@y.example"
                                      << "";
    QTest::newRow("second recipient") << "a@x.example&to=b@y.example"
                                      << "";
    QTest::newRow("fragment") << "a@x.example#x"
                              << "";
    QTest::newRow("blank inside") << "a b@x.example"
                                  << "";
    QTest::newRow("line break") << "a@x.example\nBcc: b@y.example"
                                << "";
    QTest::newRow("not an address") << "mario"
                                    << "";
}

void TestDirectoryActions::mailAddresses()
{
    QFETCH(QString, address);
    QFETCH(QString, url);
    // The return value is true only when a URL was opened.
    QCOMPARE(actions->sendEmail(address), !url.isEmpty());
    if (url.isEmpty()) {
        QVERIFY(prompts->urls.isEmpty());
        QCOMPARE(prompts->shown.size(), 1);
        QCOMPARE(prompts->shown.first().message.kind, PromptService::Kind::Warning);
    } else {
        QCOMPARE(prompts->urls.size(), 1);
        QCOMPARE(prompts->urls.first().scheme(), QStringLiteral("mailto"));
        QCOMPARE(prompts->urls.first().toString(QUrl::FullyEncoded), url);
        // A query part would let the address add headers such as cc, so none may remain.
        QVERIFY(!prompts->urls.first().hasQuery());
    }
}

void TestDirectoryActions::pickupCodes_data()
{
    QTest::addColumn<bool>("invite");
    QTest::addColumn<bool>("codesKnown");
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("pick-up") << false << true << QStringList{"*8202/2"};
    QTest::newRow("with invitation") << true << true << QStringList{"*88202/2"};
    QTest::newRow("no pick-up code") << false << false << QStringList{};
    QTest::newRow("no invitation code") << true << false << QStringList{};
}

// When the codes are unknown, the map is replaced by one with the "*8" entry empty and no "*88"
// entry, so neither kind of pick-up dials anything. Otherwise "202" becomes "*8202" or "*88202",
// dialled as internal.
void TestDirectoryActions::pickupCodes()
{
    QFETCH(bool, invite);
    QFETCH(bool, codesKnown);
    QFETCH(QStringList, calls);
    if (!codesKnown)
        codes = {{CTILIB::SdcOutsideLinePrefix, QStringLiteral("0")}, {CTILIB::ServiceDialCodeType(9), QString()}};
    actions->pickup(QStringLiteral("202"), invite);
    QCOMPARE(parts->dialled(), calls);
}

void TestDirectoryActions::smsNeedsASession()
{
    // Without a CTI connection nothing is sent, and the window says so.
    wdgSms *w = actions->openSmsWindow(QStringLiteral("3331234567"));
    // Opening the window registers it as the only open SMS window.
    QCOMPARE(actions->smsWindows(), QList<wdgSms *>{w});
    // The CTI client is never connected, so even a valid mobile number and text are not sent.
    QVERIFY(!actions->sendSms(QStringLiteral("3331234567"), QStringLiteral("Ciao")));
    // A number containing letters is refused as well.
    QVERIFY(!actions->sendSms(QStringLiteral("333abc"), QStringLiteral("Ciao")));
    w->close();
    // Polls, letting events run, until the closed window has left the list.
    QTRY_VERIFY(actions->smsWindows().isEmpty());
}

DESKLINE_TEST_MAIN(TestDirectoryActions)
#include "tst_directoryactions.moc"
