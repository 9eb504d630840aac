/*
 * Search field built on CustomLineEdit's helpers. It reuses CustomLineEdit's clear button, the
 * button's placement after each resize, and its key-text format, but has no validator, so it
 * accepts any text. Keys listed in m_shortcuts are reported and swallowed. Down is reported and
 * then still handled by the field.
 */
#include "customsearchlineedit.h"

#include "customlineedit.h"

#include <QKeyEvent>
#include <QStyle>
#include <QToolButton>

CustomSearchLineEdit::CustomSearchLineEdit(QWidget *parent) : QLineEdit(parent)
{
    m_clearButton = CustomLineEdit::makeClearButton(this);
    setStyleSheet(QStringLiteral("CustomSearchLineEdit { padding-right: 20px; }"));

    connect(this, &QLineEdit::textChanged, this, &CustomSearchLineEdit::updateCloseButton);
}

QSize CustomSearchLineEdit::minimumSizeHint() const
{
    // Asked once the field has its name and its style (customlineedit.cpp).
    const int side = m_clearButton->sizeHint().height() + style()->pixelMetric(QStyle::PM_DefaultFrameWidth) * 2 + 2;
    return QLineEdit::minimumSizeHint().expandedTo(QSize(side, side));
}

void CustomSearchLineEdit::updateCloseButton(const QString &text)
{
    m_clearButton->setVisible(!text.isEmpty());
    // This fires for every path to empty text, the clear button's click included.
    if (text.isEmpty())
        emit sigClear();
}

void CustomSearchLineEdit::resizeEvent(QResizeEvent *event)
{
    QLineEdit::resizeEvent(event);
    CustomLineEdit::placeClearButton(this, m_clearButton);
}

void CustomSearchLineEdit::keyPressEvent(QKeyEvent *event)
{
    const QString key = CustomLineEdit::keyText(event);
    // A listed key never edits the text: it returns before the base handler sees it.
    if (m_shortcuts.contains(key)) {
        emit sigShortcutRequested(key);
        return;
    }
    // Emitted before the base handling, so receivers act while the text and cursor are still as
    // they were.
    if (event->key() == Qt::Key_Down)
        emit sigDownArrowClicked();
    QLineEdit::keyPressEvent(event);
}
