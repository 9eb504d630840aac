#include "accountlistrows.h"

#include "wdgaccountitem.h"

#include <QEvent>
#include <QListWidget>
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>
#include <memory>

namespace
{

// Lines a label shows for a plain text.
int lineCount(const QString &text)
{
    int lines = 1;
    for (const QChar c : text) {
        if (c == QLatin1Char('\n') || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            ++lines;
    }
    return lines;
}

// The lines of each text of a row (account, device, MAC, user agent, note),
// packed into one number: rows with the same are as high. The texts are
// wdgAccountItem's, counted without being made.
quint64 linesKey(const IdentityEntry &entry)
{
    const bool device = !entry.phoneVendor.isEmpty();
    const int counts[] = {
        lineCount(wdgAccountItem::accountName(entry)),
        device ? lineCount(entry.phoneVendor) + lineCount(entry.phoneModel) - 1 : 1,
        device && !entry.phoneMac.isEmpty() ? lineCount(entry.phoneMac) : 1,
        wdgAccountItem::isInUse(entry) ? lineCount(entry.phoneUserAgent) : 1,
        lineCount(entry.note),
    };
    quint64 key = 0;
    for (const int count : counts)
        key = key << 12 | quint64(qMin(count, 0xfff));
    return key;
}

} // namespace

AccountListRows::AccountListRows(QListWidget &listWidget, QObject *parent)
    : QObject(parent), list(listWidget), viewport(listWidget.viewport())
{
    viewport->installEventFilter(this);
    connect(list.verticalScrollBar(), &QScrollBar::valueChanged, this, &AccountListRows::placeWidgets);
    connect(list.horizontalScrollBar(), &QScrollBar::valueChanged, this, &AccountListRows::placeWidgets);
}

AccountListRows::~AccountListRows() = default;

void AccountListRows::setIdentities(const IdentityList &identities, const QString &current)
{
    while (!widgetRows.isEmpty())
        dropWidget(widgetRows.last());
    list.clear();
    shown = identities;
    // Each row is as high as its row widget would be, made and laid out (not
    // shown) in the list as it is now.
    sizeByLines.clear();
    std::unique_ptr<wdgAccountItem> measure;
    int currentRow = -1;
    QVector<QSize> sizes;
    sizes.reserve(shown.size());
    for (int row = 0; row < shown.size(); ++row) {
        const IdentityEntry &entry = shown.at(row);
        sizes << rowSize(entry, measure);
        if (wdgAccountItem::accountName(entry) == current)
            currentRow = row;
    }
    // Rows all alike are laid out as one.
    list.setUniformItemSizes(
        std::all_of(sizes.cbegin(), sizes.cend(), [&](const QSize &s) { return s == sizes.first(); }));
    // The rows come in one insertion, and are laid out after it: their sizes
    // go in without a change notice each.
    list.addItems(QStringList(QVector<QString>(shown.size()).toList()));
    {
        const QSignalBlocker quiet(list.model());
        for (int row = 0; row < sizes.size(); ++row)
            list.item(row)->setSizeHint(sizes.at(row));
    }
    if (currentRow >= 0)
        list.setCurrentRow(currentRow);
    placeWidgets();
}

QString AccountListRows::currentAccount() const
{
    const int row = list.currentRow();
    return row >= 0 && row < shown.size() ? wdgAccountItem::accountName(shown.at(row)) : QString();
}

QSize AccountListRows::rowSize(const IdentityEntry &entry, std::unique_ptr<wdgAccountItem> &measure)
{
    const quint64 key = linesKey(entry);
    const auto known = sizeByLines.constFind(key);
    if (known != sizeByLines.constEnd())
        return *known;
    if (!measure)
        measure = std::make_unique<wdgAccountItem>(entry, &list);
    else
        measure->setIdentity(entry);
    const QSize size = measure->sizeHint();
    sizeByLines.insert(key, size);
    return size;
}

void AccountListRows::placeWidgets()
{
    if (!viewport->isVisible())
        return; // nothing is on screen; the rows are placed when it shows
    const QRect area = viewport->rect();
    QVector<int> wanted;
    const int count = list.count();
    QListWidgetItem *top = list.itemAt(QPoint(0, 0));
    for (int row = top ? list.row(top) : 0; row < count; ++row) {
        const QRect rect = list.visualItemRect(list.item(row));
        if (rect.top() > area.bottom())
            break;
        if (rect.intersects(area))
            wanted << row;
    }
    const QVector<int> had = widgetRows;
    for (int row : had) {
        if (!std::binary_search(wanted.cbegin(), wanted.cend(), row))
            dropWidget(row);
    }
    for (int row : qAsConst(wanted)) {
        if (std::binary_search(widgetRows.cbegin(), widgetRows.cend(), row))
            continue;
        list.setItemWidget(list.item(row), new wdgAccountItem(shown.at(row)));
        widgetRows.insert(std::lower_bound(widgetRows.begin(), widgetRows.end(), row), row);
    }
}

void AccountListRows::dropWidget(int row)
{
    widgetRows.removeOne(row);
    QListWidgetItem *item = list.item(row);
    if (!item)
        return;
    QWidget *widget = list.itemWidget(item);
    list.removeItemWidget(item);
    delete widget; // at once: its memory is returned now, not at the next turn
}

bool AccountListRows::eventFilter(QObject *watched, QEvent *event)
{
    // The list is not asked for its viewport here: this filter also sees the
    // events of the viewport's destruction, when the list is half gone.
    if (watched == viewport && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        placeWidgets();
    return QObject::eventFilter(watched, event);
}
