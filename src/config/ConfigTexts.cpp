/*
 * Holds the configuration editors' own texts in Russian and English and hands one set to the
 * caller by language number. Each set is a ConfigTexts built by aggregate initialisation, so the
 * strings are matched to fields by position alone. The placeholders %1 and %2 are filled by the
 * callers with QString::arg.
 */
#include "config/ConfigTexts.h"

namespace skeram {

const ConfigTexts &configTexts(int lang)
{
    // Built once, on the first call, and kept for the program's life. The order of the strings
    // must follow the order of the fields in ConfigTexts, or a message lands in the wrong field.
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
    // Same field order as the Russian set; each placeholder stands where the Russian text has it.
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
    // Only 1 selects English; 0 and any other value give Russian.
    return lang == 1 ? en : ru;
}

} // namespace skeram
