// An item for IPv4 address cells that sorts by address, not by text: "9.0.0.1" comes before
// "10.0.0.1". Texts that are no dotted IPv4 address sort before every address, among themselves
// by text.
#pragma once

#include <QStandardItem>

namespace zemui {

class IpStandardItem : public QStandardItem
{
public:
    enum
    {
        Type = QStandardItem::UserType + 71,
    };

    IpStandardItem();
    explicit IpStandardItem(const QString& text);

    int type() const override { return Type; }
    QStandardItem* clone() const override;
    bool operator<(const QStandardItem& other) const override;

    // The address as a number, or -1 when the text is no dotted IPv4 address.
    static qint64 AddressValue(const QString& text);
};

} // namespace zemui
