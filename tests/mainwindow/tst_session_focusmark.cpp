// Every control that the Tab key reaches in a logged-in window shows that it
// has the keyboard focus: what is painted around it with the focus differs
// from what is painted once the focus went on. Without a mark, Tab walked the
// function buttons unseen and Space toggled "do not disturb" or dialled the
// voicemail on a button nobody could tell was focused.
#include "queuesview/queuescontroller.h"
#include "scriptedprompts.h"
#include "sessionfixture.h"
#include "testhelpers.h"
#include "testmain.h"

#include <QAbstractItemView>
#include <QElapsedTimer>
#include <QPointer>
#include <QProxyStyle>
#include <QTabWidget>

using namespace sessiontest;

namespace
{
// What the window shows on and around a control (a mark may be drawn at its
// edge), over the window's own background.
QImage paintedAround(QWidget *w)
{
    QWidget *window = w->window();
    const QRect around = QRect(w->mapTo(window, QPoint(0, 0)), w->size()).adjusted(-2, -2, 2, 2);
    return window->grab(around).toImage().convertToFormat(QImage::Format_RGB32);
}

// Whether what the keys act on is in sight, no scrolled area and no edge of
// the window cutting any of it off: the whole control, or of a list its
// current row (a list is scrolled to the row, as far as the row needs).
bool inSight(QWidget *w)
{
    QWidget *window = w->window();
    QRect wanted(w->mapTo(window, QPoint(0, 0)), w->size());
    if (auto *list = qobject_cast<QAbstractItemView *>(w); list && list->currentIndex().isValid()) {
        const QRect row = list->visualRect(list->currentIndex());
        wanted = QRect(list->viewport()->mapTo(window, row.topLeft()), row.size());
    }
    QRect shown = wanted;
    for (QWidget *p = w; p; p = p->parentWidget())
        shown &= QRect(p->mapTo(window, QPoint(0, 0)), p->size());
    return !wanted.isEmpty() && shown == wanted;
}

// Counts the events that move, size or lay out a widget.
class GeometryEvents : public QObject
{
public:
    int count = 0;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::LayoutRequest:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            if (watched->isWidgetType())
                ++count;
            break;
        default:
            break;
        }
        return false;
    }
};

// Lets the window settle as a user sees it a moment after a key: a layout
// asks its parent's layout over again in the next pass of the event loop,
// so a panel that a focus opens moves and sizes the form a few passes
// later. Settled is a pass in which nothing was laid out, moved or sized.
bool settle()
{
    GeometryEvents events;
    qApp->installEventFilter(&events);
    QElapsedTimer limit;
    limit.start();
    int quietPasses = 0;
    while (quietPasses < 2 && limit.elapsed() < testsupport::kConditionWaitMs) {
        events.count = 0;
        QCoreApplication::processEvents();
        quietPasses = events.count == 0 ? quietPasses + 1 : 0;
    }
    qApp->removeEventFilter(&events);
    return quietPasses == 2;
}

// The window's style with no text cursor: the cursor blinks, so whether it
// is painted at a given moment depends on how long the machine took to get
// there, and a cursor is not the mark a field shows its focus with anyway.
class NoTextCursorStyle : public QProxyStyle
{
public:
    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override
    {
        return metric == PM_TextCursorWidth ? 0 : QProxyStyle::pixelMetric(metric, option, widget);
    }
};

// Pixels that a user tells apart: a clear change of colour.
int changedPixels(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return a.width() * a.height();
    int changed = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            const int distance = qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) + qAbs(qBlue(p) - qBlue(q));
            if (distance >= 60)
                ++changed;
        }
    }
    return changed;
}
} // namespace

class TestSessionFocusMark : public QObject
{
    Q_OBJECT
private slots:
    void everyTabStopShowsTheFocus_data();
    void everyTabStopShowsTheFocus();
};

void TestSessionFocusMark::everyTabStopShowsTheFocus_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("fontIncrement");
    QTest::addColumn<QStringList>("functionButtons");
    QTest::newRow("CTI only, default fonts") << 0 << 0 << QStringList{"btnRedirect", "btnMail", "btnSVP"};
    // The desk phone brings the do-not-disturb button.
    QTest::newRow("desk phone, large fonts") << 1 << 1 << QStringList{"btnRedirect", "btnDnd", "btnMail", "btnSVP"};
}

void TestSessionFocusMark::everyTabStopShowsTheFocus()
{
    QFETCH(int, mode);
    QFETCH(int, fontIncrement);
    QFETCH(QStringList, functionButtons);
    QApplication::setStyle(new NoTextCursorStyle);
    SessionFixture f;
    MSETTINGS::setFontSizeIncrement(fontIncrement);
    ScriptedPrompts prompts;
    MctiConfig c = f.config(QStringLiteral("demo"), QStringLiteral("demo"), mode);
    if (mode == 1)
        c.account.set(QStringLiteral("201"));
    MPGui w{c};
    QVERIFY(startAndLogin(w));
    // What the PBX brings in after the log-in is there: the phone's
    // do-not-disturb button, the user's queues, the lists' rows.
    if (mode == 1) {
        auto *dnd = widgetOf<QWidget>(w, QStringLiteral("btnDnd"));
        QTRY_VERIFY(dnd->isVisible() && dnd->isEnabled());
    }
    QTRY_VERIFY(w.queuesController()->queueData().model().ownQueues.size() > 0);
    QTRY_VERIFY(widgetOf<QTabWidget>(w, QStringLiteral("tabContactsWidget"))
                    ->indexOf(widgetOf<QWidget>(w, QStringLiteral("queueTabWidget"))) >= 0);
    MSETTINGS::setFontSizeIncrement(0);
    auto *extensions = widgetOf<QAbstractItemView>(w, QStringLiteral("tvExtensions"));
    QTRY_VERIFY(extensions->model() && extensions->model()->rowCount() > 0);
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    auto *number = widgetOf<QWidget>(w, QStringLiteral("edtCallerNumber"));
    auto *tabs = widgetOf<QTabWidget>(w, QStringLiteral("tabContactsWidget"));
    // Tab once round the window with each page of the lists shown, as a user
    // walks it; then each control again with the focus on another one.
    QStringList visited;
    QStringList unmarked;
    QStringList outOfSight;
    for (int page = 0; page < tabs->count(); ++page) {
        tabs->setCurrentIndex(page);
        number->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(number->hasFocus());
        QVERIFY(settle());
        QList<QPair<QPointer<QWidget>, QImage>> stops;
        QWidget *focused = number;
        for (int step = 0; step < 200; ++step) {
            if (stops.isEmpty() || stops.last().first != focused) {
                // Tab scrolls the control it focuses into view, and the
                // form keeps it there while it lays itself out anew.
                if (!inSight(focused) && !outOfSight.contains(focused->objectName()))
                    outOfSight << focused->objectName();
                stops.append({focused, paintedAround(focused)});
            }
            QTest::keyClick(focused, Qt::Key_Tab);
            QVERIFY(settle());
            focused = QApplication::focusWidget();
            QVERIFY(focused);
            if (focused == number)
                break;
        }
        QCOMPARE(QApplication::focusWidget(), number);
        QVERIFY(stops.size() > 1);
        for (const auto &stop : qAsConst(stops)) {
            QWidget *w = stop.first;
            QVERIFY(w);
            // The number field leaves the focus to the next control.
            QWidget *elsewhere = w == number ? stops.at(1).first.data() : number;
            elsewhere->setFocus(Qt::TabFocusReason);
            QVERIFY(settle());
            const QString name = w->objectName();
            if (changedPixels(stop.second, paintedAround(w)) < 8 && !unmarked.contains(name))
                unmarked << name;
            if (!visited.contains(name))
                visited << name;
        }
    }
    QVERIFY2(outOfSight.isEmpty(),
             qPrintable(QStringLiteral("out of sight with the focus: ") + outOfSight.join(QLatin1Char(' '))));
    QVERIFY2(unmarked.isEmpty(), qPrintable(QStringLiteral("no focus mark on: ") + unmarked.join(QLatin1Char(' '))));
    for (const QString &button : functionButtons)
        QVERIFY2(visited.contains(button), qPrintable(visited.join(QLatin1Char(' '))));
}

DESKLINE_TEST_MAIN(TestSessionFocusMark)
#include "tst_session_focusmark.moc"
