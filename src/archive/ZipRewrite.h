#pragma once
// A ZIP archive copied member by member with some members edited on the way: the spreadsheet
// library writes parts of a workbook in its own way, which the export corrects after it (the
// application named in docProps/app.xml; numbers written with 16 significant digits, such as
// 67.59999999999999 for the strength 67.6).
//
// The archive is read from its central directory. A member no editor asks for is copied as it is,
// compressed bytes unchanged, under a local header rebuilt from the directory; an edited member is
// inflated, passed through its editor piece by piece and deflated again, its sizes and checksum in
// a data descriptor after it (the output is written in one pass). Archives this does not read
// (ZIP64, encrypted members, a member compressed other than by deflate) are refused before a byte
// of output is written.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>
#include <memory>

class QIODevice;

namespace skeram {

// Edits one member's uncompressed bytes as they come, in pieces of any size.
class ZipMemberEditor {
public:
    virtual ~ZipMemberEditor() = default;
    // The edited bytes for the next piece; an editor may hold bytes back for the next call.
    virtual QByteArray feed(QByteArrayView piece) = 0;
    // What is held back, edited, at the end of the member.
    virtual QByteArray finish() = 0;
};

// The editor for a member by its name, or none to copy it as it is.
using ZipEditorFor = std::function<std::unique_ptr<ZipMemberEditor>(const QByteArray &name)>;

// Copies the ZIP archive in (a random-access device) to out. False with *why when in cannot be
// read as such an archive or a write to out fails; out then holds an incomplete copy for its
// owner to throw away.
bool rewriteZip(QIODevice &in, QIODevice &out, const ZipEditorFor &editorFor, QString *why);

// An editor that takes the whole member and changes it at the end (small parts).
std::unique_ptr<ZipMemberEditor> wholeMemberEditor(std::function<QByteArray(QByteArray)> edit);

// The numbers of a worksheet's cells (<v>…</v>) in the shortest decimal that reads back as the
// same double: 67.59999999999999 becomes 67.6, and what is not a number stays as it is.
std::unique_ptr<ZipMemberEditor> sheetNumberEditor();
// The shortest decimal of the same double as text, or text itself when it is not a number.
QByteArray shortestNumber(QByteArrayView text);

} // namespace skeram
