/*
 * Returns the program's own interface texts in Russian or English, one table per window or
 * feature. Each getter builds both language versions as function-local statics on its first call
 * and returns a reference to one of them. The reference stays valid for the rest of the program,
 * and a later call with another lang only changes which table is handed back. pick makes the
 * choice from the low bit of lang.
 */
#include "lang/OwnTexts.h"

namespace skeram {

namespace {
// Each table's two languages, picked as the language file is: an odd number is English.
template <typename T>
const T &pick(int lang, const T &ru, const T &en)
{
    // Only the low bit counts: lang 0 or 2 picks ru and 1 or 3 picks en, and no value is refused.
    return (lang & 1) ? en : ru;
}
} // namespace

const SupportTexts &supportTexts(int lang)
{
    // Braced lists fill the members in declaration order (entry, then filter), so reordering the
    // struct's members would swap the texts without any compile error.
    static const SupportTexts ru{QStringLiteral("Сохранить протокол обмена…"), QStringLiteral("Протокол обмена (*.jsonl)")};
    static const SupportTexts en{QStringLiteral("Save protocol log…"), QStringLiteral("Protocol log (*.jsonl)")};
    return pick(lang, ru, en);
}

const RecoveryCopyTexts &recoveryCopyTexts(int lang)
{
    // Both tables are built on the first call, whatever lang is. The %1 and %2 markers appear in
    // both languages in the same roles, so the same arg() calls fill either table.
    static const RecoveryCopyTexts ru{
        QStringLiteral("Загруженные измерения, не сохранённые в файл, записаны в %1"),
        QStringLiteral("Загруженные измерения не сохранены ни в одном файле, а записать их копию в %1 не удалось.\n"
                       "Сохраните их (\"%2\") и откройте файл снова."),
    };
    static const RecoveryCopyTexts en{
        QStringLiteral("Downloaded measurements that no file held are kept in %1"),
        QStringLiteral("The downloaded measurements are not saved in any file, and a copy of them could not be written to %1.\n"
                       "Save them (\"%2\") and open the file again."),
    };
    return pick(lang, ru, en);
}

// A single text needs no table, so a new QString is made on each call by the same low-bit rule as
// pick.
QString exportPdfText(int lang) { return (lang & 1) ? QStringLiteral("Export to PDF") : QStringLiteral("Экспорт в PDF"); }

const UdevHintTexts &udevHintTexts(int lang)
{
    // missing and installed end with a colon so that the command can follow them; replug comes
    // after it.
    static const UdevHintTexts ru{
        QStringLiteral("Нет доступа к прибору через USB. Чтобы программа могла работать с прибором без прав "
                       "администратора, установите правило udev командой в терминале:"),
        QStringLiteral("Нет доступа к прибору через USB, хотя правило udev установлено (%1). Примените его командой "
                       "в терминале:"),
        QStringLiteral("Затем отключите прибор и подключите снова."),
    };
    static const UdevHintTexts en{
        QStringLiteral("The instrument cannot be opened over USB. To let the program use it without administrator "
                       "rights, install the udev rule with this command in a terminal:"),
        QStringLiteral("The instrument cannot be opened over USB, although the udev rule is installed (%1). Apply it "
                       "with this command in a terminal:"),
        QStringLiteral("Then unplug the instrument and plug it in again."),
    };
    return pick(lang, ru, en);
}

const GridTexts &gridTexts(int lang)
{
    // Nine strings fill GridTexts' nine members in order. A member added to the struct without a
    // string here is left empty, and a string placed out of order lands in the wrong member.
    static const GridTexts ru{
        QStringLiteral("Поиск"), QStringLiteral("Введите текст: показываются только строки, в которых он есть"),
        QStringLiteral("Копировать"), QStringLiteral("Вырезать"), QStringLiteral("Удалить"),
        QStringLiteral("Выделить всё"), QStringLiteral("Удалить запись?"),
        QStringLiteral("Удалить все выделенные записи (%1)?"), QStringLiteral("Подтверждение"),
    };
    static const GridTexts en{
        QStringLiteral("Search"), QStringLiteral("Type to show only the rows that contain the text"),
        QStringLiteral("Copy"), QStringLiteral("Cut"), QStringLiteral("Delete"), QStringLiteral("Select all"),
        QStringLiteral("Delete the record?"), QStringLiteral("Delete all selected records (%1)?"),
        QStringLiteral("Confirm"),
    };
    return pick(lang, ru, en);
}

const ConfigTexts &configTexts(int lang)
{
    // tooManyRows uses %2 twice. QString::arg replaces every occurrence of the lowest-numbered
    // marker, so arg(120).arg(100) gives "В таблице 120 строк, а прибор хранит только 100.
    // Записать в прибор первые 100 строк?".
    static const ConfigTexts ru{
        QStringLiteral("Сначала считайте список из прибора: запись без чтения отменена, в прибор ничего не отправлено."),
        QStringLiteral("В таблице %1 строк, а прибор хранит только %2. Записать в прибор первые %2 строк?"),
        QStringLiteral("Прибор занят другой операцией. Дождитесь её окончания."),
        QStringLiteral("Имя — не длиннее %1 символов"),
        QStringLiteral("Символ «%1» нельзя сохранить в приборе"),
        QStringLiteral("Введите число, например %1 или %2"),
        QStringLiteral("Запись отменена: значение вне диапазона"),
        QStringLiteral("Не записаны материалы: %1. Повторите запись."),
        QStringLiteral("Вставить строку"),
        QStringLiteral("Добавить строку"),
        QStringLiteral("Удалить строки"),
        QStringLiteral("Удалить выбранные строки?"),
        QStringLiteral("Копировать"),
        QStringLiteral("Вырезать"),
        QStringLiteral("Очистить"),
        QStringLiteral("Выделить всё"),
    };
    static const ConfigTexts en{
        QStringLiteral("Read the list from the instrument first: nothing was sent, as no list has been read."),
        QStringLiteral("The table has %1 rows, but the instrument keeps only %2. Write the first %2 rows to the instrument?"),
        QStringLiteral("The instrument is busy with another operation. Wait until it ends."),
        QStringLiteral("A name holds at most %1 characters"),
        QStringLiteral("The character “%1” cannot be stored in the instrument"),
        QStringLiteral("Enter a number, such as %1 or %2"),
        QStringLiteral("Nothing written: a value is out of range"),
        QStringLiteral("Materials not written: %1. Write again."),
        QStringLiteral("Insert row"),
        QStringLiteral("Append row"),
        QStringLiteral("Delete rows"),
        QStringLiteral("Delete the selected rows?"),
        QStringLiteral("Copy"),
        QStringLiteral("Cut"),
        QStringLiteral("Clear"),
        QStringLiteral("Select all"),
    };
    return pick(lang, ru, en);
}

const ScreenTexts &screenTexts(int lang)
{
    // busy has the same wording as ConfigTexts::busy but is a separate string, so changing one
    // leaves the other unchanged.
    static const ScreenTexts ru{QStringLiteral("Копировать снимок"), QStringLiteral("Сохранить снимок…"),
                                QStringLiteral("Не удалось сохранить снимок в «%1»: %2"),
                                QStringLiteral("Прибор занят другой операцией. Дождитесь её окончания.")};
    static const ScreenTexts en{QStringLiteral("Copy picture"), QStringLiteral("Save picture…"),
                                QStringLiteral("The picture could not be saved to “%1”: %2"),
                                QStringLiteral("The instrument is busy with another operation. Wait until it ends.")};
    return pick(lang, ru, en);
}

} // namespace skeram
