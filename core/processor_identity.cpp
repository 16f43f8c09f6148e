#include "core/processor_identity.h"

#include "core/small_file.h"
#include "platform/process.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <mutex>

namespace tc {

namespace {

// The value of a "key<tabs>: value" line of cpuinfo when its key is `key`.
std::optional<QString> cpuInfoValue(const QByteArray& line, const char* key)
{
    const qsizetype colon = line.indexOf(':');
    if (colon < 0 || line.left(colon).trimmed() != key) return std::nullopt;
    return QString::fromUtf8(line.mid(colon + 1)).trimmed();
}

// The first non-empty value of `key` in cpuinfo text.
QString firstCpuInfoValue(const QByteArray& cpuinfo, const char* key)
{
    for (const QByteArray& line : cpuinfo.split('\n')) {
        if (const auto value = cpuInfoValue(line, key); value && !value->isEmpty()) return *value;
    }
    return {};
}

// The maker behind an x86 "vendor_id" (the processor's own identification string).
QString x86Maker(const QString& vendorId)
{
    static const std::pair<const char*, const char*> makers[] = {
        {"GenuineIntel", "Intel"},   {"AuthenticAMD", "AMD"}, {"HygonGenuine", "Hygon"},
        {"CentaurHauls", "Centaur"}, {"Shanghai", "Zhaoxin"}, {"VIA VIA VIA", "VIA"},
    };
    for (const auto& [id, maker] : makers) {
        if (vendorId == QLatin1String(id)) return QString::fromLatin1(maker);
    }
    return vendorId;
}

// "Intel(R) Core(TM) i7-8650U CPU @ 1.90GHz" without the trademark signs and doubled blanks.
QString withoutTrademarks(QString name)
{
    static const QRegularExpression& marks = *new QRegularExpression(QStringLiteral("\\((R|TM|tm|r)\\)"));
    name.remove(marks);
    return name.simplified();
}

// The first NUL-terminated string of a device-tree property, trimmed.
QString deviceTreeText(const QString& path)
{
    const auto bytes = readSmallRegularFile(path, 64 * 1024);
    if (!bytes) return {};
    const qsizetype nul = bytes->indexOf('\0');
    return QString::fromUtf8(nul >= 0 ? bytes->left(nul) : *bytes).trimmed();
}

void collectLscpu(const QJsonArray& rows, QString& vendor, QStringList& models)
{
    for (const QJsonValue& value : rows) {
        const QJsonObject row = value.toObject();
        const QString field = row.value(QStringLiteral("field")).toString();
        const QString data = row.value(QStringLiteral("data")).toString().trimmed();
        if (field == QLatin1String("Vendor ID:") && vendor.isEmpty()) vendor = data;
        if (field == QLatin1String("Model name:") && !data.isEmpty() && data != QLatin1String("-") &&
            !models.contains(data)) {
            models << data;
        }
        collectLscpu(row.value(QStringLiteral("children")).toArray(), vendor, models);
    }
}

}  // namespace

QString ProcessorIdentity::displayName() const
{
    if (!model.isEmpty()) {
        if (maker.isEmpty() || model.contains(maker, Qt::CaseInsensitive)) return model;
        return maker + u' ' + model;
    }
    if (!maker.isEmpty()) return maker + QStringLiteral(" processor");
    if (!machine.isEmpty()) return machine;
    return QStringLiteral("Unknown processor");
}

std::optional<ArmCoreIds> armCoreIds(const QByteArray& cpuinfo)
{
    ArmCoreIds ids;
    for (const QByteArray& line : cpuinfo.split('\n')) {
        if (const auto value = cpuInfoValue(line, "CPU implementer"); value && ids.implementer.isEmpty()) {
            ids.implementer = *value;
        } else if (const auto part = cpuInfoValue(line, "CPU part"); part && !part->isEmpty()) {
            if (!ids.parts.contains(*part)) ids.parts << *part;
        }
    }
    if (ids.implementer.isEmpty()) return std::nullopt;
    return ids;
}

ProcessorIdentity parseCpuInfo(const QByteArray& cpuinfo)
{
    ProcessorIdentity p;
    if (const auto arm = armCoreIds(cpuinfo)) {
        p.maker = QStringLiteral("ARM");
        if (!arm->parts.isEmpty()) p.model = QStringLiteral("part ") + arm->parts.join(QStringLiteral(" / "));
        return p;
    }
    if (const QString vendor = firstCpuInfoValue(cpuinfo, "vendor_id"); !vendor.isEmpty()) {
        p.maker = x86Maker(vendor);
        p.model = withoutTrademarks(firstCpuInfoValue(cpuinfo, "model name"));
        return p;
    }
    if (const QString isa = firstCpuInfoValue(cpuinfo, "isa"); !isa.isEmpty()) {
        const QString uarch = firstCpuInfoValue(cpuinfo, "uarch");
        const qsizetype comma = uarch.indexOf(u',');
        if (comma > 0) {
            p.maker = uarch.left(comma);
            p.model = uarch.mid(comma + 1);
        } else {
            p.model = uarch.isEmpty() ? QStringLiteral("RISC-V") : uarch;
        }
        return p;
    }
    for (const char* key : {"model name", "cpu model", "Processor", "cpu"}) {
        p.model = withoutTrademarks(firstCpuInfoValue(cpuinfo, key));
        if (!p.model.isEmpty()) break;
    }
    return p;
}

std::optional<ProcessorIdentity> parseLscpuJson(const QByteArray& json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject()) return std::nullopt;
    QString vendor;
    QStringList models;
    collectLscpu(document.object().value(QStringLiteral("lscpu")).toArray(), vendor, models);
    if (models.isEmpty()) return std::nullopt;
    return ProcessorIdentity{vendor, models.join(QStringLiteral(" / ")), {}};
}

ProcessorIdentity readProcessorIdentity(const ProcessorSources& sources)
{
    const QByteArray cpuinfo =
        readSmallRegularFile(sources.proc + QStringLiteral("/cpuinfo"), 4 * kSmallFileCap).value_or(QByteArray());
    ProcessorIdentity p = parseCpuInfo(cpuinfo);
    if (armCoreIds(cpuinfo) && !sources.lscpu.isEmpty()) {
        ProcessSpec lscpu{sources.lscpu, {QStringLiteral("-J")}, QStringList{QStringLiteral("LC_ALL=C")}, {}};
        if (!sources.lscpuSysroot.isEmpty()) lscpu.arguments << QStringLiteral("--sysroot") << sources.lscpuSysroot;
        const auto result = ShellCommandRunner::runProcess(lscpu, 5.0);
        if (result && result->exitCode == 0) {
            if (auto named = parseLscpuJson(result->stdoutText.toUtf8())) {
                if (named->maker.isEmpty()) named->maker = p.maker;
                p.maker = named->maker;
                p.model = named->model;
            }
        }
    }
    p.machine = deviceTreeText(sources.sys + QStringLiteral("/firmware/devicetree/base/model"));
    return p;
}

const ProcessorIdentity& thisProcessor()
{
    static std::once_flag once;
    static ProcessorIdentity identity;
    std::call_once(once, [] { identity = readProcessorIdentity(); });
    return identity;
}

}  // namespace tc
