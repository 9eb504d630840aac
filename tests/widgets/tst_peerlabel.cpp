// Labels that show a peer's text: a text that fits shows whole; a line too
// long for the label is elided at its end; a wrapping label shows the lines
// its height holds, the last one elided; text() keeps the whole text.
#include "testmain.h"
#include "widgets/peerlabel.h"

#include <QLabel>

class TestPeerLabel : public QObject
{
    Q_OBJECT
private slots:
    void shown_data();
    void shown();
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

DESKLINE_TEST_MAIN(TestPeerLabel)
#include "tst_peerlabel.moc"
