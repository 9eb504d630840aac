// Labels that show a peer's text: a text that fits shows whole; a line too
// long for the label is elided at its end, whole in its tool tip (as plain
// text); a wrapping label shows the lines its height holds, the last one
// elided; text() keeps the whole text. A label that asks for the room of an
// ordinary name or number shows one whole at its least width, in the font it
// has, and the font it takes later.
#include "testmain.h"
#include "widgets/peerlabel.h"

#include <QHelpEvent>
#include <QLabel>
#include <QTextDocument>
#include <QToolTip>

class TestPeerLabel : public QObject
{
    Q_OBJECT
private slots:
    void shown_data();
    void shown();
    void ordinaryTextWholeAtLeastWidth_data();
    void ordinaryTextWholeAtLeastWidth();
    void toolTipShowsTheWholeText();
};

void TestPeerLabel::shown_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("wrap");
    QTest::addColumn<int>("lines"); // label height, in lines of its font
    QTest::addColumn<bool>("whole");
    const QString message = QStringLiteral("Chiamata in arrivo da:\nAnna Rossi (698765432)");
    const QString longName = QStringLiteral("Chiamata in arrivo da:\n") + QString(40, QLatin1Char('W')) +
                             QStringLiteral(" Rossi (698765432)");
    QTest::newRow("one line that fits") << QStringLiteral("Supporto") << false << 1 << true;
    QTest::newRow("one line too long") << QString(60, QLatin1Char('W')) << false << 1 << false;
    QTest::newRow("two lines that fit") << message << true << 3 << true;
    QTest::newRow("two lines, room for one") << message << true << 1 << false;
    QTest::newRow("a long word wrapped past the height") << longName << true << 3 << false;
}

void TestPeerLabel::shown()
{
    QFETCH(QString, text);
    QFETCH(bool, wrap);
    QFETCH(int, lines);
    QFETCH(bool, whole);
    QLabel label;
    label.setTextFormat(Qt::PlainText);
    label.setWordWrap(wrap);
    PeerLabel::bound(&label);
    label.setText(text);
    const QFontMetrics fm = label.fontMetrics();
    const int width = fm.horizontalAdvance(QStringLiteral("Anna Rossi (698765432)")) + 10;
    label.setFixedSize(width, lines * fm.lineSpacing());
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));

    const QString shown = PeerLabel::shownText(&label);
    QCOMPARE(label.text(), text);
    if (whole) {
        QCOMPARE(shown, text);
        return;
    }
    QVERIFY2(shown.endsWith(QChar(0x2026)), qPrintable(shown));
    const QStringList shownLines = shown.split(QLatin1Char('\n'));
    QVERIFY2(shownLines.size() <= lines, qPrintable(shown));
    for (const QString &line : shownLines)
        QVERIFY2(fm.horizontalAdvance(line) <= width, qPrintable(line));
}

void TestPeerLabel::ordinaryTextWholeAtLeastWidth_data()
{
    QTest::addColumn<int>("room");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pointSize");
    for (const int size : {9, 14, 26}) {
        for (const char *name :
             {"Anna Rossi", "Giovanni Bernardelli", "Anna Maria Ferraresi", "Francesca Colombetti",
              "Domenico Marcheselli", "Caterina Bongiovanni", "Wolfgang Baumgartner", "Mohammed Abdulwahhab",
              "Mwangi Wamalwa-Mumbi", "Mwamba Wahome-Mwangi", "Matthew Whitham-Mohr", "Mwanaharusi Mohammed",
              "Wilhelm Hammerschmid", "Mwanahamisi Mahmoud"})
            QTest::addRow("%s, %dpt", name, size) << int(PeerLabel::Room::Name) << QString::fromLatin1(name) << size;
        for (const char *number : {"0698765432", "+3906987654321098", "+8888888888888888"})
            QTest::addRow("%s, %dpt", number, size)
                << int(PeerLabel::Room::Number) << QString::fromLatin1(number) << size;
    }
}

// The label is as narrow as it asks its layout to let it be; its font is
// the one a style gives it after it was bound.
void TestPeerLabel::ordinaryTextWholeAtLeastWidth()
{
    QFETCH(int, room);
    QFETCH(QString, text);
    QFETCH(int, pointSize);
    QLabel label;
    label.setTextFormat(Qt::PlainText);
    PeerLabel::bound(&label, PeerLabel::Room(room));
    label.setText(text);
    QFont font = label.font();
    font.setPointSize(pointSize);
    label.setFont(font);
    label.resize(label.minimumWidth(), label.sizeHint().height());
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));
    QCOMPARE(label.width(), label.minimumWidth());
    QCOMPARE(PeerLabel::shownText(&label), text);
    // It asks for no more than an ordinary text's room, whatever it holds.
    const int least = label.minimumWidth();
    label.setText(QString(200, QLatin1Char('W')));
    QCOMPARE(label.minimumWidth(), least);
    QVERIFY(label.sizePolicy().horizontalPolicy() == QSizePolicy::Ignored);
}

void TestPeerLabel::toolTipShowsTheWholeText()
{
    QLabel label;
    label.setTextFormat(Qt::PlainText);
    PeerLabel::bound(&label);
    const QString text = QStringLiteral("<b>Assistenza</b> tecnica clienti business & privati");
    label.setText(text);
    label.setFixedSize(label.fontMetrics().horizontalAdvance(text) / 3, label.sizeHint().height());
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));
    QVERIFY(PeerLabel::shownText(&label).endsWith(QChar(0x2026)));
    const QPoint at = label.rect().center();
    QHelpEvent help(QEvent::ToolTip, at, label.mapToGlobal(at));
    QApplication::sendEvent(&label, &help);
    QTRY_VERIFY(QToolTip::isVisible());
    // Shown as it is, its markup not taken as such.
    QTextDocument shown;
    shown.setHtml(QToolTip::text());
    QCOMPARE(shown.toPlainText(), text);
    QToolTip::hideText();
    QTRY_VERIFY(!QToolTip::isVisible());

    // Whole, it has no tool tip of its own.
    label.setFixedWidth(label.fontMetrics().horizontalAdvance(text) + 10);
    QCOMPARE(PeerLabel::shownText(&label), text);
    QApplication::sendEvent(&label, &help);
    QVERIFY(!QToolTip::isVisible());
}

DESKLINE_TEST_MAIN(TestPeerLabel)
#include "tst_peerlabel.moc"
