/*
 * Supports tests that run the program against the USB simulator. SimSession owns a temporary
 * folder, writes the scenario there and points the simulator's environment variables at its files.
 * It must therefore exist before the program binds the library. log() reads the JSON-lines
 * transfer log back through readLog, and sentToInstrument and requestsSent narrow it to successful
 * writes and well-formed requests. The block builders forward to the simulator's own builders, so
 * tests compare identical bytes.
 */
#include "sim/testkit/SimTestkit.h"

#include "sim/Scenario.h"
#include "wire/Protocol.h"

#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>

namespace skeram::simkit {

bool writeScenario(const QString &path, const QJsonObject &scenario, QString *error)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // step leaves any earlier file at path as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(scenario).toJson()) < 0 || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

SimSession::SimSession()
{
    // Clears a scenario left by an earlier session or the environment, so the simulator plays its
    // demo instrument.
    qunsetenv("SKERA_SIM_SCENARIO");
    qputenv("SKERA_SIM_LOG", QFile::encodeName(logPath()));
}

SimSession::SimSession(const QJsonObject &scenario)
{
    QString error;
    if (!writeScenario(scenarioPath(), scenario, &error))
        qWarning("simkit: cannot write the scenario: %s", qPrintable(error));
    // Set even when writing failed, so the simulator reports no instrument instead of quietly
    // playing the demo one.
    qputenv("SKERA_SIM_SCENARIO", QFile::encodeName(scenarioPath()));
    qputenv("SKERA_SIM_LOG", QFile::encodeName(logPath()));
}

SimSession::~SimSession()
{
    // QTemporaryDir deletes the folder with both files after this body, when the member is
    // destroyed.
    qunsetenv("SKERA_SIM_SCENARIO");
    qunsetenv("SKERA_SIM_LOG");
}

QString SimSession::scenarioPath() const { return dir_.filePath(QStringLiteral("scenario.json")); }
QString SimSession::logPath() const { return dir_.filePath(QStringLiteral("sim.log")); }
QList<LogEntry> SimSession::log() const { return readLog(logPath()); }

QList<LogEntry> readLog(const QString &path, QString *error)
{
    QList<LogEntry> out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return out;
    int lineNo = 0;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        // Blank lines are counted too, so reported numbers match the file.
        ++lineNo;
        if (line.isEmpty())
            continue;
        QJsonParseError parseError;
        const QJsonDocument doc = QJsonDocument::fromJson(line, &parseError);
        // Each broken complete line overwrites *error, so only the last is reported, and the entry
        // is skipped either way.
        if (!doc.isObject()) {
            // The simulator may be writing this very line; only a complete one counts as broken.
            if (error && file.atEnd() == false)
                *error = QStringLiteral("line %1: %2").arg(lineNo).arg(parseError.errorString());
            continue;
        }
        const QJsonObject o = doc.object();
        LogEntry e;
        // JSON numbers are doubles, so t is truncated to whole milliseconds, and absent keys give
        // 0 or empty values.
        e.t = static_cast<qint64>(o[u"t"].toDouble());
        e.dev = o[u"dev"].toString();
        e.dir = o[u"dir"].toString();
        e.ep = o[u"ep"].toInt();
        e.len = o[u"len"].toInt();
        e.result = o[u"result"].toInt();
        e.bytes = QByteArray::fromHex(o[u"hex"].toString().toLatin1());
        e.event = o[u"event"].toString();
        // Stays nullopt when the key is absent, keeping a logged 0 distinct from no value.
        if (o.contains(u"value"))
            e.value = o[u"value"].toInt();
        e.detail = o[u"detail"].toString();
        out.append(e);
    }
    return out;
}

QList<QByteArray> sentToInstrument(const QList<LogEntry> &log)
{
    QList<QByteArray> out;
    // A negative result is a failed write; a successful zero-byte write still adds an empty array.
    for (const LogEntry &e : log)
        if (e.dir == u"out" && e.result >= 0)
            out.append(e.bytes);
    return out;
}

QList<SentRequest> requestsSent(const QList<LogEntry> &log)
{
    // The same test the instrument applies: code 1 to 9, its complement, the right length.
    QList<SentRequest> out;
    for (const QByteArray &b : sentToInstrument(log)) {
        const auto *p = reinterpret_cast<const uint8_t *>(b.constData());
        // The size check comes first, so p[0] and p[1] are read only when present. For code 3,
        // byte 1 must be 252 and the total size must equal requestLength(3).
        if (b.size() < 2 || p[0] < proto::ReqVersion || p[0] > proto::ReqClock || p[1] != 255 - p[0] ||
            static_cast<size_t>(b.size()) != proto::requestLength(p[0]))
            continue;
        // Indexed requests carry their index as the 16-bit word at byte 2.
        out.append({p[0], proto::isIndexed(p[0]) ? proto::readU16(p + 2) : -1});
    }
    return out;
}

QByteArray record(const RecordFields &fields) { return sim::buildRecord(fields); }
QByteArray paramBlock(int recordCount) { return sim::buildParamBlock(sim::recordMapForCount(recordCount)); }
QByteArray paramBlockWithMap(const QByteArray &recordMap) { return sim::buildParamBlock(recordMap); }

QByteArray objectEntry(const QString &russian, const QString &english, int index)
{
    return sim::buildObjectEntry(russian, english, sim::untouchedBytes(index));
}

QByteArray objectsBlock(const std::vector<std::pair<QString, QString>> &names) { return sim::objectsBlock(names); }

QByteArray materialEntry(const MaterialFields &fields, int index)
{
    return sim::buildMaterialEntry(fields, sim::untouchedBytes(index));
}

QByteArray screenBlock(const std::vector<uint16_t> &pixels, int index)
{
    return sim::buildScreenBlock(sim::pictureStreamFromWords(pixels), index);
}

std::vector<std::pair<QString, QString>> demoObjectNames() { return sim::demoObjectNames(); }
std::vector<MaterialFields> demoMaterials() { return sim::demoMaterials(); }

QString toHex(const QByteArray &bytes) { return QString::fromLatin1(bytes.toHex()); }

} // namespace skeram::simkit
