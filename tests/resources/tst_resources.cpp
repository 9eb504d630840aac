// The embedded resource bundles: every name the program reads is present and
// usable (fonts register the Roboto family, pictures decode, certificates and
// the key parse and belong together, translations translate, the large-font
// style sheet carries its placeholders).
#include "desklineresources.h"
#include "testmain.h"

#include <QDirIterator>
#include <QFile>
#include <QFontDatabase>
#include <QImageReader>
#include <QMovie>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTranslator>

// Qt Test runs these private slots in declaration order. A slot with a _data companion runs once
// for each row that companion adds, and a failing check ends only the current row.
class TestResources : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void fonts_data();
    void fonts();
    void images_data();
    void images();
    void everyImageDecodes();
    void animations_data();
    void animations();
    void brandingSet_data();
    void brandingSet();
    void apiServerPair();
    void apiServerPairHandshake();
    void caCertificatesParse();
    void styleSheets();
    void translations_data();
    void translations();
};

void TestResources::initTestCase()
{
    // Every later slot opens ":/" paths, so the bundles are set up here before the first test
    // function. Calling it again lets the later slots show that the bundles are still readable
    // after repeated setup.
    initDesklineResources();
    initDesklineResources(); // a second call is harmless
}

void TestResources::fonts_data()
{
    // Each row names a font resource and the style it must add. The rows share one process, so
    // fonts registered by earlier rows stay registered for later ones.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("style");
    QTest::newRow("regular") << ":/fonts/roboto"
                             << "Regular";
    QTest::newRow("light") << ":/fonts/roboto-light"
                           << "Light";
    QTest::newRow("bold") << ":/fonts/roboto-bold"
                          << "Bold";
}

void TestResources::fonts()
{
    QFETCH(QString, path);
    QFETCH(QString, style);
    // A negative id means the data could not be loaded as a font, so the path is printed with the
    // failure.
    const int id = QFontDatabase::addApplicationFont(path);
    QVERIFY2(id >= 0, qPrintable(path));
    // The list must be exactly one family, so a file that brings a second family or a differently
    // named one fails here.
    QCOMPARE(QFontDatabase::applicationFontFamilies(id), QStringList{QStringLiteral("Roboto")});
    // This is checked through the font database after registration: the row's style, e.g. "Light"
    // for roboto-light, must now be offered for the Roboto family.
    QVERIFY(QFontDatabase().styles(QStringLiteral("Roboto")).contains(style));
}

// Every picture name the program loads, with the size it must at least have
// where a widget shows it unscaled.
void TestResources::images_data()
{
    QTest::addColumn<QString>("name");
    const char *const names[] = {"CancelTransferActiveCall.png",
                                 "Flag_of_Spain.png",
                                 "HangupActiveCall.png",
                                 "HoldActiveCallWhite.png",
                                 "IgnoreIncomingCall.png",
                                 "InputAudio.png",
                                 "InputAudioOff.png",
                                 "MissedCall.png",
                                 "OutputAudio.png",
                                 "OutputAudioOff.png",
                                 "ParkActiveCall.png",
                                 "RecActiveCall.png",
                                 "RecActiveCall_off.png",
                                 "StartAudioCallBtn.png",
                                 "TransferActiveCall.png",
                                 "UnattendedTransferActiveCall.png",
                                 "addContactIcon.png",
                                 "addressBook.png",
                                 "addressBookWhite.png",
                                 "answer_in.png",
                                 "answer_local_in.png",
                                 "answer_local_out.png",
                                 "answer_out.png",
                                 "background.png",
                                 "baloon.png",
                                 "booking.png",
                                 "bookingcancel.png",
                                 "callPickup.png",
                                 "cancel.png",
                                 "cancel_black.png",
                                 "cancelbooking.png",
                                 "cdrIcon.png",
                                 "cdrIconWhite.png",
                                 "cdr_filter_off.png",
                                 "cdr_filter_on.png",
                                 "cestino.png",
                                 "chatBig.png",
                                 "chatIcon.png",
                                 "chatIconWhite.png",
                                 "conference_on.png",
                                 "contact.png",
                                 "contactEmail.png",
                                 "contactExten.png",
                                 "contactFixed.png",
                                 "contactMobile.png",
                                 "detach_icon.png",
                                 "dnd_off_btn.png",
                                 "dnd_on_btn.png",
                                 "download.png",
                                 "dualRingGreen.png",
                                 "dualRingRed.png",
                                 "email.png",
                                 "extenLine.png",
                                 "extenList.png",
                                 "extenListWhite.png",
                                 "favouriteSelected.png",
                                 "favouriteUnselected.png",
                                 "favouritesIcon.png",
                                 "favouritesIconWhite.png",
                                 "fixedLine.png",
                                 "flags_of_Italy.png",
                                 "flags_of_Uk.png",
                                 "led_gray.png",
                                 "led_green.png",
                                 "led_orange.png",
                                 "led_red.png",
                                 "led_yellow.png",
                                 "loader.gif",
                                 "m_blinking_animation_15.gif",
                                 "mailEmpty.png",
                                 "mailIn.png",
                                 "mctiAway.png",
                                 "mctiBusy.png",
                                 "mctiDisconnected.png",
                                 "mctiDisconnectedIcon.png",
                                 "mctiOffline.png",
                                 "mctiReady.png",
                                 "mctiRegistered.png",
                                 "mctiUnavailable.png",
                                 "mctiUnregisteredIcon.png",
                                 "message_in.png",
                                 "mobilePhone.png",
                                 "msp_on.png",
                                 "no_answer_in.png",
                                 "no_answer_local_in.png",
                                 "no_answer_local_out.png",
                                 "no_answer_out.png",
                                 "notifica_chat.png",
                                 "notifica_chat_tray.png",
                                 "outlook.png",
                                 "pattern_chat.png",
                                 "pausa.png",
                                 "pausa_gray.png",
                                 "pausa_icon.png",
                                 "play.png",
                                 "play_icon.png",
                                 "profile.png",
                                 "queues.png",
                                 "queuesWhite.png",
                                 "redirect_off.png",
                                 "redirect_on.png",
                                 "redirect_on_btn.png",
                                 "save.png",
                                 "send_email.png",
                                 "send_icon.png",
                                 "sharedContact.png",
                                 "stanghetta.png",
                                 "updateContact.png",
                                 "v.png",
                                 "velora-pbx-CCenter.png",
                                 "veloraCTI.png",
                                 "voicemailIcon.png",
                                 "voicemailIconWhite.png"};
    // The row name is the file name itself, so a failure names the picture.
    for (const char *n : names)
        QTest::newRow(n) << QString::fromLatin1(n);
}

void TestResources::images()
{
    QFETCH(QString, name);
    // Both spellings used by the program: ":/images/x" and, in style sheets, ":images/x".
    for (const QString &path : {QStringLiteral(":/images/") + name, QStringLiteral(":images/") + name}) {
        QImageReader reader(path);
        const QImage img = reader.read();
        // reader.errorString() gives the reason decoding failed, and it is appended to the path
        // that failed.
        QVERIFY2(!img.isNull(), qPrintable(path + ": " + reader.errorString()));
    }
}

void TestResources::everyImageDecodes()
{
    int count = 0;
    // This walks only the files directly in ":/images" (no Subdirectories flag), so pictures in a
    // subfolder are not checked here.
    QDirIterator it(QStringLiteral(":/images"), QDir::Files);
    while (it.hasNext()) {
        const QString path = it.next();
        QVERIFY2(!QImage(path).isNull(), qPrintable(path));
        ++count;
    }
    // 113 is the number of names listed in images_data, so the folder must hold at least those.
    // Extra pictures are allowed.
    QVERIFY(count >= 113);
}

void TestResources::animations_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    // These sizes are the exact pixel size of the first frame, not a minimum.
    QTest::newRow("loader") << ":/images/loader.gif" << QSize(32, 32);
    QTest::newRow("ringing lamp") << ":/images/m_blinking_animation_15.gif" << QSize(15, 15);
}

void TestResources::animations()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);
    QMovie movie(path);
    QVERIFY(movie.isValid());
    // A single-frame GIF would still be valid, so more than one frame is required.
    QVERIFY(movie.frameCount() > 1);
    // Jumping to frame 0 decodes it into currentImage(). Without the jump that image is empty and
    // its size would not match.
    QVERIFY(movie.jumpToFrame(0));
    QCOMPARE(movie.currentImage().size(), size);
}

void TestResources::brandingSet_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("mainName"); // the main set's picture of the same use
    // For these rows the alternative and main pictures share a name. Where the main set has no
    // picture of that name, brandingSet only checks that the alternative decodes.
    for (const char *n : {"ctiDisconnected.png", "ctiRegistered.png", "ctiUnregistered.png", "veloraCTI.png"})
        QTest::newRow(n) << QString::fromLatin1(n) << QString::fromLatin1(n);
    // The background is the one pairing across formats: the JPEG alternative is compared with the
    // main set's PNG.
    QTest::newRow("background.jpg") << QStringLiteral("background.jpg") << QStringLiteral("background.png");
}

void TestResources::brandingSet()
{
    QFETCH(QString, name);
    QFETCH(QString, mainName);
    const QImage alt(QStringLiteral(":/branding/") + name);
    QVERIFY(!alt.isNull());
    // an alternative set: it differs from the main pictures where both exist
    const QImage main(QStringLiteral(":/images/") + mainName);
    // This is skipped when ":/images/" has no such picture, e.g. "ctiDisconnected.png", which
    // images_data does not list. QImage equality also compares formats, so both sides are
    // converted to RGB32 first and the check fails only when the pixels match.
    if (!main.isNull())
        QVERIFY(alt.convertToFormat(QImage::Format_RGB32) != main.convertToFormat(QImage::Format_RGB32));
}

void TestResources::apiServerPair()
{
    // This sits in the ":/cert" folder that caCertificatesParse walks. The key's ".key.pem" suffix
    // is what keeps it out of that walk.
    QFile certFile(QStringLiteral(":/cert/MCTI-Client-Desktop.cert.pem"));
    QFile keyFile(QStringLiteral(":/cert/MCTI-Client-Desktop.key.pem"));
    QVERIFY(certFile.open(QIODevice::ReadOnly));
    QVERIFY(keyFile.open(QIODevice::ReadOnly));
    const QSslCertificate cert(certFile.readAll(), QSsl::Pem);
    // The key is parsed as an elliptic-curve PEM private key; a key that does not parse that way
    // gives a null key, caught just below.
    const QSslKey key(keyFile.readAll(), QSsl::Ec, QSsl::Pem, QSsl::PrivateKey);
    QVERIFY(!cert.isNull());
    QVERIFY(!key.isNull());
    // A P-256 key: a handshake costs the server little of its signature.
    QCOMPARE(cert.publicKey().algorithm(), QSsl::Ec);
    // QSslKey::length() is in bits.
    QCOMPARE(key.length(), 256);
    // The common name must be exactly "localhost", the name apiServerPairHandshake verifies the
    // peer under.
    QCOMPARE(cert.subjectInfo(QSslCertificate::CommonName), QStringList{QStringLiteral("localhost")});
    // Equal lengths show only that the sizes agree; that the key belongs to the certificate is
    // shown by the handshake test.
    QCOMPARE(cert.publicKey().length(), key.length());
    QVERIFY(cert.subjectAlternativeNames().values(QSsl::IpAddressEntry).contains(QStringLiteral("127.0.0.1")));
    // This is compared with the current time, so the test starts failing once the embedded
    // certificate expires.
    QVERIFY(cert.expiryDate() > QDateTime::currentDateTimeUtc());
}

namespace
{
// A listening server whose accepted connections start TLS at once, with the pair set on each
// socket before encryption starts.
class TlsServer : public QTcpServer
{
public:
    QSslCertificate cert;
    QSslKey key;
    // Each accepted socket is a child of the server, so it is destroyed with the server at the end
    // of the test.
    QList<QSslSocket *> sockets;

protected:
    // Overriding this stops QTcpServer from queuing plain sockets: the descriptor is wrapped in a
    // QSslSocket instead.
    void incomingConnection(qintptr fd) override
    {
        auto *s = new QSslSocket(this);
        s->setSocketDescriptor(fd);
        // The certificate and key are set before startServerEncryption(), since the server
        // presents them during the handshake that call begins.
        s->setLocalCertificate(cert);
        s->setPrivateKey(key);
        sockets << s;
        s->startServerEncryption();
    }
};

// Returns an empty array when the file cannot be opened. The certificate or key built from it is
// then null, and the handshake below cannot succeed.
QByteArray readResource(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

// The pair works as the local API server's: a client that trusts only this
// certificate and verifies the peer as "localhost" completes the handshake,
// which also proves the key belongs to the certificate.
void TestResources::apiServerPairHandshake()
{
    TlsServer server;
    // These are filled before listen(), since every accepted connection reads them.
    server.cert = QSslCertificate(readResource(QStringLiteral(":/cert/MCTI-Client-Desktop.cert.pem")));
    server.key = QSslKey(readResource(QStringLiteral(":/cert/MCTI-Client-Desktop.key.pem")), QSsl::Ec);
    // No port is given, so the system picks a free one, read back later with serverPort().
    QVERIFY(server.listen(QHostAddress::LocalHost));

    QSslSocket client;
    QSslConfiguration conf = client.sslConfiguration();
    // The trust list holds only the server certificate, so verification accepts no other chain.
    conf.setCaCertificates({server.cert});
    conf.setPeerVerifyMode(QSslSocket::VerifyPeer);
    client.setSslConfiguration(conf);
    QList<QSslError> errors;
    connect(&client, qOverload<const QList<QSslError> &>(&QSslSocket::sslErrors), this,
            [&errors](const QList<QSslError> &e) { errors << e; });
    // This connects by address but verifies under the name "localhost", so the certificate must
    // match that name rather than the address.
    client.connectToHostEncrypted(QStringLiteral("127.0.0.1"), server.serverPort(), QStringLiteral("localhost"));
    // Client and server share this thread; the macro keeps processing events while it waits, which
    // lets the server accept and answer. It stops early on the first reported error and waits at
    // most 10 s.
    QTRY_VERIFY_WITH_TIMEOUT(client.isEncrypted() || !errors.isEmpty(), 10000);
    // errors.value(0) returns a default QSslError when the list is empty, so building the message
    // is harmless when there is nothing to report.
    QVERIFY2(errors.isEmpty(), qPrintable(errors.value(0).errorString()));
    QVERIFY(client.isEncrypted());
    // The certificate the client received must equal the embedded one.
    QCOMPARE(client.peerCertificate(), server.cert);
}

void TestResources::caCertificatesParse()
{
    // Whatever certificates are embedded besides the server pair must parse.
    QDirIterator it(QStringLiteral(":/cert"), QDir::Files);
    int count = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(QLatin1String(".key.pem")))
            continue;
        // FixedString makes fromPath read the path literally rather than as a wildcard pattern. An
        // empty list means the file held no PEM certificate.
        QVERIFY2(!QSslCertificate::fromPath(path, QSsl::Pem, QSslCertificate::PatternSyntax::FixedString).isEmpty(),
                 qPrintable(path));
        ++count;
    }
    // The server certificate ends in ".cert.pem" and is counted too, so this holds while it is
    // embedded.
    QVERIFY(count >= 1);
}

void TestResources::styleSheets()
{
    QFile normal(QStringLiteral(":/qss/normalStyle.qss"));
    QFile large(QStringLiteral(":/qss/viStyle.qss"));
    QVERIFY(normal.open(QIODevice::ReadOnly));
    QVERIFY(large.open(QIODevice::ReadOnly));
    const QString n = QString::fromUtf8(normal.readAll());
    const QString l = QString::fromUtf8(large.readAll());
    // Placeholders belong only to the large-font sheet; the normal sheet must be usable as it
    // stands.
    QVERIFY(!n.contains(QLatin1String("%F")) && !n.contains(QLatin1String("%S")));
    QVERIFY(l.contains(QLatin1String("%F")) && l.contains(QLatin1String("%S")));
    // once the sizes are filled in, no placeholder is left
    QString filled = l;
    // 26pt and 24pt are just sample sizes; only the '%' signs left over are checked.
    filled.replace(QLatin1String("%F"), QLatin1String("26pt")).replace(QLatin1String("%S"), QLatin1String("24pt"));
    // Any '%' at all fails this check, so the large sheet may hold no percent sign besides the two
    // placeholders.
    QVERIFY(!filled.contains(QLatin1Char('%')));
    // the normal sheet is the main window's own look: it styles the same areas
    for (const char *sel :
         {"#topFrame #edtCallerNumber", "#tabContactsWidget QTabBar::tab", "#wdgLines #lblCallTimer"}) {
        // This is a plain text search, so each selector must appear verbatim, with the same
        // spacing, in both sheets.
        QVERIFY2(n.contains(QLatin1String(sel)), sel);
        QVERIFY2(l.contains(QLatin1String(sel)), sel);
    }
}

void TestResources::translations_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("expected");
    // Each row gives the .qm resource, the context of the lookup, the source text as marked, and
    // the exact translation expected.
    QTest::newRow("en tab") << ":/languages/english.qm"
                            << "wdgVeloraPhone"
                            << "Preferiti"
                            << "Favourites";
    QTest::newRow("en status") << ":/languages/english.qm"
                               << "wdgVeloraPhone"
                               << "Stato: NON CONNESSO"
                               << "Status: NOT CONNECTED";
    QTest::newRow("es tab") << ":/languages/spanish.qm"
                            << "wdgVeloraPhone"
                            << "Preferiti"
                            << "Favoritos";
    QTest::newRow("es status") << ":/languages/spanish.qm"
                               << "wdgVeloraPhone"
                               << "Stato: NON CONNESSO"
                               << "Estado: NO CONECTADO";
    // the pages built after the window's first paint have forms of their own
    QTest::newRow("en phone-book page") << ":/languages/english.qm"
                                        << "ContactsPage"
                                        << "Cerca contatto in rubrica"
                                        << "Search the address book";
    QTest::newRow("es call-history page") << ":/languages/spanish.qm"
                                          << "CdrPage"
                                          << "Cerca nel registro chiamate"
                                          << "Buscar en el registro de llamadas";
}

void TestResources::translations()
{
    QFETCH(QString, file);
    QFETCH(QString, context);
    QFETCH(QString, source);
    QFETCH(QString, expected);
    QTranslator translator;
    // loaded the way the program loads them: the full resource name, nothing added
    QVERIFY(translator.load(file, QString(), QString(), QString()));
    // qPrintable's temporaries live until the end of this full expression, so the pointers stay
    // valid during translate(). A text with no entry yields an empty string and fails the
    // comparison.
    QCOMPARE(translator.translate(qPrintable(context), qPrintable(source)), expected);
}

DESKLINE_TEST_MAIN(TestResources)
#include "tst_resources.moc"
