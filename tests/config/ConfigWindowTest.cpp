// The object names and materials editors against the instrument simulator: what a read shows,
// which bytes a write changes, and what is refused before anything is sent.

#include "archive/DisplayFormat.h"
#include "config/EditorGrid.h"
#include "config/Materials.h"
#include "config/NameSlot.h"
#include "config/Objects.h"
#include "device/DeviceTestKit.h"
#include "lang/OwnTexts.h"
#include "support/WireViews.h"
#include "ui/Dialogs.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

using namespace skeram;
using namespace skeram::test;

namespace {

// Drives the object-names window TForm3 and the materials window TForm4 against the instrument
// simulator that DeviceTest sets up. The tests check what a read puts in the grid, which bytes of
// each written block differ from the simulator's starting data, and what is refused before any
// request goes out. A typical test sets a scenario, starts a read, and waits for DeviceOperations
// to go idle. It then edits the EditorTable behind the grid and presses the write button. The
// blocks that reached the simulator are picked from its log by size: 1044 bytes for the objects
// block (29 × 36) and 52 for each material entry. Message boxes go through an installed script
// that records them; an empty script answers Yes.
class Editors : public DeviceTest {
protected:
    void SetUp() override
    {
        // The base setup runs first, then an empty script is installed and the recorded messages
        // are cleared, so each test counts only its own messages.
        DeviceTest::SetUp();
        ui::installScript({});
        ui::shownMessages().clear();
    }
    void TearDown() override
    {
        DeviceTest::TearDown();
        ui::removeScript();
    }
    // For English (1), ENG.ini is copied into the program folder before the three text sets are
    // retranslated, so they are loaded from it; 0 keeps the built-in texts.
    void useLanguage(int lang)
    {
        if (lang == 1)
            dir.copyFromBin(QStringLiteral("ENG.ini"));
        retranslateProgressDownload(lang);
        retranslateObjects(lang);
        retranslateMaterials(lang);
    }
    // Bounded at 30 s; a false return lets an assertion catch an operation that never ends.
    bool finish() { return DeviceOperations::instance().waitForIdle(30000); }
    // The blocks of the given size that reached the instrument, in order.
    QList<QByteArray> written(int size) const
    {
        QList<QByteArray> list;
        for (const QByteArray &b : simkit::sentToInstrument(sim->log()))
            if (b.size() == size)
                list << b;
        return list;
    }
    static QString slotName(const QByteArray &entry, int lang)
    {
        // The name slot of language lang starts 15 × lang bytes into the entry.
        return DevName2Str(reinterpret_cast<const uint8_t *>(entry.constData()) + 15 * lang);
    }
};

// Run once per language through the instantiation below.
class ObjectsWrite : public Editors, public ::testing::WithParamInterface<int> {};

} // namespace

TEST_P(ObjectsWrite, ChangesOnlyTheSlotOfTheLanguageInTheTablesOrder)
{
    const int lang = GetParam();
    useLanguage(lang);
    scenario(QJsonObject{});
    const auto demo = simkit::demoObjectNames();
    const QByteArray before = simkit::objectsBlock(demo);

    TForm3 form;
    form.setLanguage(lang);
    form.show();
    ASSERT_TRUE(form.startRead());
    ASSERT_TRUE(finish());
    // All 29 entries are shown, each with the first name of its demo pair in language 0 and the
    // second in language 1.
    ASSERT_EQ(form.MemTableEh->rowCount(), 29);
    for (int i = 0; i < 29; ++i)
        EXPECT_EQ(form.MemTableEh->name(i), lang ? demo[size_t(i)].second : demo[size_t(i)].first);
    EXPECT_EQ(form.Label2->text(), MesPrDownload().Ready);
    EXPECT_TRUE(form.ProgressBar->isHidden());
    EXPECT_TRUE(form.listRead());

    EditorTable &t = *form.MemTableEh;
    // Rename row 0, clear row 5 and remove the last two rows. The write must then still fill 29
    // entries, giving the two missing ones empty names.
    ASSERT_TRUE(t.setData(t.index(0, 0), lang ? QStringLiteral("Bridge") : QStringLiteral("Мост")));
    ASSERT_TRUE(t.setData(t.index(5, 0), QString()));
    t.removeRows(27, 2); // the last two entries get empty names
    // With the indicator set to descending on the name column, the title click sorts the rows; the
    // expected list is taken from the table after sorting, so the write must follow the table's
    // shown order.
    form.DBGridEh->horizontalHeader()->setSortIndicator(0, Qt::DescendingOrder);
    form.DBGridEhTitleClick(0);
    form.DBGridEh->setCurrentIndex(t.index(3, 0));
    QStringList expected;
    for (int r = 0; r < t.rowCount(); ++r)
        expected << t.name(r);
    expected << QString() << QString();

    ASSERT_TRUE(form.ButtonClick());
    ASSERT_TRUE(finish());
    // The write keeps the grid's current row where it was.
    EXPECT_EQ(form.DBGridEh->currentIndex().row(), 3);
    const QList<QByteArray> sent = written(1044);
    // The objects block goes out once, as one 1044-byte block.
    ASSERT_EQ(sent.size(), 1);
    const int slot = 15 * lang;
    for (int i = 0; i < 29; ++i) {
        const QByteArray was = before.mid(i * 36, 36), now = sent[0].mid(i * 36, 36);
        EXPECT_TRUE(proto::BlockIsSound(reinterpret_cast<const uint8_t *>(now.constData()), 36)) << i;
        EXPECT_EQ(slotName(now, lang), expected[i]) << i;
        // Only the language's 15-byte slot may differ; bytes 34-35, the renewed checksum, are not
        // compared.
        for (int b = 0; b < 34; ++b)
            if (b < slot || b >= slot + 15) {
                EXPECT_EQ(was[b], now[b]) << "entry " << i << " byte " << b;
            }
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, ObjectsWrite, ::testing::Values(0, 1));

TEST_F(Editors, UnsoundObjectEntriesAreListedWithOneMessageEach)
{
    QByteArray block = simkit::objectsBlock(simkit::demoObjectNames());
    // Entry 3 gets a flipped checksum bit. Entry 7 gets an end marker of 0x55 and a renewed
    // checksum.
    block[3 * 36 + 35] = static_cast<char>(block[3 * 36 + 35] ^ 0x40); // checksum
    block[7 * 36 + 32] = 0x55;                                         // end marker, checksum renewed
    proto::RenewCrc(reinterpret_cast<uint8_t *>(block.data()) + 7 * 36, 36);
    scenario(QJsonObject{{"objects_hex", simkit::toHex(block)}});
    TForm3 form;
    form.show();
    ASSERT_TRUE(form.startRead());
    ASSERT_TRUE(finish());
    // Each unsound entry yields its own error message, two here. The read still goes on, shows all
    // 29 names, including those of the two unsound entries, and counts as read.
    ASSERT_EQ(messages.shown.size(), 2u);
    for (const WorkerMessage &m : messages.shown) {
        EXPECT_EQ(m.text, MesPrDownload().ErrCRC);
        EXPECT_EQ(m.icon, MessageIcon::Error);
    }
    ASSERT_EQ(form.MemTableEh->rowCount(), 29);
    EXPECT_EQ(form.MemTableEh->name(3), simkit::demoObjectNames()[3].first);
    EXPECT_EQ(form.MemTableEh->name(7), simkit::demoObjectNames()[7].first);
    EXPECT_TRUE(form.listRead());
}

TEST_F(Editors, AWriteBeforeAReadIsRefusedAndSendsNothing)
{
    scenario(QJsonObject{});
    TForm3 objects;
    TForm4 materials;
    // The objects window is in English and the materials window in the default language, so the
    // two refusals appear in languages 1 and 0, in that order.
    objects.setLanguage(1);
    objects.MemTableEh->appendRow(QStringLiteral("Typed"));
    EXPECT_FALSE(objects.ButtonClick());
    EXPECT_FALSE(materials.ButtonClick());
    ASSERT_EQ(ui::shownMessages().size(), 2u);
    EXPECT_EQ(ui::shownMessages()[0].text, configTexts(1).readFirst);
    EXPECT_EQ(ui::shownMessages()[1].text, configTexts(0).readFirst);
    // Nothing is started and no byte reaches the simulator.
    EXPECT_FALSE(DeviceOperations::instance().busy());
    EXPECT_TRUE(simkit::sentToInstrument(sim->log()).isEmpty());
}

TEST_F(Editors, RowsPastTheInstrumentsListAreWrittenOnlyWhenTheOperatorAgrees)
{
    scenario(QJsonObject{});
    TForm3 form;
    form.show();
    ASSERT_TRUE(form.startRead());
    ASSERT_TRUE(finish());
    // A thirtieth row is appended, one past the 29 entries the instrument holds; the script
    // answers Cancel, so the write is dropped with a message giving both counts and no write
    // request.
    form.MemTableEh->appendRow(QStringLiteral("Тридцатый"));
    ui::installScript({[](const ui::ShownMessage &) { return QMessageBox::Cancel; }, {}});
    EXPECT_FALSE(form.ButtonClick());
    ASSERT_EQ(ui::shownMessages().size(), 1u);
    EXPECT_EQ(ui::shownMessages()[0].text, configTexts(0).tooManyRows.arg(30).arg(29));
    EXPECT_EQ(requestsOf(proto::ReqObjectsWrite), 0);

    ui::installScript({}); // Yes
    // With the empty script answering Yes the write goes ahead; the block still has 29 entries,
    // and its last carries the table's row 28.
    ASSERT_TRUE(form.ButtonClick());
    ASSERT_TRUE(finish());
    const QList<QByteArray> sent = written(1044);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(slotName(sent[0].mid(28 * 36, 36), 0), form.MemTableEh->name(28));
}

TEST_F(Editors, MaterialsWriteInEnglishChangesOnlyNameCoefficientsAndChecksum)
{
    useLanguage(1);
    scenario(QJsonObject{});
    const auto demo = simkit::demoMaterials();
    TForm4 form;
    form.setLanguage(1);
    form.show();
    ASSERT_TRUE(form.startRead());
    ASSERT_TRUE(finish());
    EditorTable &t = *form.MemTableEh;
    ASSERT_EQ(t.rowCount(), 25);
    // Column 3 of the coefficient columns is Ks, read back as the widened float of the demo value.
    EXPECT_EQ(t.name(2), demo[2].names[1]);
    EXPECT_EQ(t.coefficient(2, 3), double(demo[2].ks));
    EXPECT_EQ(form.Label2->text(), MesPrDownload().Ready);

    ASSERT_TRUE(t.setData(t.index(0, 0), QStringLiteral("Sand")));
    ASSERT_TRUE(t.setData(t.index(0, 1), QStringLiteral("12,5")));
    // Removing the last row leaves entry 25 to be written with an empty name and zero
    // coefficients.
    t.removeRows(24, 1); // entry 25: an empty name and zeros
    ASSERT_TRUE(form.ButtonClick());
    ASSERT_TRUE(finish());
    EXPECT_EQ(form.Label2->text(), MesPrDownload().Ready);

    const QList<QByteArray> sent = written(52);
    // Each material entry goes out as its own 52-byte block, so a full write sends 25.
    ASSERT_EQ(sent.size(), 25);
    QByteArray before;
    for (size_t i = 0; i < demo.size(); ++i)
        before += simkit::materialEntry(demo[i], int(i));
    for (int i = 0; i < 25; ++i)
        for (int b = 0; b < 52; ++b) {
            // For English the name slot is bytes 15-29; bytes 32-47 hold the coefficients and
            // 50-51 the checksum.
            const bool mayChange = (b >= 15 && b < 30) || (b >= 32 && b < 48) || b >= 50;
            if (!mayChange) {
                EXPECT_EQ(before[i * 52 + b], sent[i][b]) << "entry " << i << " byte " << b;
            }
        }
    const Material first = ReadMaterial(test::viewOf<proto::kMaterialEntrySize>(sent[0]), 1);
    EXPECT_EQ(first.name, QStringLiteral("Sand"));
    EXPECT_EQ(first.a[0], 12.5);
    EXPECT_EQ(ReadMaterial(test::viewOf<proto::kMaterialEntrySize>(sent[24]), 1), Material{});
}

TEST_F(Editors, AnUnsoundMaterialEntryStopsTheReadWithAnEmptyGrid)
{
    // A bad end marker in entry 4 (the fifth) stops the read right there. One error message, five
    // read requests and none after, an empty grid, a link error status, and the list counts as
    // unread.
    scenario(QJsonObject{{"faults", QJsonArray{fault("material_read", 4, "bad_marker")}}});
    TForm4 form;
    form.show();
    ASSERT_TRUE(form.startRead());
    ASSERT_TRUE(finish());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, MesPrDownload().ErrCRC);
    EXPECT_EQ(form.MemTableEh->rowCount(), 0);
    EXPECT_EQ(form.Label2->text(), MesPrDownload().ErrLink);
    EXPECT_EQ(requestsOf(proto::ReqMaterialRead), 5);
    EXPECT_FALSE(form.listRead());
}

TEST_F(Editors, ARefusedCoefficientSendsNothing)
{
    scenario(QJsonObject{});
    TForm4 form;
    form.show();
    ASSERT_TRUE(form.startRead());
    ASSERT_TRUE(finish());
    EditorTable &t = *form.MemTableEh;
    // The table accepts 3.4E+38 because it parses; the range check refuses it only at the write,
    // so the write returns true but sends no entry.
    ASSERT_TRUE(t.setData(t.index(4, 3), QStringLiteral("3.4E+38")));
    ASSERT_TRUE(form.ButtonClick());
    ASSERT_TRUE(finish());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, MesPrDownload().ErrorValue);
    // The refusal is an information message, the status text names the refusal, and the grid's
    // current cell moves to the refused value.
    EXPECT_EQ(messages.shown[0].icon, MessageIcon::Information);
    EXPECT_EQ(requestsOf(proto::ReqMaterialWrite), 0);
    EXPECT_EQ(form.Label2->text(), configTexts(0).rangeRefused);
    EXPECT_EQ(form.DBGridEh->currentIndex(), t.index(4, 3)); // the refused value
}

TEST(EditorGridTyping, RefusesWhatTheInstrumentCannotStoreAsItIsTyped)
{
    TForm3 form;
    form.setLanguage(1);
    form.MemTableEh->appendRow(QStringLiteral("Old"));
    const QModelIndex cell = form.MemTableEh->index(0, 0);
    QStyleOptionViewItem option;
    // The delegate's editor is created and filled directly, with no edit started in the view.
    auto *editor = qobject_cast<QLineEdit *>(form.DBGridEh->delegate()->createEditor(form.DBGridEh->viewport(), option, cell));
    ASSERT_TRUE(editor);
    form.DBGridEh->delegate()->setEditorData(editor, cell);
    editor->clear();
    // Sixteen typed letters leave thirteen in the editor, and the grid's hint gives the limit of
    // 13.
    QTest::keyClicks(editor, QStringLiteral("ABCDEFGHIJKLMNOP"));
    EXPECT_EQ(editor->text(), QStringLiteral("ABCDEFGHIJKLM"));
    EXPECT_EQ(form.DBGridEh->lastHint(), configTexts(1).nameTooLong.arg(13));
    QString han = QStringLiteral("A橋");
    int pos = 0;
    // A character outside Windows-1251 makes the text Invalid, and the hint names that character.
    EXPECT_EQ(editor->validator()->validate(han, pos), QValidator::Invalid);
    EXPECT_EQ(form.DBGridEh->lastHint(), configTexts(1).badCharacter.arg(QChar(0x6A4B)));
    form.DBGridEh->delegate()->setModelData(editor, form.MemTableEh, cell);
    EXPECT_EQ(form.MemTableEh->name(0), QStringLiteral("ABCDEFGHIJKLM"));
    delete editor;

    // A coefficient only looked at in its editor keeps every digit the shown form leaves out.
    TForm4 materials;
    // The editor shows 1.23E+00. Leaving it unchanged stores the full 1.23456 again, because the
    // shown text is not parsed back unless it was edited.
    materials.MemTableEh->appendRow(QStringLiteral("M"), {1.23456, 0, 0, 0});
    const QModelIndex a0 = materials.MemTableEh->index(0, 1);
    auto *number = qobject_cast<QLineEdit *>(materials.DBGridEh->delegate()->createEditor(materials.DBGridEh->viewport(), option, a0));
    materials.DBGridEh->delegate()->setEditorData(number, a0);
    EXPECT_EQ(number->text(), QStringLiteral("1.23E+00"));
    materials.DBGridEh->delegate()->setModelData(number, materials.MemTableEh, a0);
    EXPECT_EQ(materials.MemTableEh->coefficient(0, 0), 1.23456);
    // Edited text is parsed, so a comma and a lowercase exponent give 25.
    number->setText(QStringLiteral("2,5e1"));
    materials.DBGridEh->delegate()->setModelData(number, materials.MemTableEh, a0);
    EXPECT_EQ(materials.MemTableEh->coefficient(0, 0), 25.0);
    delete number;
}

TEST_F(Editors, ClosingTheWindowStopsItsOperationAndTheButtonWaitsForIt)
{
    // The instrument stays absent for a million scans, so the read remains searching until the
    // window closes.
    scenario(QJsonObject{{"absent_scans", 1000000}});
    TForm4 form;
    form.show();
    ASSERT_TRUE(form.startRead());
    // While the read runs, the button is disabled and a second start is refused.
    EXPECT_FALSE(form.Button->isEnabled());
    EXPECT_FALSE(form.startRead()); // one operation at a time
    QTest::qWait(700);
    // After 700 ms the status asks the operator to check power.
    EXPECT_EQ(form.Label2->text(), MesPrDownload().PowerCheck);
    // Closing the window must stop its operation within 3 s. The button then comes back enabled,
    // and the grid stays empty.
    form.reject();
    EXPECT_TRUE(DeviceOperations::instance().waitForIdle(3000));
    EXPECT_TRUE(form.Button->isEnabled());
    EXPECT_EQ(form.MemTableEh->rowCount(), 0);
}

TEST(EditorGridTitles, AClickSortsTheRowsUpAndASecondDown)
{
    TForm4 form;
    form.show();
    for (double a0 : {2.0, -1.0, 3.0})
        form.MemTableEh->appendRow(QString::number(a0), {a0, 0, 0, 0});
    QHeaderView *header = form.DBGridEh->horizontalHeader();
    // Clicks the middle of section 1, the a0 title: the first click sorts ascending, the second
    // descending.
    const QPoint a0Title(header->sectionViewportPosition(1) + header->sectionSize(1) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, a0Title);
    EXPECT_EQ((QStringList{form.MemTableEh->name(0), form.MemTableEh->name(1), form.MemTableEh->name(2)}), (QStringList{"-1", "2", "3"}));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, a0Title);
    EXPECT_EQ((QStringList{form.MemTableEh->name(0), form.MemTableEh->name(1), form.MemTableEh->name(2)}), (QStringList{"3", "2", "-1"}));
}

TEST_F(Editors, AMaterialEntryThatFailsToGoIsNamedNotReportedReady)
{
    // Writing entry 3 (the fourth) fails. The message gives the one-based number 4, 24 of the 25
    // entries reach the instrument, and the status shows a link error rather than Ready.
    scenario(QJsonObject{{"faults", QJsonArray{fault("material_write", 3, "fail")}}});
    TForm4 form;
    form.show();
    ASSERT_TRUE(form.startRead());
    ASSERT_TRUE(finish());
    ASSERT_TRUE(form.ButtonClick());
    ASSERT_TRUE(finish());
    QTest::qWait(50); // the message comes after the closing hand-off
    // The shared error code is already None because a later entry succeeded, so the outcome rests
    // on the list of failed entries, not on the last code.
    EXPECT_EQ(operationData().errorCode, ErrorCode::None); // a later entry cleared it
    EXPECT_EQ(form.Label2->text(), MesPrDownload().ErrLink);
    ASSERT_EQ(ui::shownMessages().size(), 1u);
    EXPECT_EQ(ui::shownMessages()[0].text, configTexts(0).entriesNotWritten.arg(QStringLiteral("4")));
    EXPECT_EQ(written(52).size(), 24);
}

// One rule for the numbers of every window: the materials editor shows its coefficients with the
// decimal separator the grid uses ("67,6" and "9,20E-01" under a Russian locale), and what is
// shown only shows. ctest runs this once more with LC_ALL=ru_RU.UTF-8.
TEST(EditorNumbers, FollowTheGridsRule)
{
    // The decimal point comes from the system display format; under a Russian LC_ALL it must be
    // the comma.
    const QChar point = DisplayFormat::system().decimalPoint();
    if (qEnvironmentVariable("LC_ALL").startsWith(QLatin1String("ru"))) {
        EXPECT_EQ(point, u',');
    }
    EXPECT_EQ(DisplayFormat::system().number(67.6), QStringLiteral("67") + point + u'6'); // the grid's rule

    TForm4 form;
    // 0.92f is not exactly 0.92, which is why the stored value, not the shown one, is compared
    // after editing.
    const float stored = 0.92f; // as read from the instrument: a single-precision value
    form.MemTableEh->appendRow(QStringLiteral("M"), {stored, -0.001, 12.5, 0});
    const EditorTable &t = *form.MemTableEh;
    // Expected shown texts for a0, a1, a2 and Ks, each using the grid's decimal point.
    const QString shown[] = {QStringLiteral("9") + point + QStringLiteral("20E-01"), QStringLiteral("-1") + point + QStringLiteral("00E-03"),
                             QStringLiteral("1") + point + QStringLiteral("25E+01"), QStringLiteral("0") + point + QStringLiteral("00E+00")};
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(t.index(0, c + 1).data().toString(), shown[c]) << c;

    // Looked at in its editor and left: the exact single-precision value stays for the write.
    QStyleOptionViewItem option;
    const QModelIndex a0 = t.index(0, 1);
    auto *editor = qobject_cast<QLineEdit *>(form.DBGridEh->delegate()->createEditor(form.DBGridEh->viewport(), option, a0));
    ASSERT_TRUE(editor);
    form.DBGridEh->delegate()->setEditorData(editor, a0);
    EXPECT_EQ(editor->text(), shown[0]);
    EXPECT_TRUE(editor->hasAcceptableInput());
    // Leaving the editor unchanged keeps the exact float both in the table and in the materials
    // the window would write.
    form.DBGridEh->delegate()->setModelData(editor, form.MemTableEh, a0);
    EXPECT_EQ(t.coefficient(0, 0), double(stored));
    EXPECT_EQ(form.materials()[0].a[0], double(stored));
    // Typed in the shown form, or with the other separator.
    const QString typedTexts[] = {QStringLiteral("1") + point + QStringLiteral("5E-01"), QStringLiteral("1.5E-01"), QStringLiteral("0,15")};
    for (const QString &typed : typedTexts) {
        editor->setText(typed);
        EXPECT_TRUE(editor->hasAcceptableInput()) << typed.toStdString();
        form.DBGridEh->delegate()->setModelData(editor, form.MemTableEh, a0);
        EXPECT_EQ(t.coefficient(0, 0), 0.15) << typed.toStdString();
    }
    delete editor;
}
