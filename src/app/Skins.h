#pragma once
// The style manager behind the skin menu. A skin file is a Qt style sheet in UTF-8 whose first
// line names its style: "/* Style: NAME */". Loaded styles are kept by name; switching to one
// sets it as the application's style sheet, and the name "Windows" stands for the native look.

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

namespace skeram {

class SkinManager : public QObject {
    Q_OBJECT
public:
    // The native look: no style sheet, the platform's default style.
    static constexpr const char *kNativeName = "Windows";
    // Larger files are no skins; reading them would only cost time at start-up.
    static constexpr qint64 kMaxFileSize = 1 << 20;

    explicit SkinManager(QObject *parent = nullptr);

    // True when path holds a skin Qt parses without complaint; *name receives its style's name.
    bool isValidStyleFile(const QString &path, QString *name = nullptr) const;
    // Registers the file's style under its name. A file that is not valid, or whose style name is
    // already loaded, is not loaded (false): the first style of a name stays.
    bool load(const QString &path);
    // Applies a loaded style, or the native look for "Windows". An unknown name fails and changes
    // nothing; no message is shown here.
    bool switchTo(const QString &name);

    // Names of the loaded styles, in loading order.
    QStringList styleNames() const;
    QString styleSheet(const QString &name) const;
    // The style applied last ("Windows" at first).
    QString activeStyle() const { return active_; }

    // The skin menu's state: the skin names in menu order (position k + 1 holds entry k), and the
    // menu position of the skin applied last, kNoSkin until one has been applied.
    static constexpr quint8 kNoSkin = 255;
    QStringList skinList;
    quint8 currentSkin = kNoSkin;

    // Reads the style name and the sheet of a skin file's text; false when the first line is no
    // style header or the name is empty.
    static bool parseHeader(const QString &text, QString *name);

private:
    struct Style {
        QString name;
        QString sheet;
    };
    QList<Style> styles_;
    QString nativeStyle_; // the application's style when the manager was made
    QString active_ = QString::fromLatin1(kNativeName);
};

} // namespace skeram
