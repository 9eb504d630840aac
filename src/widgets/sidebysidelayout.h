// A layout of two widgets side by side whose places a subclass chooses
// (setGeometry): it holds their items, and asks for the sum of their widths
// (as the subclass counts them) and the larger of their heights, without
// margins or spacing.
#pragma once

#include <QLayout>
#include <QList>

class SideBySideLayout : public QLayout
{
    Q_OBJECT
public:
    ~SideBySideLayout() override;

    void addItem(QLayoutItem *item) override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    int count() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;

protected:
    SideBySideLayout(const QString &name, QWidget *first, QWidget *second);
    // The width `item` counts for in the row's least width (`least`) or in
    // its hint: its own, unless a subclass keeps more room for it.
    virtual int widthOf(QLayoutItem *item, bool least) const;
    // The item of `widget`, null when it holds none.
    QLayoutItem *itemOf(const QWidget *widget) const;

private:
    QSize rowSize(bool least) const;

    QList<QLayoutItem *> m_items;
};
