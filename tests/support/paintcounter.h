// Counts the paint events of the widgets it watches.
//
//     PaintCounter page(tabs->currentWidget());
//     ...
//     QCOMPARE(page.paints, 0);
#pragma once

#include <QEvent>
#include <QObject>
#include <QWidget>

namespace testsupport
{

class PaintCounter : public QObject
{
public:
    PaintCounter() = default;
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
    int paints = 0;
};

} // namespace testsupport
