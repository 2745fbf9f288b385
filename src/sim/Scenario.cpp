/*
 * Turns a scenario JSON text into a Scenario. parseScenario starts from demoScenario with its
 * archive emptied, and each key that is present replaces the matching part, either built through
 * the RecordBuilder functions or taken as hex. The anonymous Reader does every type, range and key
 * check. Its methods keep going after an error and return placeholder values; only the first
 * failure message, with its key path, is kept, and that message makes the parse return nullopt.
 * scenarioFromEnvironment reads the file named by SKERA_SIM_SCENARIO, and when the file cannot be
 * read or parsed it prints the reason and returns an instrument marked neverPresent.
 */
#include "sim/Scenario.h"

#include "lang/Cp1251.h"
#include "wire/Protocol.h"
#include "wire/RecordLayout.h"
#include "wire/ScreenLayout.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace skeram::sim {

namespace {

// Reads the JSON tree into a Scenario; the first error wins and names the key it met it at.
class Reader {
public:
    // Empty while no check has failed; once set it holds only the first message.
    QString error;

    bool ok() const { return error.isEmpty(); }
    void fail(const QString &where, const QString &what)
    {
        // Later failures are dropped, so the message points at the earliest bad key in reading
        // order.
        if (error.isEmpty())
            error = where + QLatin1String(": ") + what;
    }

    // A whole number given as a JSON number or as a text such as "0x03EB".
    int64_t integer(const QJsonValue &v, const QString &where, int64_t lo, int64_t hi)
    {
        int64_t n = 0;
        bool good = false;
        if (v.isDouble()) {
            const double d = v.toDouble();
            // A JSON number counts only when it has no fraction: 3.0 passes, 3.5 fails.
            good = d == static_cast<double>(static_cast<int64_t>(d));
            n = static_cast<int64_t>(d);
        } else if (v.isString()) {
            // Base 0 lets the text carry its own base, so "0x03EB" reads as hex and "42" as
            // decimal.
            n = v.toString().toLongLong(&good, 0);
        }
        // A key that is left out gives an undefined value, which is neither a number nor a text,
        // so a required key that is missing fails here as "expected a whole number".
        if (!good)
            fail(where, QLatin1String("expected a whole number"));
        else if (n < lo || n > hi)
            fail(where, QStringLiteral("%1 is outside %2 to %3").arg(n).arg(lo).arg(hi));
        // A number outside the range is still returned as read; the recorded error makes the whole
        // parse fail anyway.
        return good ? n : 0;
    }

    float real(const QJsonValue &v, const QString &where)
    {
        if (!v.isDouble())
            fail(where, QLatin1String("expected a number"));
        // A value that is not a number gives 0.
        return static_cast<float>(v.toDouble());
    }

    QString text(const QJsonValue &v, const QString &where)
    {
        if (!v.isString())
            fail(where, QLatin1String("expected a text"));
        return v.toString();
    }

    QJsonArray array(const QJsonValue &v, const QString &where)
    {
        if (!v.isArray())
            fail(where, QLatin1String("expected a list"));
        return v.toArray();
    }

    // Every key of the object must appear in keys; each unknown one is reported, and only the
    // first report is kept. A value that is not an object returns an empty object, so later
    // lookups find nothing.
    QJsonObject object(const QJsonValue &v, const QString &where, std::initializer_list<const char *> keys)
    {
        if (!v.isObject()) {
            fail(where, QLatin1String("expected an object"));
            return {};
        }
        const QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it) {
            bool known = false;
            for (const char *k : keys)
                known = known || it.key() == QLatin1String(k);
            if (!known)
                fail(where, QStringLiteral("unknown key \"%1\"").arg(it.key()));
        }
        return o;
    }

    QByteArray hex(const QJsonValue &v, const QString &where, qsizetype bytes)
    {
        const QString s = text(v, where);
        static const QRegularExpression kHex(QStringLiteral("^[0-9A-Fa-f]*$"));
        // Exactly two digits per byte are required, so a 372-byte record needs 744 digits. On
        // failure a zeroed block of the right length comes back, so block sizes stay consistent.
        if (s.size() != 2 * bytes || !kHex.match(s).hasMatch()) {
            fail(where, QStringLiteral("expected %1 hex digits").arg(2 * bytes));
            return QByteArray(bytes, '\0');
        }
        return QByteArray::fromHex(s.toLatin1());
    }

    RecordFields record(const QJsonValue &v, const QString &where, int index);
    MaterialFields material(const QJsonValue &v, const QString &where);
    std::pair<QString, QString> namePair(const QJsonValue &v, const QString &where);
    Fault fault(const QJsonValue &v, const QString &where);
};

RecordFields Reader::record(const QJsonValue &v, const QString &where, int index)
{
    const QJsonObject o = object(v, where,
                                 {"date", "number", "impacts", "impact_count", "strength", "class_scale", "object",
                                  "object_number", "material"});
    // Defaults derived from the position: for index 75 the minute is 75 % 60 = 15, the hour is 8 +
    // 1 % 10 = 9 and the day is 1 + 0 = 1, in month 1 of year 24.
    RecordFields r;
    // A record without a date still gets a distinct one, so that downloads keep every record.
    r.date = {0, static_cast<uint8_t>(index % 60), static_cast<uint8_t>(8 + index / 60 % 10),
              static_cast<uint8_t>(1 + index / 600 % 28), 1, 24};
    // The number defaults to the position, and the strength defaults to 25 MPa.
    r.number = static_cast<uint16_t>(index);
    r.strength = 25.0f;
    if (o.contains(u"date")) {
        const QJsonArray d = array(o[u"date"], where + u".date");
        // A list of the wrong size is reported, yet up to its first six items are still read into
        // the date.
        if (d.size() != 6)
            fail(where + u".date", QLatin1String("expected [second, minute, hour, day, month, year - 2000]"));
        for (qsizetype i = 0; i < std::min<qsizetype>(d.size(), 6); ++i)
            r.date[static_cast<size_t>(i)] = static_cast<uint8_t>(integer(d[i], where + u".date", 0, 255));
    }
    if (o.contains(u"number"))
        r.number = static_cast<uint16_t>(integer(o[u"number"], where + u".number", 0, 65535));
    const QJsonArray impacts = o.contains(u"impacts") ? array(o[u"impacts"], where + u".impacts") : QJsonArray{};
    for (const QJsonValue &i : impacts) {
        const QJsonArray pair = array(i, where + u".impacts");
        // Reading stops at the first malformed impact.
        if (pair.size() != 2) {
            fail(where + u".impacts", QLatin1String("expected [value, marked]"));
            break;
        }
        // The value must be a number; the mark may be a boolean or a number, and any non-zero
        // number marks the impact. No count limit applies here.
        r.impacts.push_back({real(pair[0], where + u".impacts"), pair[1].isBool() ? pair[1].toBool() : pair[1].toDouble() != 0});
    }
    // Left empty unless given, so the count field takes buildRecord's default.
    if (o.contains(u"impact_count"))
        r.impactCount = static_cast<uint16_t>(integer(o[u"impact_count"], where + u".impact_count", 0, 65535));
    if (o.contains(u"strength"))
        r.strength = real(o[u"strength"], where + u".strength");
    if (o.contains(u"class_scale"))
        r.classScale = static_cast<uint8_t>(integer(o[u"class_scale"], where + u".class_scale", 0, 255));
    if (o.contains(u"object"))
        r.object = text(o[u"object"], where + u".object");
    if (o.contains(u"object_number"))
        r.objectNumber = static_cast<uint16_t>(integer(o[u"object_number"], where + u".object_number", 0, 65535));
    if (o.contains(u"material"))
        r.material = text(o[u"material"], where + u".material");
    return r;
}

std::pair<QString, QString> Reader::namePair(const QJsonValue &v, const QString &where)
{
    const QJsonArray a = array(v, where);
    if (a.size() != 2)
        fail(where, QLatin1String("expected [russian, english]"));
    // Both texts are read even when the size is wrong; a missing item is undefined and fails as
    // "expected a text", but the size error already stands.
    return {text(a[0], where), text(a[1], where)};
}

MaterialFields Reader::material(const QJsonValue &v, const QString &where)
{
    // The JSON key is "Ks" with a capital K, while the field is ks.
    const QJsonObject o = object(v, where, {"names", "a0", "a1", "a2", "Ks"});
    MaterialFields m;
    if (o.contains(u"names")) {
        const auto names = namePair(o[u"names"], where + u".names");
        m.names[0] = names.first;
        m.names[1] = names.second;
    }
    // The two arrays pair each key with its field so that one loop reads all four coefficients; a
    // key that is absent leaves its coefficient at 0.
    float *const coefficient[4] = {&m.a0, &m.a1, &m.a2, &m.ks};
    const char *const key[4] = {"a0", "a1", "a2", "Ks"};
    for (int i = 0; i < 4; ++i)
        if (o.contains(QLatin1String(key[i])))
            *coefficient[i] = real(o[QLatin1String(key[i])], where + u'.' + QLatin1String(key[i]));
    return m;
}

Fault Reader::fault(const QJsonValue &v, const QString &where)
{
    const QJsonObject o = object(v, where, {"at", "index", "kind", "length", "entry"});
    static const std::pair<const char *, FaultAt> kAt[] = {
        {"version", FaultAt::Version},       {"param", FaultAt::Param},
        {"record", FaultAt::Record},         {"objects", FaultAt::Objects},
        {"material_read", FaultAt::MaterialRead}, {"material_write", FaultAt::MaterialWrite},
        {"objects_write", FaultAt::ObjectsWrite}, {"screen", FaultAt::Screen},
        {"clock", FaultAt::Clock}};
    static const std::pair<const char *, FaultKind> kKind[] = {
        {"bad_crc", FaultKind::BadCrc}, {"bad_marker", FaultKind::BadMarker}, {"length", FaultKind::Length},
        {"fail", FaultKind::Fail},      {"timeout", FaultKind::Timeout},      {"unplug", FaultKind::Unplug},
        {"denied", FaultKind::Denied}};

    Fault f;
    const QString at = text(o[u"at"], where + u".at");
    bool found = false;
    // Only an exact name matches; an unknown step keeps the default FaultAt::Version and is
    // reported.
    for (const auto &[name, value] : kAt)
        if (at == QLatin1String(name)) {
            f.at = value;
            found = true;
        }
    if (!found)
        fail(where + u".at", QStringLiteral("unknown step \"%1\"").arg(at));
    if (o.contains(u"index"))
        f.index = static_cast<int>(integer(o[u"index"], where + u".index", 0, std::numeric_limits<int>::max()));
    if (o.contains(u"entry"))
        f.entry = static_cast<int>(integer(o[u"entry"], where + u".entry", 0, proto::kObjectCount - 1));

    const QJsonValue kind = o[u"kind"];
    // The kind may be the object {"length": n}, a short form of kind "length" with a top-level
    // "length": n; any other value must be one of the kind names.
    if (kind.isObject()) {
        const QJsonObject k = object(kind, where + u".kind", {"length"});
        f.kind = FaultKind::Length;
        // Lengths range from 0 to 1 << 24, that is 16777216.
        f.length = static_cast<int>(integer(k[u"length"], where + u".kind.length", 0, 1 << 24));
    } else {
        const QString name = text(kind, where + u".kind");
        found = false;
        for (const auto &[n, value] : kKind)
            if (name == QLatin1String(n)) {
                f.kind = value;
                found = true;
            }
        if (!found)
            fail(where + u".kind", QStringLiteral("unknown kind \"%1\"").arg(name));
        if (f.kind == FaultKind::Length)
            f.length = static_cast<int>(integer(o[u"length"], where + u".length", 0, 1 << 24));
    }

    // Writes (material_write, objects_write, clock) take only the kinds Fail, Timeout, Unplug and
    // Denied. The version step may still take Length, but not BadCrc or BadMarker.
    const bool write = f.at == FaultAt::MaterialWrite || f.at == FaultAt::ObjectsWrite || f.at == FaultAt::Clock;
    const bool shapesData = f.kind == FaultKind::BadCrc || f.kind == FaultKind::BadMarker || f.kind == FaultKind::Length;
    if (write && shapesData)
        fail(where, QLatin1String("a write can only fail, time out, unplug or be denied"));
    if (f.at == FaultAt::Version && (f.kind == FaultKind::BadCrc || f.kind == FaultKind::BadMarker))
        fail(where, QLatin1String("the version text has no checksum or end marker"));
    return f;
}

} // namespace

std::optional<Scenario> parseScenario(const QByteArray &json, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    Reader rd;
    // A syntax error is reported at its byte offset in the text.
    if (parseError.error != QJsonParseError::NoError)
        rd.fail(QStringLiteral("offset %1").arg(parseError.offset), parseError.errorString());
    else if (!doc.isObject())
        rd.fail(QStringLiteral("scenario"), QLatin1String("expected an object"));
    // After an earlier error o stays empty, so none of the keys below is read and that first error
    // stands.
    const QJsonObject o = rd.ok() ? rd.object(doc.object(), QStringLiteral("scenario"),
                                              {"version", "absent_scans", "records", "random_records", "raw_records",
                                               "record_map_hex", "objects", "objects_hex", "materials", "materials_hex",
                                               "screen", "extra_devices", "faults", "denied", "replay"})
                                  : QJsonObject{};

    // The demo supplies every part a key leaves out; its records are cleared so that the archive
    // holds only what the record keys add.
    Scenario s = demoScenario();
    s.records.clear();
    if (o.contains(u"version"))
        s.version = cp1251::encode(rd.text(o[u"version"], QStringLiteral("version")));
    if (o.contains(u"absent_scans"))
        s.absentScans = static_cast<int>(rd.integer(o[u"absent_scans"], QStringLiteral("absent_scans"), 0, 1 << 30));

    // The names and materials are kept as lists because random_records below draws its names from
    // them, whether they are the demo's or the scenario's.
    auto objectNames = demoObjectNames();
    if (o.contains(u"objects")) {
        const QJsonArray list = rd.array(o[u"objects"], QStringLiteral("objects"));
        // Too many objects are reported, but every entry is still read.
        if (list.size() > static_cast<qsizetype>(proto::kObjectCount))
            rd.fail(QStringLiteral("objects"), QLatin1String("the instrument keeps 29 objects"));
        objectNames.clear();
        for (qsizetype i = 0; i < list.size(); ++i)
            objectNames.push_back(rd.namePair(list[i], QStringLiteral("objects[%1]").arg(i)));
        s.objects = objectsBlock(objectNames);
    }
    // objects_hex is applied after objects, so it wins when both are given.
    if (o.contains(u"objects_hex"))
        s.objects = rd.hex(o[u"objects_hex"], QStringLiteral("objects_hex"), proto::kObjectsBlockSize);

    auto materials = demoMaterials();
    if (o.contains(u"materials")) {
        const QJsonArray list = rd.array(o[u"materials"], QStringLiteral("materials"));
        if (list.size() > static_cast<qsizetype>(proto::kMaterialCount))
            rd.fail(QStringLiteral("materials"), QLatin1String("the instrument keeps 25 materials"));
        materials.clear();
        for (qsizetype i = 0; i < list.size(); ++i)
            materials.push_back(rd.material(list[i], QStringLiteral("materials[%1]").arg(i)));
        s.materials = materialEntries(materials);
    }
    if (o.contains(u"materials_hex")) {
        const QJsonArray list = rd.array(o[u"materials_hex"], QStringLiteral("materials_hex"));
        // materials_hex replaces entries by position, over either the listed materials or the
        // demo's. Items past kMaterialCount are ignored, and fewer items leave the remaining
        // entries as they were.
        for (qsizetype i = 0; i < std::min<qsizetype>(list.size(), proto::kMaterialCount); ++i)
            s.materials[static_cast<size_t>(i)] =
                rd.hex(list[i], QStringLiteral("materials_hex[%1]").arg(i), proto::kMaterialEntrySize);
    }

    // The archive: listed records, then generated ones, then raw ones, in that order.
    if (o.contains(u"records")) {
        const QJsonArray list = rd.array(o[u"records"], QStringLiteral("records"));
        // A listed record draws its default date and number from its own position in this list.
        for (qsizetype i = 0; i < list.size(); ++i)
            s.records.push_back(buildRecord(rd.record(list[i], QStringLiteral("records[%1]").arg(i), static_cast<int>(i))));
    }
    if (o.contains(u"random_records")) {
        const QJsonObject r = rd.object(o[u"random_records"], QStringLiteral("random_records"), {"count", "seed"});
        const int count = static_cast<int>(rd.integer(r[u"count"], QStringLiteral("random_records.count"), 0, 65535));
        // The seed defaults to 1, so the same count and seed give the same records.
        const auto seed = static_cast<uint64_t>(
            r.contains(u"seed") ? rd.integer(r[u"seed"], QStringLiteral("random_records.seed"), 0, std::numeric_limits<int64_t>::max())
                                : 1);
        for (const RecordFields &f : randomRecords(count, seed, objectNames, materials))
            s.records.push_back(buildRecord(f));
    }
    if (o.contains(u"raw_records")) {
        const QJsonArray list = rd.array(o[u"raw_records"], QStringLiteral("raw_records"));
        for (qsizetype i = 0; i < list.size(); ++i)
            s.records.push_back(rd.hex(list[i], QStringLiteral("raw_records[%1]").arg(i), proto::kRecordSize));
    }
    // By default the map marks one place per archived record: for 3 listed and 2 raw records the
    // first 5 places are set. record_map_hex replaces it as given, even when it disagrees with the
    // archive.
    s.recordMap = o.contains(u"record_map_hex")
                      ? rd.hex(o[u"record_map_hex"], QStringLiteral("record_map_hex"), rec::kRecordMapSize)
                      : recordMapForCount(static_cast<int>(s.records.size()));

    if (o.contains(u"screen")) {
        const QJsonObject sc = rd.object(o[u"screen"], QStringLiteral("screen"), {"fill", "pattern"});
        if (sc.contains(u"fill")) {
            const auto w = static_cast<uint16_t>(rd.integer(sc[u"fill"], QStringLiteral("screen.fill"), 0, 0xFFFF));
            // fill sets every one of the kPictureBytes / 2 pixel words to the same value; when
            // both keys are given, fill is used and pattern is not read.
            s.screenStream = pictureStreamFromWords(std::vector<uint16_t>(screen::kPictureBytes / 2, w));
        } else if (sc.contains(u"pattern")) {
            const QString p = rd.text(sc[u"pattern"], QStringLiteral("screen.pattern"));
            if (p == u"gradient")
                s.screenStream = pictureStreamFromWords(gradientPicture());
            else if (p != u"demo")
                rd.fail(QStringLiteral("screen.pattern"), QStringLiteral("unknown pattern \"%1\"").arg(p));
        }
    }

    if (o.contains(u"extra_devices")) {
        const QJsonArray list = rd.array(o[u"extra_devices"], QStringLiteral("extra_devices"));
        for (qsizetype i = 0; i < list.size(); ++i) {
            const QString where = QStringLiteral("extra_devices[%1]").arg(i);
            const QJsonObject d = rd.object(list[i], where, {"vendor", "product"});
            // Both vendor and product are required; a missing one fails as "expected a whole
            // number".
            s.extraDevices.push_back({static_cast<uint16_t>(rd.integer(d[u"vendor"], where + u".vendor", 0, 0xFFFF)),
                                      static_cast<uint16_t>(rd.integer(d[u"product"], where + u".product", 0, 0xFFFF))});
        }
    }
    if (o.contains(u"faults")) {
        const QJsonArray list = rd.array(o[u"faults"], QStringLiteral("faults"));
        for (qsizetype i = 0; i < list.size(); ++i)
            s.faults.push_back(rd.fault(list[i], QStringLiteral("faults[%1]").arg(i)));
    }

    if (o.contains(u"denied"))
        s.denied = o[u"denied"].toBool();
    if (o.contains(u"replay")) {
        QString why;
        // The path is opened as given; the reason readTransferLog gives for a failure becomes this
        // key's error.
        s.replay = readTransferLog(rd.text(o[u"replay"], QStringLiteral("replay")), &why);
        if (!s.replay)
            rd.fail(QStringLiteral("replay"), why);
    }

    // error may be null, in which case the reason is dropped.
    if (!rd.ok()) {
        if (error)
            *error = rd.error;
        return std::nullopt;
    }
    return s;
}

Scenario scenarioFromEnvironment()
{
    // An unset or empty variable gives the demo.
    const QString path = qEnvironmentVariable("SKERA_SIM_SCENARIO");
    if (path.isEmpty())
        return demoScenario();

    QString why;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        // When the parse fails, why already holds parseScenario's message and execution falls
        // through to the report.
        if (auto s = parseScenario(file.readAll(), &why))
            return *s;
    } else {
        why = file.errorString();
    }
    std::fprintf(stderr, "skeram-usb-sim: scenario %s not usable: %s; the instrument stays off the bus\n",
                 qPrintable(path), qPrintable(why));
    // A default-constructed Scenario, with none of the demo's contents, marked so that the
    // instrument never shows up.
    Scenario absent;
    absent.neverPresent = true;
    return absent;
}

} // namespace skeram::sim
