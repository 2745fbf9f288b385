#pragma once
// The one way the program writes a file: the bytes go to a new file beside the target, every
// write, the last flush, the sync and the close are checked, and only then is the new file
// renamed over the target. On any failure the new file is removed, the target keeps every byte
// it had, and the caller learns the file and the system's reason ("No space left on device").
// Nothing here reports success before the rename returned.
//
// Libraries that write to a path of their own (the spreadsheet writer, the spreadsheet
// converter) write into a scratch folder; copyFile then brings the finished file into place
// the same way. Encoders that write to a device (images, PDF) write to a CheckedFile.
//
// Reading: readWholeFile refuses what is not a regular file (a FIFO, a device, a folder) before
// a byte is read, and a file larger than its caller allows before any memory is taken.

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QString>

namespace skeram::files {

// The steps of a checked write, in order.
enum class Step { Open, Write, Flush, Sync, Close, Rename };
const char *stepName(Step step);

struct FileError {
    QString file;    // as the caller named it
    Step step = Step::Open;
    int code = 0;    // the system's error number; 0 when the failure is not the system's
    QString reason;  // the system's words for code, or what else went wrong

    // "cannot write FILE: REASON"; in the interface language after useInterfaceTexts(true).
    QString text() const;
    // The reason alone, in the same language.
    QString reasonText() const;
};

// The main window shows write failures in its interface language, from the language files (the
// reason from the texts of the system's error numbers); without this call (the command-line tool)
// they are English with the system's own words for the reason.
void useInterfaceTexts(bool on);

class CheckedFile : public QIODevice {
public:
    explicit CheckedFile(QString target);
    ~CheckedFile() override; // an uncommitted file is removed

    // Creates the new file beside the target (mode must be WriteOnly).
    bool open(OpenMode mode = WriteOnly) override;
    // Writes out what is buffered, syncs, closes and renames over the target. True only when
    // the target now holds every byte written.
    bool commit();
    // Removes the new file; the target stays as it was.
    void cancel();
    // Records a failure of whoever produces the bytes (an encoder), so that commit refuses.
    void fail(const QString &reason);

    const QString &target() const { return target_; }
    const FileError &failure() const { return failure_; }
    bool failed() const { return failed_; }

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 len) override;

private:
    bool drain(Step step);
    bool systemFailure(Step step, int code);
    void discard();

    QString target_;
    QString temp_;
    qintptr handle_ = -1;
    QByteArray buffer_;
    bool failed_ = false;
    FileError failure_;
};

// Writes bytes to path completely or not at all.
bool writeFile(const QString &path, QByteArrayView bytes, FileError *error = nullptr);
// Copies the finished file from (a library's output) over to, completely or not at all.
bool copyFile(const QString &from, const QString &to, FileError *error = nullptr);

// Reads the whole regular file path when it holds at most limit bytes. error says what is wrong
// (not a regular file, too large, the system's reason); the caller names the file.
bool readWholeFile(const QString &path, qint64 limit, QByteArray &data, QString *error);

// The tests' seam: from now on every checked write fails at step, as if the system had answered
// code; the steps before it run for real. clear ends it.
namespace seam {
void failAt(Step step, int code);
void clear();
} // namespace seam

} // namespace skeram::files
