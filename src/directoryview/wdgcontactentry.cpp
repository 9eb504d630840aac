/*
 * Builds one editable contact row in code and converts between its widgets and a ContactEntry
 * through the ContactEntryTypes helpers. The type box holds one item per type with the type number
 * as data, plus, while hasKept is set, an extra last item naming a kind no type covers;
 * dropKeptKind removes that item once another type is chosen. setContactEntry marks a row loaded
 * and untouched, edits set touched and clear the error, and validate skips the type check for a
 * loaded, untouched, non-empty row. The error state is a dynamic property that the row's style
 * sheet matches to draw a red border. The static functions forward to ContactEntryTypes.
 */
#include "wdgcontactentry.h"

#include "directory/contactentrytypes.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

namespace T = ContactEntryTypes;

namespace
{
// The last rule applies only while the row's "error" property is "1", which setError sets and
// unsetError clears.
const char *const RowStyle = "QWidget#WdgContactEntry { background: white; }"
                             "QLineEdit { border: 1px solid rgb(180, 180, 180); }"
                             "QWidget#WdgContactEntry[error=\"1\"] QLineEdit { border: 1px solid red; }";
}

WdgContactEntry::WdgContactEntry(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("WdgContactEntry"));
    // A plain QWidget subclass needs this to paint the white background from its style sheet.
    setAttribute(Qt::WA_StyledBackground);
    cbType = new QComboBox(this);
    cbType->setObjectName(QStringLiteral("cbType"));
    // Items 0 to Count-1 come from here, so a kept item is added at index Count, where
    // dropKeptKind removes it.
    for (int t = 0; t < T::Count; ++t)
        cbType->addItem(T::label(t), t);
    lblCompany = new QLabel(tr("Contatto"), this);
    lblCompany->setObjectName(QStringLiteral("lblCompany"));
    txtValue = new QLineEdit(this);
    txtValue->setObjectName(QStringLiteral("txtValue"));
    txtValue->setPlaceholderText(tr("es. 123 o ") + QStringLiteral("mario.rossi@example.com"));
    txtValue->setMaxLength(256);
    btRemove = new QPushButton(QStringLiteral("-"), this);
    btRemove->setObjectName(QStringLiteral("btRemove"));
    btRemove->setFixedWidth(28);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(cbType);
    layout->addWidget(lblCompany);
    layout->addWidget(txtValue, 1);
    layout->addWidget(btRemove);
    setStyleSheet(QLatin1String(RowStyle));
    connect(btRemove, &QPushButton::clicked, this, &WdgContactEntry::sigRemove);
    connect(cbType, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] {
        // Another type picked: the row no longer stands for the kept kind.
        if (hasKept && cbType->currentIndex() != cbType->count() - 1)
            dropKeptKind();
        onChanged();
    });
    connect(txtValue, &QLineEdit::textEdited, this, &WdgContactEntry::onChanged);
}

void WdgContactEntry::dropKeptKind()
{
    hasKept = false;
    kept = ContactEntry();
    // Signals are blocked so removing the item does not re-enter the index handler; the current
    // index is put back in case the removal moved it.
    const QSignalBlocker block(cbType);
    const int current = cbType->currentIndex();
    cbType->removeItem(T::Count);
    cbType->setCurrentIndex(current);
}

void WdgContactEntry::onChanged()
{
    touched = true;
    unsetError();
}

void WdgContactEntry::setContactEntry(const ContactEntry &entry)
{
    clear();
    const int type = T::ctypeForContact(entry);
    // An entry no type matches but with a kind or subtype of its own gets an extra item, e.g. kind
    // "x" and subtype "y" show "Altro (x/y)"; an entry with neither falls to item 0.
    if (type == T::None && !(entry.kind.isEmpty() && entry.subtype.isEmpty())) {
        kept = entry;
        hasKept = true;
        const QSignalBlocker block(cbType);
        cbType->addItem(
            tr("Altro (%1)").arg(entry.subtype.isEmpty() ? entry.kind : entry.kind + QLatin1Char('/') + entry.subtype),
            QVariant());
        cbType->setCurrentIndex(cbType->count() - 1);
    } else {
        const QSignalBlocker block(cbType);
        cbType->setCurrentIndex(type == T::None ? 0 : type);
    }
    // The loaded entry's own kind and subtype stay with it while the type is
    // not changed (a preferred flag too).
    if (type != T::None) {
        kept = entry;
        hasKept = false;
    }
    txtValue->setText(entry.value);
    // An empty value counts as not loaded, so validate checks such a row even when untouched.
    loaded = !entry.value.isEmpty();
    touched = false;
}

int WdgContactEntry::currentType() const
{
    // The kept item reports None here instead of going through indexToCType.
    if (hasKept && cbType->currentIndex() == cbType->count() - 1)
        return T::None;
    return T::indexToCType(cbType->currentIndex());
}

ContactEntry WdgContactEntry::getContactEntry() const
{
    const QString value = txtValue->text().trimmed();
    // A kept kind comes back whole, with only the value replaced.
    if (hasKept && currentType() == T::None) {
        ContactEntry e = kept;
        e.value = value;
        return e;
    }
    const int type = currentType();
    ContactEntry e = T::contactFromCTypeAndValue(type, value);
    // A type that still matches the loaded entry keeps its kind, subtype and preferred flag; after
    // a type change they differ and the defaults of contactFromCTypeAndValue stand.
    if (type != T::None && T::ctypeForContact(kept) == type) {
        e.kind = kept.kind;
        e.subtype = kept.subtype;
        e.preferred = kept.preferred;
    }
    return e;
}

void WdgContactEntry::clear()
{
    if (hasKept)
        dropKeptKind();
    // Reset even when hasKept was false, since setContactEntry also keeps matching entries here.
    kept = ContactEntry();
    {
        const QSignalBlocker block(cbType);
        cbType->setCurrentIndex(0);
    }
    txtValue->clear();
    loaded = false;
    touched = false;
    unsetError();
}

bool WdgContactEntry::validate()
{
    if (loaded && !touched && !txtValue->text().trimmed().isEmpty())
        return true;
    // A kept kind and a row without a type both report None, so hasKept is what tells them apart
    // here.
    const bool ok = T::isValidValue(currentType(), txtValue->text().trimmed(), hasKept);
    if (!ok)
        setError();
    return ok;
}

void WdgContactEntry::setError()
{
    // The flag keeps the row from being restyled when the state does not change.
    if (error)
        return;
    error = true;
    setProperty("error", QStringLiteral("1"));
    // Setting the same style sheet again makes Qt re-evaluate the property selector; changing the
    // property alone does not restyle the row.
    setStyleSheet(styleSheet());
}

void WdgContactEntry::unsetError()
{
    if (!error)
        return;
    error = false;
    setProperty("error", QVariant());
    setStyleSheet(styleSheet());
}

void WdgContactEntry::setRemovable(bool disabled)
{
    btRemove->setEnabled(!disabled);
}

int WdgContactEntry::ctypeForContact(const ContactEntry &entry)
{
    return T::ctypeForContact(entry);
}

QString WdgContactEntry::cvalueForContact(const ContactEntry &entry)
{
    return T::cvalueForContact(entry);
}

ContactEntry WdgContactEntry::contactFromCTypeAndValue(int type, const QString &value)
{
    return T::contactFromCTypeAndValue(type, value);
}

int WdgContactEntry::indexFromCType(int type)
{
    return T::indexFromCType(type);
}

int WdgContactEntry::indexToCType(int index)
{
    return T::indexToCType(index);
}
