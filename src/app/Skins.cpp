#include "app/Skins.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

namespace skeram {

namespace {

// Skins are drawn over Fusion, so they look the same on every platform.
constexpr auto kSkinBaseStyle = "Fusion";

QString &nativeStyleName()
{
    // Taken once, before any skin replaced the platform's style.
    static QString name;
    return name;
}

// Reads a skin file as UTF-8 text; false for a missing, oversized or non-text file.
bool readText(const QString &path, QString *text)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > SkinManager::kMaxFileSize)
        return false;
    const QByteArray bytes = file.read(SkinManager::kMaxFileSize + 1);
    if (bytes.size() > SkinManager::kMaxFileSize || bytes.contains('\0'))
        return false;
    QStringDecoder decoder(QStringDecoder::Utf8);
    *text = decoder.decode(bytes);
    return !decoder.hasError();
}

// Qt reports a style sheet it cannot parse only as a warning, so the check listens for it.
QStringList *g_complaints = nullptr;
QtMessageHandler g_previousHandler = nullptr;

void catchParseWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (g_complaints && message.startsWith(QLatin1String("Could not parse"))) {
        g_complaints->append(message);
        return;
    }
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

bool parsesCleanly(const QString &sheet)
{
    QStringList complaints;
    g_complaints = &complaints;
    g_previousHandler = qInstallMessageHandler(catchParseWarnings);
    {
        QWidget scratch;
        scratch.setStyleSheet(sheet);
        scratch.ensurePolished();
    }
    qInstallMessageHandler(g_previousHandler);
    g_previousHandler = nullptr;
    g_complaints = nullptr;
    return complaints.isEmpty();
}

// Qt gives a widget the font of a style sheet's rule without marking it as set by the program, and
// does not take it back from every widget when the sheet goes (scroll areas' viewports, a menu
// bar's extension button): such a widget would keep the old skin's size and weight. With no sheet
// in force, a font that no one set is the inherited one again.
void dropLeftoverFonts()
{
    for (QWidget *w : QApplication::allWidgets())
        if (!w->testAttribute(Qt::WA_SetFont) && w->font().resolveMask() != 0)
            w->setFont(QFont());
}

void setBaseStyle(const QString &name)
{
    if (name.isEmpty() || QApplication::style()->name().compare(name, Qt::CaseInsensitive) == 0)
        return;
    QApplication::setStyle(name);
}

} // namespace

SkinManager::SkinManager(QObject *parent) : QObject(parent)
{
    if (nativeStyleName().isEmpty() && QApplication::style())
        nativeStyleName() = QApplication::style()->name();
}

bool SkinManager::parseHeader(const QString &text, QString *name)
{
    static const QRegularExpression header(QStringLiteral(R"(^/\*\s*Style:\s*(.*?)\s*\*/\s*$)"));
    const QString firstLine = text.section(u'\n', 0, 0);
    const QRegularExpressionMatch match = header.match(firstLine);
    if (!match.hasMatch() || match.captured(1).isEmpty())
        return false;
    if (name)
        *name = match.captured(1);
    return true;
}

bool SkinManager::isValidStyleFile(const QString &path, QString *name) const
{
    QString text, styleName;
    if (!readText(path, &text) || !parseHeader(text, &styleName) || !parsesCleanly(text))
        return false;
    if (name)
        *name = styleName;
    return true;
}

bool SkinManager::load(const QString &path)
{
    QString text, name;
    if (!isValidStyleFile(path, &name) || !readText(path, &text))
        return false;
    // The native look's name is taken, and a second style of a loaded name would leave two menu
    // entries showing one look.
    if (name == QLatin1String(kNativeName) || styleNames().contains(name))
        return false;
    styles_.append({name, text});
    return true;
}

bool SkinManager::switchTo(const QString &name)
{
    if (name == QLatin1String(kNativeName)) {
        qApp->setStyleSheet(QString());
        dropLeftoverFonts();
        setBaseStyle(nativeStyleName());
        active_ = name;
        return true;
    }
    for (const Style &style : std::as_const(styles_)) {
        if (style.name != name)
            continue;
        if (!qApp->styleSheet().isEmpty()) {
            // The previous skin goes first, so nothing of it outlives the switch.
            qApp->setStyleSheet(QString());
            dropLeftoverFonts();
        }
        setBaseStyle(QString::fromLatin1(kSkinBaseStyle));
        qApp->setStyleSheet(style.sheet);
        active_ = name;
        return true;
    }
    return false;
}

QStringList SkinManager::styleNames() const
{
    QStringList names;
    for (const Style &style : styles_)
        names.append(style.name);
    return names;
}

QString SkinManager::styleSheet(const QString &name) const
{
    for (const Style &style : styles_)
        if (style.name == name)
            return style.sheet;
    return {};
}

} // namespace skeram
