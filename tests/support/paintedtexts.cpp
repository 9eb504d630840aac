/*
 * Checks that the texts of a test's windows can be read whole. Labels, buttons, group box titles,
 * combo boxes and header sections are each measured against the rectangle their widget lays them
 * out in and against the part of the widget that can be seen. Item views and headers are instead
 * rendered onto a device whose engine draws nothing and records each run of text with its
 * rectangle; runs are then matched to cells or sections by where they start. Every check returns
 * an empty string or list when all fits, and otherwise one line per misfit, so a test compares the
 * result against empty.
 */
#include "paintedtexts.h"

#include "widgets/peerlabel.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QTextDocument>
#include <QTextItem>
#include <QToolButton>
#include <QtMath>

#include <algorithm>

namespace testsupport
{
namespace
{

// The text with its mnemonic marks taken out, as a button paints it.
QString withoutMnemonics(const QString &text)
{
    // A doubled "&&" keeps one "&", and a single "&" is dropped with nothing added, including a
    // trailing one. For example, "Save && &Quit" becomes "Save & Quit".
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&')) {
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('&'))
                out += text.at(++i);
            continue;
        }
        out += text.at(i);
    }
    return out;
}

// A widget inside the viewport of a list or a scrolled page: being cut by
// the viewport's edge is scrolling, not clipping.
bool insideScrolledView(const QWidget *w)
{
    // The walk starts at the parent, so a viewport is not counted as inside itself. It stops below
    // the window, so only a scroll area within the same window counts.
    for (const QWidget *p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget()) {
        const auto *area = qobject_cast<const QAbstractScrollArea *>(p->parentWidget());
        if (area && area->viewport() == p)
            return true;
    }
    return false;
}

// What of the widget its parents (and the widgets above it) leave to be
// seen. A scroll area (a list, a header) is seen through its viewport, which
// covers it.
QRegion seenRegion(const QWidget *w)
{
    // The scroll area's frame and scroll bars around the viewport do not count as seen. The region
    // is moved by the viewport's position into the area's own coordinates.
    if (const auto *area = qobject_cast<const QAbstractScrollArea *>(w))
        return area->viewport()->visibleRegion().translated(area->viewport()->pos());
    return w->visibleRegion();
}

// What of the widget can be seen: its rectangle as its parents leave it; the
// whole rectangle in a scrolled view.
QRect shownPart(const QWidget *w)
{
    // Everything else is cut to the bounding box of what its parents leave visible.
    if (insideScrolledView(w))
        return w->rect();
    return seenRegion(w).boundingRect();
}

// The widget is shown and some of it can be seen.
bool onView(const QWidget *w)
{
    // A widget covered by siblings, or lying outside its parent, has an empty region and is
    // skipped by the checks.
    return w->isVisible() && !seenRegion(w).isEmpty();
}

// The head of every fault line: the class, the object name, the text with newlines written as \n,
// and the window's object name (or its class when it has none).
QString describe(const QWidget *w, const QString &text)
{
    QString shown = text;
    shown.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    const QWidget *window = w->window();
    return QStringLiteral("%1 %2 \"%3\" (in %4)")
        .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), shown,
             window->objectName().isEmpty() ? QString::fromLatin1(window->metaObject()->className())
                                            : window->objectName());
}

// Checks a text laid out in `area` (the rectangle the widget lays it out
// in) with these flags: its advance must fit the area across, and its ink
// must lie inside what can be seen of the widget. Returns the fault, or
// nothing.
QString textFault(const QWidget *w, const QFontMetrics &fm, const QString &text, const QRect &area, int flags)
{
    // An empty text has nothing to read.
    if (text.isEmpty())
        return QString();
    const bool wrap = flags & Qt::TextWordWrap;
    // Wrapped text is laid out at the area's width, at least 1 pixel so that a zero-width area
    // still lays out. Unwrapped text gets 2^20 pixels, so it breaks only at its newlines. The
    // height is never a limit.
    const QRect block = fm.boundingRect(QRect(0, 0, wrap ? qMax(1, area.width()) : 1 << 20, 1 << 20), flags, text);
    const QSize needed = block.size();
    // Where the lines stand vertically, as QPainter places them.
    int top = area.top();
    if (flags & Qt::AlignVCenter)
        top += (area.height() - needed.height()) / 2;
    else if (flags & Qt::AlignBottom)
        top += area.height() - needed.height();
    // The tight box is taken on one line, with newlines as spaces. The ink's top is then counted
    // from the first line's ascent, and its bottom from the last line, taking each line as
    // fm.height() tall. For example, with two lines of 15, an ascent of 12 and ink from -11 to 3
    // at top 0, the ink runs from 1 to 30.
    QString plain = text;
    plain.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QRect ink = fm.tightBoundingRect(plain);
    const int inkTop = top + fm.ascent() + ink.top();
    const int inkBottom = top + needed.height() - fm.height() + fm.ascent() + ink.bottom();
    // QRect::right() is the last pixel, so right alignment starts at right()+1 less the width.
    int left = area.left();
    if (flags & Qt::AlignRight)
        left = area.right() + 1 - needed.width();
    else if (flags & Qt::AlignHCenter)
        left += (area.width() - needed.width()) / 2;
    const QRect shown = shownPart(w);
    // The width may exceed the area by one pixel. The laid box must start no more than a pixel
    // left of the shown part and end no more than a pixel past its exclusive end, which is
    // right()+1.
    const bool across =
        needed.width() <= area.width() + 1 && left >= shown.left() - 1 && left + needed.width() <= shown.right() + 2;
    // The faint edge of a glyph's anti-aliasing may be cut by a pixel.
    const bool down = inkTop >= shown.top() - 1 && inkBottom <= shown.bottom() + 1;
    if (across && down)
        return QString();
    // Reports the laid-out size, the ink's rows, the area and the shown part, so a failing test
    // shows which of these did not fit.
    return QStringLiteral("%1 needs %2x%3 (ink %4..%5), has %6x%7 at %8,%9, shown %10,%11 %12x%13")
        .arg(describe(w, text))
        .arg(needed.width())
        .arg(needed.height())
        .arg(inkTop)
        .arg(inkBottom)
        .arg(area.width())
        .arg(area.height())
        .arg(area.left())
        .arg(area.top())
        .arg(shown.left())
        .arg(shown.top())
        .arg(shown.width())
        .arg(shown.height());
}

// AutoText is decided the way QLabel decides it, by Qt::mightBeRichText on the current text.
bool isRichText(const QLabel *label)
{
    return label->textFormat() == Qt::RichText ||
           (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
}

// The rectangle a label lays its text out in: its contents less its margin
// and its indent on the side it is aligned to.
QRect labelArea(const QLabel *label, Qt::Alignment align)
{
    // A negative indent on a framed label becomes half the width of an 'x' less the margin; on an
    // unframed one it stays negative and nothing is taken. For example, an 'x' of 7 and a margin
    // of 1 give an indent of 2.
    QRect area = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
    int indent = label->indent();
    if (indent < 0 && label->frameWidth() > 0)
        indent = label->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 - label->margin();
    if (indent > 0) {
        if (align & Qt::AlignLeft)
            area.setLeft(area.left() + indent);
        if (align & Qt::AlignRight)
            area.setRight(area.right() - indent);
        if (align & Qt::AlignTop)
            area.setTop(area.top() + indent);
        if (align & Qt::AlignBottom)
            area.setBottom(area.bottom() - indent);
    }
    return area;
}

QString labelFault(const QLabel *label)
{
    if (label->text().isEmpty())
        return QString();
    // visualAlignment turns leading and trailing into left and right for the layout direction, so
    // that labelArea's side tests also hold for right-to-left labels.
    const Qt::Alignment align = QStyle::visualAlignment(label->layoutDirection(), label->alignment());
    const QRect area = labelArea(label, align);
    // Rich text is measured by a QTextDocument with the label's font and no margin. It is laid to
    // the area's width when wrapped, or to its ideal width otherwise. Its height is compared with
    // the lesser of the area and the shown part, and its width with both, each with a pixel to
    // spare.
    if (isRichText(label)) {
        QTextDocument doc;
        doc.setDocumentMargin(0);
        doc.setDefaultFont(label->font());
        doc.setHtml(label->text());
        if (label->wordWrap())
            doc.setTextWidth(area.width());
        const QSize needed(qCeil(label->wordWrap() ? doc.size().width() : doc.idealWidth()),
                           qCeil(doc.size().height()));
        const QRect shown = shownPart(label);
        if (needed.width() <= area.width() + 1 && needed.height() <= qMin(area.height(), shown.height()) + 1 &&
            needed.width() <= shown.width() + 1)
            return QString();
        return QStringLiteral("%1 needs %2x%3, has %4x%5")
            .arg(describe(label, doc.toPlainText()))
            .arg(needed.width())
            .arg(needed.height())
            .arg(area.width())
            .arg(area.height());
    }
    // A bounded label that had to elide is reported as elided, before any geometry is checked.
    const QString text = shownText(label);
    if (PeerLabel::isBounded(label) && text != label->text())
        return QStringLiteral("%1 elided to \"%2\" in %3x%4")
            .arg(describe(label, label->text()), text)
            .arg(area.width())
            .arg(area.height());
    int flags = int(align);
    if (label->wordWrap())
        flags |= Qt::TextWordWrap;
    QString laid = text;
    // Mnemonic marks are taken out only when the label has a buddy; without one, the label paints
    // its "&" as text.
    if (label->buddy())
        laid = withoutMnemonics(laid);
    return textFault(label, label->fontMetrics(), laid, area, flags);
}

// Builds the option the button paints with, so that the style's contents rectangle matches the
// button's own.
QStyleOptionButton buttonOption(const QAbstractButton *b)
{
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = b->text();
    opt.icon = b->icon();
    opt.iconSize = b->iconSize();
    if (const auto *push = qobject_cast<const QPushButton *>(b)) {
        if (push->isFlat())
            opt.features |= QStyleOptionButton::Flat;
        if (push->menu())
            opt.features |= QStyleOptionButton::HasMenu;
        if (push->isDefault())
            opt.features |= QStyleOptionButton::DefaultButton;
        if (push->autoDefault())
            opt.features |= QStyleOptionButton::AutoDefaultButton;
    }
    return opt;
}

QString buttonFault(const QAbstractButton *b)
{
    // A button whose text is only mnemonic marks has nothing to check.
    const QString text = withoutMnemonics(b->text());
    if (text.isEmpty())
        return QString();
    const QFontMetrics fm = b->fontMetrics();
    const QStyleOptionButton opt = buttonOption(b);
    // The icon takes its width plus 4 pixels of spacing before the text.
    const int iconWidth = opt.icon.isNull() ? 0 : opt.iconSize.width() + 4;
    QRect area;
    int align = Qt::AlignVCenter;
    if (qobject_cast<const QPushButton *>(b)) {
        area = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
        if (opt.features & QStyleOptionButton::HasMenu)
            area.setRight(area.right() - b->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &opt, b));
        // The icon and the text are centred together; a glyph may reach past
        // its advance (the painter centres the text's whole box).
        const int textWidth =
            qMax(fm.horizontalAdvance(text), fm.boundingRect(QRect(0, 0, 1 << 20, 1 << 20), 0, text).width());
        const int width = iconWidth + textWidth;
        // The text starts after the icon inside the centred icon-and-text block, and is cut to the
        // contents. For example, contents 100 wide at x=5, with a 20-pixel icon share and a
        // 50-pixel text, put the text at 40 with 50 to spare. A 120-pixel text leaves only 80,
        // which is a fault.
        area = QRect(area.left() + qMax(0, (area.width() - width) / 2) + iconWidth, area.top(),
                     qMin(area.width(), width) - qMin(iconWidth, area.width()), area.height());
        align |= Qt::AlignLeft;
    } else if (qobject_cast<const QCheckBox *>(b) || qobject_cast<const QRadioButton *>(b)) {
        const QStyle::SubElement element =
            qobject_cast<const QCheckBox *>(b) ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents;
        area = b->style()->subElementRect(element, &opt, b);
        area.setLeft(area.left() + iconWidth);
        align |= Qt::AlignLeft;
    } else if (const auto *tool = qobject_cast<const QToolButton *>(b)) {
        // An icon-only tool button paints no text.
        if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
            return QString();
        // A tool button's text lies inside its frame. It is pushed right by the icon when beside
        // it, down by the icon's height when under it, and centred across.
        const int frame = b->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b);
        area = b->rect().adjusted(frame, frame, -frame, -frame);
        if (tool->toolButtonStyle() == Qt::ToolButtonTextBesideIcon)
            area.setLeft(area.left() + iconWidth);
        if (tool->toolButtonStyle() == Qt::ToolButtonTextUnderIcon)
            area.setTop(area.top() + opt.iconSize.height());
        align |= Qt::AlignHCenter;
    } else {
        // Other kinds of button are not checked.
        return QString();
    }
    return textFault(b, fm, text, area, align);
}

QString groupBoxFault(const QGroupBox *box)
{
    if (box->title().isEmpty())
        return QString();
    // Mirrors the box's title, alignment, checkbox and flatness in the option, so that the style
    // places the label as it does when painting.
    QStyleOptionGroupBox opt;
    opt.initFrom(box);
    opt.text = box->title();
    opt.lineWidth = 1;
    opt.midLineWidth = 0;
    opt.textAlignment = box->alignment();
    opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    if (box->isCheckable())
        opt.subControls |= QStyle::SC_GroupBoxCheckBox;
    if (box->isFlat())
        opt.features |= QStyleOptionFrame::Flat;
    // The title is drawn from the label's place and clipped by the box only.
    QRect area = box->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, box);
    area.setRight(box->rect().right());
    return textFault(box, box->fontMetrics(), withoutMnemonics(box->title()), area, Qt::AlignLeft | Qt::AlignVCenter);
}

QString comboFault(const QComboBox *combo)
{
    // An editable combo shows its text in an editor rather than painting it, and an empty one has
    // nothing to show.
    if (combo->isEditable() || combo->currentText().isEmpty())
        return QString();
    QStyleOptionComboBox opt;
    opt.initFrom(combo);
    opt.editable = false;
    opt.frame = combo->hasFrame();
    opt.currentText = combo->currentText();
    opt.currentIcon = combo->itemIcon(combo->currentIndex());
    opt.iconSize = combo->iconSize();
    QRect area = combo->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, combo);
    // The current item's icon takes its width plus 4 pixels before the text; a pixel is then kept
    // free on each side.
    if (!opt.currentIcon.isNull())
        area.setLeft(area.left() + opt.iconSize.width() + 4);
    return textFault(combo, combo->fontMetrics(), opt.currentText, area.adjusted(1, 0, -1, 0),
                     Qt::AlignLeft | Qt::AlignVCenter);
}

// Header sections at least partly in view whose text does not fit the
// section.
QStringList headerFaults(const QHeaderView *header)
{
    QStringList faults;
    const QAbstractItemModel *model = header->model();
    if (!model)
        return faults;
    // Each section that is not hidden and lies at least partly in the viewport is measured with
    // the model's font for it, or the header's font. It has its size less the style's margin on
    // both sides across, and the header's full extent the other way. For example, a section of 80
    // with a margin of 4 has 72.
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    const int length =
        header->orientation() == Qt::Horizontal ? header->viewport()->width() : header->viewport()->height();
    for (int logical = 0; logical < header->count(); ++logical) {
        if (header->isSectionHidden(logical))
            continue;
        const int position = header->sectionViewportPosition(logical);
        const int size = header->sectionSize(logical);
        // Skips sections wholly before or wholly after the viewport.
        if (position + size <= 0 || position >= length)
            continue;
        const QString text = model->headerData(logical, header->orientation(), Qt::DisplayRole).toString();
        if (text.isEmpty())
            continue;
        const QVariant font = model->headerData(logical, header->orientation(), Qt::FontRole);
        const QFontMetrics fm(font.isValid() ? font.value<QFont>() : header->font());
        const QSize needed = fm.size(0, text);
        const QSize has = header->orientation() == Qt::Horizontal ? QSize(size - 2 * margin, header->height())
                                                                  : QSize(header->width() - 2 * margin, size);
        if (needed.width() > has.width() || needed.height() > has.height())
            faults << QStringLiteral("%1 section %2 needs %3x%4, has %5x%6")
                          .arg(describe(header, text))
                          .arg(logical)
                          .arg(needed.width())
                          .arg(needed.height())
                          .arg(has.width())
                          .arg(has.height());
    }
    return faults;
}

// A paint engine that draws nothing and records each run of text with the
// rectangle of its advance on the device.
class TextRecordingEngine : public QPaintEngine
{
public:
    // One painted run: its text and its advance box in device coordinates.
    struct Run {
        QString text;
        QRectF rect;
    };
    // With all features declared, the painter hands text to drawTextItem as items, so their
    // strings can be recorded.
    TextRecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }
    // Only the transform is tracked. A child widget is painted with an offset, and this maps its
    // runs onto the device.
    void updateState(const QPaintEngineState &state) override
    {
        if (state.state() & QPaintEngine::DirtyTransform)
            transform = state.transform();
    }
    void drawTextItem(const QPointF &p, const QTextItem &item) override
    {
        // The box runs from the baseline point up by the ascent and down by the descent, across
        // the item's advance.
        const QRectF box(p.x(), p.y() - item.ascent(), item.width(), item.ascent() + item.descent());
        runs.append({item.text(), transform.mapRect(box)});
    }
    // Everything else is drawn as nothing.
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override {}
    void drawTiledPixmap(const QRectF &, const QPixmap &, const QPointF &) override {}
    void drawPath(const QPainterPath &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint *, int, PolygonDrawMode) override {}
    void drawRects(const QRect *, int) override {}
    void drawRects(const QRectF *, int) override {}
    void drawLines(const QLine *, int) override {}
    void drawLines(const QLineF *, int) override {}
    void drawEllipse(const QRectF &) override {}
    void drawEllipse(const QRect &) override {}
    void drawPoints(const QPointF *, int) override {}
    void drawPoints(const QPoint *, int) override {}

    QTransform transform;
    QList<Run> runs;
};

// A device of the widget's size and resolution that paints into the engine.
class TextRecordingDevice : public QPaintDevice
{
public:
    // The widget's size and logical resolution, so that fonts resolve to the sizes the widget
    // uses.
    explicit TextRecordingDevice(const QWidget *widget)
        : size(widget->size()), dpiX(widget->logicalDpiX()), dpiY(widget->logicalDpiY())
    {
    }
    // The engine is mutable because paintEngine() is const and the recorded runs are read back
    // after rendering.
    QPaintEngine *paintEngine() const override { return &engine; }
    mutable TextRecordingEngine engine;

protected:
    // The device reports a pixel ratio of 1, so its coordinates are the widget's logical ones;
    // metrics not listed give 0.
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return size.width();
        case PdmHeight:
            return size.height();
        case PdmWidthMM:
            // Millimetres from pixels at the resolution: 254 pixels at 96 dpi give 67.
            return qRound(size.width() * 25.4 / dpiX);
        case PdmHeightMM:
            return qRound(size.height() * 25.4 / dpiY);
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmPhysicalDpiX:
            return dpiX;
        case PdmDpiY:
        case PdmPhysicalDpiY:
            return dpiY;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    QSize size;
    int dpiX;
    int dpiY;
};

QString cellName(const QModelIndex &index)
{
    return QStringLiteral("row %1 column %2").arg(index.row()).arg(index.column());
}

QString rectText(const QRect &r)
{
    // Written as "x,y wxh" in the fault lines.
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

// Renders the viewport and its children once into the recording device. The runs are stably sorted
// by their left edge, so runs starting at the same x keep their paint order. Each run joins the
// cell it starts in: its text is appended and its rectangle is united with the cell's. Runs that
// start in no cell are dropped, and cells come back in the order of their leftmost run.
QList<PaintedCell> paintedCells(QAbstractItemView *view)
{
    QWidget *viewport = view->viewport();
    TextRecordingDevice device(viewport);
    viewport->render(&device, QPoint(), QRegion(), QWidget::DrawChildren);
    QList<PaintedCell> cells;
    QList<TextRecordingEngine::Run> runs = device.engine.runs;
    std::stable_sort(runs.begin(), runs.end(),
                     [](const TextRecordingEngine::Run &a, const TextRecordingEngine::Run &b) {
                         return a.rect.left() < b.rect.left();
                     });
    for (const TextRecordingEngine::Run &run : qAsConst(runs)) {
        const QRect rect = run.rect.toAlignedRect();
        // The cell the run starts in, at the middle of its line.
        const QModelIndex index = view->indexAt(QPoint(qFloor(run.rect.left()) + 1, rect.center().y()));
        if (!index.isValid())
            continue;
        auto cell =
            std::find_if(cells.begin(), cells.end(), [&index](const PaintedCell &c) { return c.index == index; });
        if (cell == cells.end()) {
            cells.append({index, run.text, rect, view->visualRect(index)});
        } else {
            cell->text += run.text;
            cell->textRect |= rect;
        }
    }
    return cells;
}

// For each listed column of `row`, compares the model's display text with what was painted in that
// cell. It reports a cell that was not painted at all, a text painted differently (an elided one,
// for example), or a text reaching outside the cell as cut by the viewport. Columns with an empty
// display text are skipped.
QStringList unreadableCells(QAbstractItemView *view, int row, const QList<int> &columns)
{
    QStringList faults;
    const QList<PaintedCell> cells = paintedCells(view);
    const QRect shown = view->viewport()->rect();
    for (const int column : columns) {
        const QModelIndex index = view->model()->index(row, column);
        const QString text = index.data(Qt::DisplayRole).toString();
        if (text.isEmpty())
            continue;
        const auto cell =
            std::find_if(cells.begin(), cells.end(), [&index](const PaintedCell &c) { return c.index == index; });
        if (cell == cells.end()) {
            faults << QStringLiteral("%1 \"%2\": not painted (the cell at %3 in a viewport of %4x%5)")
                          .arg(cellName(index), text, rectText(view->visualRect(index)))
                          .arg(shown.width())
                          .arg(shown.height());
            continue;
        }
        // A pixel for the rounding of the advance.
        const QRect within = cell->cellRect.intersected(shown).adjusted(0, 0, 1, 0);
        const bool inside = cell->textRect.left() >= within.left() && cell->textRect.right() <= within.right();
        if (cell->text != text || !inside)
            faults << QStringLiteral("%1 \"%2\" painted as \"%3\" at %4, the cell at %5 in a viewport of %6x%7")
                          .arg(cellName(index), text, cell->text, rectText(cell->textRect), rectText(cell->cellRect))
                          .arg(shown.width())
                          .arg(shown.height());
    }
    return faults;
}

// Vertical headers and headers without a model give no faults. The viewport is rendered once, and
// every section that is shown, titled and in view is then checked against the runs starting in it.
QStringList unreadableTitles(QHeaderView *header)
{
    QStringList faults;
    const QAbstractItemModel *model = header->model();
    if (!model || header->orientation() != Qt::Horizontal)
        return faults;
    QWidget *viewport = header->viewport();
    TextRecordingDevice device(viewport);
    viewport->render(&device, QPoint(), QRegion(), QWidget::DrawChildren);
    for (int logical = 0; logical < header->count(); ++logical) {
        const QString text = model->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString();
        if (header->isSectionHidden(logical) || text.isEmpty())
            continue;
        const QRect section(header->sectionViewportPosition(logical), 0, header->sectionSize(logical),
                            viewport->height());
        if (!section.intersects(viewport->rect()))
            continue;
        QString shown;
        QRect textRect;
        for (const TextRecordingEngine::Run &run : qAsConst(device.engine.runs)) {
            // A run belongs to the section in which its first pixel column, at the section's
            // middle row, lies. Its text is appended in paint order.
            if (section.contains(QPoint(qFloor(run.rect.left()) + 1, section.center().y()))) {
                shown += run.text;
                textRect |= run.rect.toAlignedRect();
            }
        }
        // The sort indicator where the header's style draws it.
        QRect arrow;
        // Only the section showing the indicator gets an arrow rectangle. The option mirrors the
        // header's section, orientation, title and sort order, so that the style places the arrow
        // where it paints it.
        if (header->isSortIndicatorShown() && header->sortIndicatorSection() == logical) {
            QStyleOptionHeader option;
            option.initFrom(header);
            option.rect = section;
            option.section = logical;
            option.orientation = Qt::Horizontal;
            option.state |= QStyle::State_Horizontal;
            option.text = text;
            option.sortIndicator = header->sortIndicatorOrder() == Qt::AscendingOrder ? QStyleOptionHeader::SortDown
                                                                                      : QStyleOptionHeader::SortUp;
            arrow = header->style()->subElementRect(QStyle::SE_HeaderArrow, &option, header);
        }
        // A pixel for the rounding of the advance.
        const QRect within = section.adjusted(0, 0, 1, 0);
        const bool inside = textRect.left() >= within.left() && textRect.right() <= within.right();
        // A title drawn under the sort indicator is reported even when it fits its section.
        const bool underArrow = arrow.isValid() && textRect.intersects(arrow);
        if (shown != text || !inside || underArrow)
            faults << QStringLiteral("title %1 \"%2\" painted as \"%3\" at %4%5, its section at %6")
                          .arg(logical)
                          .arg(text, shown, rectText(textRect),
                               underArrow ? QStringLiteral(" under the sort indicator at %1").arg(rectText(arrow))
                                          : QString(),
                               rectText(section));
    }
    return faults;
}

QString shownText(const QLabel *label)
{
    // A plain label paints its own text (cut where it does not fit); a
    // bounded one elides it.
    return PeerLabel::isBounded(label) ? PeerLabel::shownText(label) : label->text();
}

// True when the label is visible and has no fault. Unlike unreadableTexts, it does not ask whether
// any of the label can be seen.
bool readsWhole(const QLabel *label)
{
    return label->isVisible() && labelFault(label).isEmpty();
}

// Checks the window itself and then every widget below it, skipping those not on view. A header
// may give several faults, so its faults are added directly rather than through `fault`.
QStringList unreadableTexts(const QWidget *window)
{
    QStringList faults;
    QList<const QWidget *> widgets{window};
    for (const QWidget *w : window->findChildren<QWidget *>())
        widgets << w;
    for (const QWidget *w : widgets) {
        if (!onView(w))
            continue;
        QString fault;
        if (const auto *label = qobject_cast<const QLabel *>(w))
            fault = labelFault(label);
        else if (const auto *button = qobject_cast<const QAbstractButton *>(w))
            fault = buttonFault(button);
        else if (const auto *box = qobject_cast<const QGroupBox *>(w))
            fault = groupBoxFault(box);
        else if (const auto *combo = qobject_cast<const QComboBox *>(w))
            fault = comboFault(combo);
        else if (const auto *header = qobject_cast<const QHeaderView *>(w))
            faults << headerFaults(header);
        if (!fault.isEmpty())
            faults << fault;
    }
    return faults;
}

// Reports a window on no screen, a frame not inside the screen's available area, or a minimum size
// that cannot fit there once the frame is added. For example, a minimum of 800x600 in a frame 10
// wider and 30 taller needs 810x630.
QStringList offScreen(const QWidget *window)
{
    QStringList faults;
    const QScreen *screen = window->screen();
    if (!screen)
        return {QStringLiteral("%1 is on no screen").arg(describe(window, window->windowTitle()))};
    const QRect area = screen->availableGeometry();
    const QRect frame = window->frameGeometry();
    if (!area.contains(frame))
        faults << QStringLiteral("%1 at %2,%3 %4x%5 is not inside the screen's %6,%7 %8x%9")
                      .arg(describe(window, window->windowTitle()))
                      .arg(frame.x())
                      .arg(frame.y())
                      .arg(frame.width())
                      .arg(frame.height())
                      .arg(area.x())
                      .arg(area.y())
                      .arg(area.width())
                      .arg(area.height());
    const QSize least = window->minimumSize() + (frame.size() - window->size());
    if (least.width() > area.width() || least.height() > area.height())
        faults << QStringLiteral("%1 needs at least %2x%3, the screen has %4x%5")
                      .arg(describe(window, window->windowTitle()))
                      .arg(least.width())
                      .arg(least.height())
                      .arg(area.width())
                      .arg(area.height());
    return faults;
}

// The visible top-level windows a test would look at; tooltips, popups and the desktop widget are
// left out.
QList<QWidget *> shownWindows()
{
    QList<QWidget *> windows;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = w->windowType();
        if (w->isVisible() && type != Qt::ToolTip && type != Qt::Popup && type != Qt::Desktop)
            windows << w;
    }
    return windows;
}

} // namespace testsupport
