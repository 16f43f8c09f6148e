#pragma once

// The device database: the changeable half of LAN device identification. DeviceDB holds a vendor list
// (hardware-address prefix -> maker) and the device-type rules, guarded by one lock; every identification
// of a LAN device reads it. Writers replace a whole field under the lock; readers copy what they need
// under it and compare texts after releasing it.

#include "lan/lan_device.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <mutex>
#include <optional>
#include <vector>

namespace tc {

// The device-type rules, also the JSON form of device-types.json (keys = field names).
struct DeviceTypeRules {
    struct VendorRule {
        QString type;
        QStringList match;
        friend bool operator==(const VendorRule&, const VendorRule&) = default;
    };
    struct HostnameRule {
        QString type;
        std::optional<QStringList> prefix;
        std::optional<QStringList> contains;
        std::optional<QString> name;
        friend bool operator==(const HostnameRule&, const HostnameRule&) = default;
    };

    QString version = QStringLiteral("0");
    std::optional<QString> updated;
    std::optional<QHash<QString, QString>> ouiTypes;
    std::optional<std::vector<VendorRule>> vendorRules;
    std::optional<std::vector<HostnameRule>> hostnameRules;

    // Strict decoding: a missing required key or a value of the wrong JSON type anywhere fails the whole
    // file (none); unknown keys are ignored; null counts as an absent optional.
    static std::optional<DeviceTypeRules> decode(const QByteArray& json);
};

using OUIVendorMap = QHash<QString, QString>;

// The vendor-list form (oui.txt): a line is an entry when it holds a tab, the text before the first tab has
// exactly six characters and the text after it is not empty; the six characters are the key (unchanged),
// the rest of the line the vendor. Any line ending; a later repeat of a key wins.
OUIVendorMap parseVendorList(QStringView text);

struct HostnameRuleMatch {
    LANDeviceType type = LANDeviceType::unknown;
    std::optional<QString> name;
    friend bool operator==(const HostnameRuleMatch&, const HostnameRuleMatch&) = default;
};

class DeviceDB {
public:
    DeviceDB() = default;
    DeviceDB(const DeviceDB&) = delete;
    DeviceDB& operator=(const DeviceDB&) = delete;

    // The shared holder, made on first use and kept until the process ends.
    static DeviceDB& shared();

    // The type the rules' ouiTypes give for the key (exact match); none when absent or not a raw type.
    std::optional<LANDeviceType> typeForOUI(const QString& key) const;
    // The first vendor rule (file order) with a text inside the lower-cased vendor decides; a rule with an
    // invalid type still ends the search (none).
    std::optional<LANDeviceType> typeForVendor(const std::optional<QString>& vendor) const;
    // The first hostname rule with a prefix the lower-cased name starts with, or a text it contains, and a
    // valid type; rules with an invalid type are passed over.
    std::optional<HostnameRuleMatch> matchHostnameRule(const std::optional<QString>& hostName) const;

    // The vendor listed for a six-character key, looked up under the lock.
    std::optional<QString> vendorForKey(const QString& key) const;

    // Copies of the two fields (under the lock).
    OUIVendorMap ouiVendors() const;
    DeviceTypeRules rules() const;

    // Replace a whole field under the lock.
    void replaceVendors(OUIVendorMap vendors);
    void replaceRules(DeviceTypeRules rules);

private:
    mutable std::mutex lock_;
    OUIVendorMap ouiVendors_;
    DeviceTypeRules rules_;
};

}  // namespace tc
