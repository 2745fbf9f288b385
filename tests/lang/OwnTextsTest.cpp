// The program's own texts kept beside the holders: both languages complete, the English free of
// Cyrillic, and every placeholder a caller fills present in both.

#include "lang/OwnTexts.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

using namespace skeram;

namespace {

// One text in both languages, labelled "table.member" for failure messages.
struct Pair {
    std::string where;
    QString ru, en;
};

// Reads each listed member from the table texts returns for language 0 and for language 1.
template <typename T>
void add(std::vector<Pair> &out, const char *table, const T &(*texts)(int),
         std::initializer_list<std::pair<const char *, QString T::*>> members)
{
    for (const auto &[name, member] : members)
        out.push_back({std::string(table) + "." + name, texts(0).*member, texts(1).*member});
}

// Tables and members are listed by hand, so the count checked below must follow this list: 2 + 2 +
// 3 + 9 + 16 + 4 + 1 = 37.
std::vector<Pair> everyText()
{
    std::vector<Pair> out;
    add(out, "support", supportTexts, {{"entry", &SupportTexts::entry}, {"filter", &SupportTexts::filter}});
    add(out, "recoveryCopy", recoveryCopyTexts,
        {{"kept", &RecoveryCopyTexts::kept}, {"notKept", &RecoveryCopyTexts::notKept}});
    add(out, "udevHint", udevHintTexts,
        {{"missing", &UdevHintTexts::missing},
         {"installed", &UdevHintTexts::installed},
         {"replug", &UdevHintTexts::replug}});
    using G = GridTexts;
    add(out, "grid", gridTexts,
        {{"search", &G::search}, {"searchHint", &G::searchHint}, {"copy", &G::copy}, {"cut", &G::cut},
         {"del", &G::del}, {"selectAll", &G::selectAll}, {"deleteOne", &G::deleteOne},
         {"deleteMany", &G::deleteMany}, {"confirm", &G::confirm}});
    using C = ConfigTexts;
    add(out, "config", configTexts,
        {{"readFirst", &C::readFirst}, {"tooManyRows", &C::tooManyRows}, {"busy", &C::busy},
         {"nameTooLong", &C::nameTooLong}, {"badCharacter", &C::badCharacter}, {"badNumber", &C::badNumber},
         {"rangeRefused", &C::rangeRefused}, {"entriesNotWritten", &C::entriesNotWritten},
         {"insertRow", &C::insertRow}, {"appendRow", &C::appendRow}, {"deleteRows", &C::deleteRows},
         {"confirmDelete", &C::confirmDelete}, {"copy", &C::copy}, {"cut", &C::cut}, {"clear", &C::clear},
         {"selectAll", &C::selectAll}});
    using S = ScreenTexts;
    add(out, "screen", screenTexts,
        {{"copy", &S::copy}, {"save", &S::save}, {"saveFailed", &S::saveFailed}, {"busy", &S::busy}});
    out.push_back({"exportPdf", exportPdfText(0), exportPdfText(1)});
    return out;
}

// Collects markers of a percent sign and one digit as a set, so order and repeats do not matter;
// "%10" counts as "%1".
QSet<QString> placeholders(const QString &text)
{
    QSet<QString> out;
    static const QRegularExpression marker(QStringLiteral("%[0-9]"));
    for (const QRegularExpressionMatch &m : marker.globalMatch(text))
        out.insert(m.captured());
    return out;
}

TEST(OwnTexts, BothLanguagesCompleteWithTheSamePlaceholders)
{
    const QRegularExpression cyrillic(QStringLiteral("\\p{Cyrillic}"));
    const std::vector<Pair> texts = everyText();
    EXPECT_EQ(texts.size(), 2u + 2 + 3 + 9 + 16 + 4 + 1);
    for (const Pair &p : texts) {
        // Every Russian text must hold at least one Cyrillic letter, so an English text left in
        // the Russian table fails.
        EXPECT_TRUE(p.ru.contains(cyrillic)) << p.where;
        EXPECT_FALSE(p.en.trimmed().isEmpty()) << p.where;
        EXPECT_FALSE(p.en.contains(cyrillic)) << p.where << " = " << p.en.toStdString();
        EXPECT_EQ(placeholders(p.ru), placeholders(p.en)) << p.where;
    }
}

// The table follows the language file: an odd number is English, as it picks ENG.ini.
TEST(OwnTexts, LanguageNumberPicksTheTable)
{
    // The tables are compared by address: 0 and 2 give the same object, 1 and 3 the other.
    EXPECT_EQ(&configTexts(0), &configTexts(2));
    EXPECT_EQ(&configTexts(1), &configTexts(3));
    EXPECT_NE(&configTexts(0), &configTexts(1));
    EXPECT_EQ(gridTexts(1).copy, QStringLiteral("Copy"));
    EXPECT_EQ(gridTexts(0).copy, QString::fromUtf8("Копировать"));
    EXPECT_EQ(exportPdfText(1), QStringLiteral("Export to PDF"));
}

} // namespace
