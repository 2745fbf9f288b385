/*
 * Holds every text that the language files carry in program-wide holders and reads them section by
 * section from the language file of the chosen interface language. Each section is a constant
 * table of rows, each with a key, a built-in Russian default and a slot function that reaches one
 * QString of a holder. readSection walks a table and stores what the file gives for each key.
 * builtIn stores only the defaults, and listSection lists the rows for languageKeys. The
 * retranslate functions refill the shared holders returned by MesLibUSB(), MesAbout() and the
 * others. MainForm texts are instead returned by value and copied into Mes by fillMes.
 * TMesLibUSB::forError turns a negative libusb result into one of the LibUSB texts.
 */
#include "lang/TextHolders.h"

#include "lang/IniFile.h"
#include "lang/Mnemonic.h"
#include "lang/Paths.h"

#include <cerrno>
#include <cstddef>
#include <iterator>

namespace skeram {

namespace {

// A text of a section: its key, the built-in Russian default (UTF-8) and the holder slot it
// fills. Slots are small functions so that array members ("DBHand_3") fit the same table.
template <typename Holder>
struct Text {
    // Converted with fromLatin1 when it is read or listed.
    const char *key;
    // Converted with fromUtf8 at each use, so the Cyrillic defaults arrive whole.
    const char *def;
    // A plain function pointer rather than a pointer to member, so a whole member and one element
    // of an array member fit the same constexpr table.
    QString &(*slot)(Holder &);
};

// Takes a pointer-to-member type apart to find its class, so field and item need only the member
// pointer as template argument: for &MF::Header, Class is MF.
template <typename M>
struct MemberOf;
// Only this partial specialization is defined, so anything other than a pointer to data member
// fails to compile.
template <typename C, typename V>
struct MemberOf<V C::*> {
    using Class = C;
};

// Each member gets its own instantiation, and its address is what a table row stores as its slot.
template <auto M>
QString &field(typename MemberOf<decltype(M)>::Class &h)
{
    return h.*M;
}

template <auto M, std::size_t I>
QString &item(typename MemberOf<decltype(M)>::Class &h)
{
    return (h.*M)[I];
}

// ---- "MainForm": 69 keys in reading order -------------------------------------------------

using MF = MainFormTexts;
// This is also the section name that languageKeys reports for these rows.
constexpr const char *kMainFormSection = "MainForm";
// The row order here is the order in which languageKeys lists the keys. The slot, not the row's
// position, decides which member a text fills.
constexpr Text<MF> kMainForm[] = {
    {"Header", "СКЕРА-М-1.0", field<&MF::Header>},
    {"File", "&Файл", field<&MF::File>},
    {"New", "&Создать", field<&MF::New>},
    {"Open", "&Открыть", field<&MF::Open>},
    {"Save", "Со&хранить", field<&MF::Save>},
    {"SaveAs", "Сохранить &как...", field<&MF::SaveAs>},
    {"ExportToExcel", "&Экспорт в Excel", field<&MF::ExportToExcel>},
    {"Print", "&Печать", field<&MF::Print>},
    {"Exit", "В&ыход", field<&MF::Exit>},
    {"Settings", "&Настройки", field<&MF::Settings>},
    {"Language", "&Язык", field<&MF::Language>},
    {"Russian", "&Русский", field<&MF::Russian>},
    {"English", "&Английский", field<&MF::English>},
    {"MinimizeToTray", "&Свернуть в трей", field<&MF::MinimizeToTray>},
    {"Skin", "С&кин", field<&MF::Skin>},
    {"Dimension", "&Единицы измерения", field<&MF::Dimension>},
    {"Help", "По&мощь", field<&MF::Help>},
    {"Information", "&Справка", field<&MF::Information>},
    {"WebSite", "&Вебсайт", field<&MF::WebSite>},
    {"About", "&О приборе", field<&MF::About>},
    {"Download", "&Загрузить", field<&MF::Download>},
    {"DownloadHidl", "Загрузить архив из прибора", field<&MF::DownloadHidl>},
    {"Objects", "&Объекты", field<&MF::Objects>},
    {"ObjectsHidl", "Настройка объектов в приборе", field<&MF::ObjectsHidl>},
    {"Materials", "&Материалы", field<&MF::Materials>},
    {"MaterialsHidl", "Настройка материалов в приборе", field<&MF::MaterialsHidl>},
    {"Screenshot", "&Скриншот", field<&MF::Screenshot>},
    {"ScreenHidl", "Снимок с экрана прибора", field<&MF::ScreenHidl>},
    {"TimeSynch", "Син&хронизация", field<&MF::TimeSynch>},
    {"TimeSynchHidl", "Синхронизация Времени с ПК", field<&MF::TimeSynchHidl>},
    {"TimeIsSuccessful", "Время установлено", field<&MF::TimeIsSuccessful>},
    {"UnLoadSkin", "Не удалось загрузить Скин", field<&MF::UnLoadSkin>},
    {"ArhivIzmereniy", "Архив измерений", field<&MF::ArhivIzmereniy>},
    {"ArchiveNotRead", "Архив не считан", field<&MF::ArchiveNotRead>},
    {"ExelProbably", "Возможно Excel не установлен на компьютере", field<&MF::ExelProbably>},
    {"ExportError", "Экспорт данных - Ошибка !!!", field<&MF::ExportError>},
    {"FileThisName", "Файл с таким именем", field<&MF::FileThisName>},
    // The first letter is a Latin "c", as in the texts the instrument's users already have.
    {"ThereExists", "cуществует, Заменить его?", field<&MF::ThereExists>},
    {"Error", "Ошибка", field<&MF::Error>},
    {"Warning", "Внимание", field<&MF::Warning>},
    {"DBHand_0", "№", item<&MF::DBHand, 0>},
    {"DBHand_1", "Дата", item<&MF::DBHand, 1>},
    {"DBHand_2", "Время", item<&MF::DBHand, 2>},
    {"DBHand_3", "Прочность", item<&MF::DBHand, 3>},
    {"DBHand_4", "Класс прочности", item<&MF::DBHand, 4>},
    {"DBHand_5", "Кол-во ударов", item<&MF::DBHand, 5>},
    {"DBHand_6", "Объект", item<&MF::DBHand, 6>},
    {"DBHand_7", "№ Объекта", item<&MF::DBHand, 7>},
    {"DBHand_8", "Материал", item<&MF::DBHand, 8>},
    {"Dimension_0", "МПа", item<&MF::DimensionName, 0>},
    {"Dimension_1", "кгс/см2", item<&MF::DimensionName, 1>},
    {"AllocError", "Ошибка выделения памяти", field<&MF::AllocError>},
    {"PageOf_0", "Страница ", item<&MF::PageOf, 0>},
    {"PageOf_1", "из ", item<&MF::PageOf, 1>},
    {"FileNotWritten", "Не удалось записать файл", field<&MF::FileNotWritten>},
    {"RecoveryNotWritten", "Загруженные измерения не сохранены ни в одном файле, а записать их резервную копию не удалось.", field<&MF::RecoveryNotWritten>},
    {"SaveUnderOtherName", "Сохранить их под другим именем? Без сохранения они будут потеряны.", field<&MF::SaveUnderOtherName>},
    {"RecoveredArchives", "&Восстановленные архивы…", field<&MF::RecoveredArchives>},
    {"RecoveredFound", "Есть восстановленные архивы (Файл → Восстановленные архивы…):", field<&MF::RecoveredFound>},
    {"DeleteFile", "Удалить", field<&MF::DeleteFile>},
    {"DeleteFileQuestion", "Удалить файл", field<&MF::DeleteFileQuestion>},
    {"NoHelp", "Справка не найдена. Программа искала файл справки и руководство пользователя здесь:",
     field<&MF::NoHelp>},
    {"HelpNotOpened", "Не удалось открыть справку. Откройте этот файл в браузере или другой программе просмотра:",
     field<&MF::HelpNotOpened>},
    // The file dialogs said these in both languages before they were keys; the filter names
    // keep the Latin "M" they had.
    {"OpenDialog", "Открыть", field<&MF::OpenDialog>},
    {"SaveAsDialog", "Сохранить как...", field<&MF::SaveAsDialog>},
    {"ExportDialog", "Экспорт в Excel", field<&MF::ExportDialog>},
    {"ArchiveFiles", "СКЕРА-M-1.0", field<&MF::ArchiveFiles>},
    {"AllFiles", "Все Файлы", field<&MF::AllFiles>},
    {"Instrument", "&Прибор", field<&MF::Instrument>},
};
// A row added or removed without updating this count stops the build.
static_assert(std::size(kMainForm) == 69);

// ---- "LibUSB": 31 keys in slot order ------------------------------------------------------

using LU = TMesLibUSB;
constexpr const char *kLibUSBSection = "LibUSB";
// Each row names its slot by the enum value, so the text lands in text[slot] whatever the row's
// position.
constexpr Text<LU> kLibUSB[] = {
    {"TimeOut", "Тайм-аут", item<&LU::text, LU::TimeOut>},
    {"OperationNotPermitted", "Операция запрещена", item<&LU::text, LU::OperationNotPermitted>},
    {"NoEntryENOFILE", "Нет такого файла или папки", item<&LU::text, LU::NoEntryENOFILE>},
    {"NoSuchProcess", "Нет такого процесса", item<&LU::text, LU::NoSuchProcess>},
    {"InterruptedFunctionCall", "Прерванный вызов функции", item<&LU::text, LU::InterruptedFunctionCall>},
    {"I_O_Error", "Ошибка ввода/вывода", item<&LU::text, LU::I_O_Error>},
    {"NoSuchAddress", "Нет такого устройства или адреса", item<&LU::text, LU::NoSuchAddress>},
    {"ArgListTooLong", "Слишком длинный список аргументов", item<&LU::text, LU::ArgListTooLong>},
    {"ExecFormatError", "Ошибка формата", item<&LU::text, LU::ExecFormatError>},
    {"BadFileDescriptor", "Неверный дескриптор", item<&LU::text, LU::BadFileDescriptor>},
    {"NoChildProcesses", "Нет порожденных процессов", item<&LU::text, LU::NoChildProcesses>},
    {"ResourceTemporarilyUnavailable", "Ресурс временно недоступен",
     item<&LU::text, LU::ResourceTemporarilyUnavailable>},
    {"NotEnoughSpace", "Не хватает места", item<&LU::text, LU::NotEnoughSpace>},
    {"PermissionDenied", "Доступ запрещен", item<&LU::text, LU::PermissionDenied>},
    {"BadAddress", "Неверный адрес", item<&LU::text, LU::BadAddress>},
    {"FileExists", "Файл существует", item<&LU::text, LU::FileExists>},
    {"ImproperLink", "Неправильная ссылка", item<&LU::text, LU::ImproperLink>},
    {"NoSuchDevice", "Нет такого устройства", item<&LU::text, LU::NoSuchDevice>},
    {"NotADirectory", "Нет такой папки", item<&LU::text, LU::NotADirectory>},
    {"InvalidArgument", "Неправильный аргумент", item<&LU::text, LU::InvalidArgument>},
    {"TooManyOpenFilesInSystem", "Слишком много открытых файлов в системе",
     item<&LU::text, LU::TooManyOpenFilesInSystem>},
    {"TooManyOpenFiles", "Слишком много открытых файлов", item<&LU::text, LU::TooManyOpenFiles>},
    {"Inappropriate_I_O_control_operation", "Неправильная операция ввода/вывода",
     item<&LU::text, LU::Inappropriate_I_O_control_operation>},
    {"FileTooLarge", "Файл слишком велик", item<&LU::text, LU::FileTooLarge>},
    {"NoSpaceLeftOnDevice", "Нет свободного места на устройстве", item<&LU::text, LU::NoSpaceLeftOnDevice>},
    {"ReadOnlyFileSystem", "Файловая система только для чтения", item<&LU::text, LU::ReadOnlyFileSystem>},
    {"TooManyLinks", "Слишком много ссылок", item<&LU::text, LU::TooManyLinks>},
    {"BrokenPipe", "Обрыв в канале", item<&LU::text, LU::BrokenPipe>},
    {"ResultTooLarge", "Результат слишком велик (или мал)", item<&LU::text, LU::ResultTooLarge>},
    {"FilenameTooLong", "Слишком длинное имя файла", item<&LU::text, LU::FilenameTooLong>},
    {"DirectoryNotEmpty", "Папка не пуста", item<&LU::text, LU::DirectoryNotEmpty>},
};
// A change to LU::SlotCount without a matching change to the rows here stops the build.
static_assert(std::size(kLibUSB) == LU::SlotCount);

// ---- "ProgressDownload": 19 keys, then 6 of the program's own ----------------------------------------------------------

using PD = TMesPrDownload;
constexpr const char *kProgressSection = "ProgressDownload";
// CheckRuleInstalled keeps %1 for the installed rule, which the caller fills with QString::arg.
constexpr Text<PD> kProgress[] = {
    {"Handle", "Загрузка Архива", field<&PD::Handle>},
    {"PowerCheck", "Проверьте подключение", field<&PD::PowerCheck>},
    {"ErrLink", "Ошибка связи", field<&PD::ErrLink>},
    {"NoData", "Данных нет", field<&PD::NoData>},
    {"Connection", "Подключение", field<&PD::Connection>},
    {"RdVersion", "Чтение версии", field<&PD::RdVersion>},
    {"RdFAT", "Чтение параметров", field<&PD::RdFAT>},
    {"RdData", "Чтение данных", field<&PD::RdData>},
    {"ArhRd", "Чтение архива", field<&PD::ArhRd>},
    {"MatRd", "Загрузка материалов", field<&PD::MatRd>},
    // Spelt as the existing language files spell it.
    {"MatWr", "Сохранение метериалов", field<&PD::MatWr>},
    {"ObjRd", "Загрузка объектов", field<&PD::ObjRd>},
    {"ObjWr", "Сохранение объектов", field<&PD::ObjWr>},
    {"Ready", "Готово", field<&PD::Ready>},
    {"ErrCRC", "Ошибка контрольной суммы", field<&PD::ErrCRC>},
    {"Warning", "Внимание", field<&PD::Warning>},
    {"AllocError", "Ошибка выделения памяти", field<&PD::AllocError>},
    {"DateTimeError", "Не корректная дата в Архиве", field<&PD::DateTimeError>},
    {"ErrorValue", "Значения должны вписываться в диапазон, -3.4E+38 ... -3.4E-37 или 3.4E-37 ... 3.4E+38",
     field<&PD::ErrorValue>},
    {"Cancel", "Отмена", field<&PD::Cancel>},
    {"CheckCable", "Проверьте, что кабель USB вставлен в прибор и в компьютер и что прибор включён.",
     field<&PD::CheckCable>},
    {"CheckRule",
     "Правило доступа к прибору (udev) не установлено: без него прибор не откроется. Команду установки "
     "покажет «skeram-cli doctor».",
     field<&PD::CheckRule>},
    {"CheckRuleInstalled", "Правило доступа к прибору установлено (%1). Подробная проверка: «skeram-cli doctor».",
     field<&PD::CheckRuleInstalled>},
    {"ClockHandle", "Установка времени", field<&PD::ClockHandle>},
    {"Finishing", "Прибор заканчивает предыдущую операцию. Кнопки станут доступны, когда она завершится.",
     field<&PD::Finishing>},
};
// Nineteen plus six rows. The tables below have no count check.
static_assert(std::size(kProgress) == 25);

// ---- "Objects", "Materials", "ScreenShot" -------------------------------------------------

using OB = TMesObjects;
// Objects, Materials and ScreenShot share key names such as Handle, Hint and Button. Their
// sections keep them apart in the file, and each table fills its own holder.
constexpr const char *kObjectsSection = "Objects";
constexpr Text<OB> kObjects[] = {
    {"Handle", "Имена Объектов", field<&OB::Handle>},
    {"Hint", "Изменить имена объектов в приборе", field<&OB::Hint>},
    {"Button", "Загрузить в прибор", field<&OB::Button>},
    {"ObjectName", "Имя Объекта", field<&OB::ObjectName>},
};

using MA = TMesMaterials;
constexpr const char *kMaterialsSection = "Materials";
constexpr Text<MA> kMaterials[] = {
    {"Handle", "Настройка материалов", field<&MA::Handle>},
    {"Hint", "Изменить настройки материалов в приборе", field<&MA::Hint>},
    {"Button", "Загрузить в прибор", field<&MA::Button>},
    {"MaterialName", "Имя Материала", field<&MA::MaterialName>},
};

using SS = TMesScreenShot;
constexpr const char *kScreenShotSection = "ScreenShot";
constexpr Text<SS> kScreenShot[] = {
    {"Handle", "Снимок с экрана", field<&SS::Handle>},
    {"Hint", "Сделать снимок с экрана прибора", field<&SS::Hint>},
    {"Button", "Сделать снимок", field<&SS::Button>},
    {"CheckBox1", "Копировать в буфер", field<&SS::CheckBox1>},
    {"CheckBox2", "Копировать в файл", field<&SS::CheckBox2>},
    {"ScreenNoRead", "Скриншот не считан", field<&SS::ScreenNoRead>},
    {"Warning", "Внимание", field<&SS::Warning>},
};

// ---- "About" and "Month" ------------------------------------------------------------------
// The blanks at the ends are part of the texts: the about window joins them without adding any.

using AB = TMesAbout;
constexpr const char *kAboutSection = "About";
constexpr Text<AB> kAbout[] = {
    {"Handle", "О приборе", field<&AB::Handle>},
    {"Hint", "Краткая информация о приборе и контакты производителя", field<&AB::Hint>},
    {"Button", "ОК", field<&AB::Button>}, // two Cyrillic letters
    {"ProductName", "СКЕРА-М-1.0", field<&AB::ProductName>},
    {"Company", "ООО НПП \"Ворлант\" ", field<&AB::Company>},
    {"Of", " от ", field<&AB::Of>},
    {"Tel", "тел./факс. ", field<&AB::Tel>},
    {"Multichannel", " многоканальный ", field<&AB::Multichannel>},
    {"Version", "Версия ", field<&AB::Version>},
    {"OpenSiteHint", "Открыть страничку ООО НПП \"Ворлант\" в интернете", field<&AB::OpenSiteHint>},
    {"WriteMail", "Написать письмо", field<&AB::WriteMail>},
};

constexpr const char *kMonthSection = "Month";
// A second table for the same holder TMesAbout, read from its own section: Month[0] is January and
// Month[11] is December.
constexpr Text<AB> kMonth[] = {
    {"Jan", " января ", item<&AB::Month, 0>},
    {"Feb", " февраля ", item<&AB::Month, 1>},
    {"Mar", " марта ", item<&AB::Month, 2>},
    {"Apr", " апреля ", item<&AB::Month, 3>},
    {"May", " мая ", item<&AB::Month, 4>},
    {"Jun", " июня ", item<&AB::Month, 5>},
    {"Jul", " июля ", item<&AB::Month, 6>},
    {"Aug", " августа ", item<&AB::Month, 7>},
    {"Sep", " сентября ", item<&AB::Month, 8>},
    {"Oct", " октября ", item<&AB::Month, 9>},
    {"Nov", " ноября ", item<&AB::Month, 10>},
    {"Dec", " декабря ", item<&AB::Month, 11>},
};

// ---- "Statistics" -------------------------------------------------------------------------

using ST = TMesStatistics;
constexpr const char *kStatisticsSection = "Statistics";
// ImpactHint carries four markers, %1 to %4, so a translation may move them but must keep all four
// for the caller's arg() calls.
constexpr Text<ST> kStatistics[] = {
    {"Handle", "Статистика", field<&ST::Handle>},
    {"Impacts", "Удары", field<&ST::Impacts>},
    {"AllRows", "Все строки", field<&ST::AllRows>},
    {"FoundRows", "Найденные строки", field<&ST::FoundRows>},
    {"SelectedRows", "Выделенные строки", field<&ST::SelectedRows>},
    {"Rows", "Строки", field<&ST::Rows>},
    {"Count", "Кол-во", field<&ST::Count>},
    {"Mean", "Среднее", field<&ST::Mean>},
    {"Median", "Медиана", field<&ST::Median>},
    {"Stdev", "Ст. отклонение", field<&ST::Stdev>},
    {"CV", "Коэф. вариации, %", field<&ST::CV>},
    {"Min", "Мин.", field<&ST::Min>},
    {"Max", "Макс.", field<&ST::Max>},
    {"Characteristic", "Характеристическая прочность", field<&ST::Characteristic>},
    {"Class", "Класс", field<&ST::Class>},
    {"Excluded", "Исключено", field<&ST::Excluded>},
    {"Indicative", "ориентировочно: меньше 6 значений", field<&ST::Indicative>},
    {"Note", "Примечание", field<&ST::Note>},
    {"Range", "Размах", field<&ST::Range>},
    {"Marked", "Отмечено", field<&ST::Marked>},
    {"ImpactNumber", "Номер удара", field<&ST::ImpactNumber>},
    {"ImpactValue", "Значение", field<&ST::ImpactValue>},
    {"ImpactHint", "Удар %1: %2 %3, %4", field<&ST::ImpactHint>},
    {"ImpactMarked", "отмечен", field<&ST::ImpactMarked>},
    {"ImpactOrdinary", "не отмечен", field<&ST::ImpactOrdinary>},
};

// ---- reading ------------------------------------------------------------------------------

template <typename Holder, std::size_t N>
void readSection(const IniFile &ini, const char *section, const Text<Holder> (&table)[N], Holder &holder)
{
    // The section name is converted once. Each key is then looked up with its built-in default
    // passed to readString, and the result overwrites whatever the slot held before, in any
    // language.
    const QString name = QString::fromLatin1(section);
    for (const Text<Holder> &t : table)
        t.slot(holder) = ini.readString(name, QString::fromLatin1(t.key), QString::fromUtf8(t.def));
}

template <typename Holder, std::size_t N>
void builtIn(const Text<Holder> (&table)[N], Holder &holder)
{
    // Fills a holder with the defaults alone, without opening any file.
    for (const Text<Holder> &t : table)
        t.slot(holder) = QString::fromUtf8(t.def);
}

template <typename Holder, std::size_t N>
void listSection(std::vector<LanguageKey> &out, const char *section, const Text<Holder> (&table)[N])
{
    // Appends in table order, so calling it twice for one table would list its keys twice.
    // languageKeys calls it once per section.
    for (const Text<Holder> &t : table)
        out.push_back({QString::fromLatin1(section), QString::fromLatin1(t.key), QString::fromUtf8(t.def)});
}

// Makes a new IniFile on each call, at the path paths::languageFile gives for lang; in the
// installed layout that is the user's copy first.
IniFile languageFile(int lang) { return IniFile(paths::languageFile(lang)); }

} // namespace

// ---- the program-wide holders -------------------------------------------------------------

TMes &Mes()
{
    // Function-local statics: each holder is built on first use, with initialization that is
    // thread-safe by the language rules, and is then shared by the whole program. The retranslate
    // functions write into these same objects.
    static TMes holder;
    return holder;
}

TMesLibUSB &MesLibUSB()
{
    static TMesLibUSB holder;
    return holder;
}

TMesPrDownload &MesPrDownload()
{
    static TMesPrDownload holder;
    return holder;
}

TMesObjects &MesObjects()
{
    static TMesObjects holder;
    return holder;
}

TMesMaterials &MesMaterials()
{
    static TMesMaterials holder;
    return holder;
}

TMesScreenShot &MesScreenShot()
{
    static TMesScreenShot holder;
    return holder;
}

TMesAbout &MesAbout()
{
    static TMesAbout holder;
    return holder;
}

TMesStatistics &MesStatistics()
{
    static TMesStatistics holder;
    return holder;
}

// ---- retranslation ------------------------------------------------------------------------

MainFormTexts readMainFormTexts(int lang)
{
    // Returns a fresh copy instead of filling a shared holder, so the caller decides where the
    // texts go, for example into Mes through fillMes.
    MainFormTexts texts;
    readSection(languageFile(lang), kMainFormSection, kMainForm, texts);
    return texts;
}

MainFormTexts builtInMainFormTexts()
{
    // Uses the same table with the Russian defaults only; no language file is read.
    MainFormTexts texts;
    builtIn(kMainForm, texts);
    return texts;
}

TMesStatistics builtInStatisticsTexts()
{
    // Gives the Statistics defaults without touching the shared MesStatistics holder.
    TMesStatistics texts;
    builtIn(kStatistics, texts);
    return texts;
}

void fillMes(const MainFormTexts &t, TMes &mes)
{
    // Copies only the MainForm texts that Mes carries. Menu captions such as File, Open or
    // Language stay in MainFormTexts alone.
    mes.Header = t.Header;
    mes.UnLoadSkin = t.UnLoadSkin;
    mes.ArhivIzmereniy = t.ArhivIzmereniy;
    mes.ArchiveNotRead = t.ArchiveNotRead;
    mes.ExelProbably = t.ExelProbably;
    mes.ExportError = t.ExportError;
    mes.FileThisName = t.FileThisName;
    mes.ThereExists = t.ThereExists;
    // Save and RecoveredArchives are menu captions whose defaults hold '&' marks, so they pass
    // through mnemonic::plain. The other texts are copied unchanged.
    mes.Save = mnemonic::plain(t.Save);
    mes.Error = t.Error;
    mes.Warning = t.Warning;
    mes.DBHand = t.DBHand;
    // The names differ: MainFormTexts::Dimension is the menu caption, while TMes::Dimension
    // receives the unit names from DimensionName.
    mes.Dimension = t.DimensionName;
    mes.AllocError = t.AllocError;
    mes.PageOf = t.PageOf;
    mes.TimeIsSuccessful = t.TimeIsSuccessful;
    mes.FileNotWritten = t.FileNotWritten;
    mes.RecoveryNotWritten = t.RecoveryNotWritten;
    mes.SaveUnderOtherName = t.SaveUnderOtherName;
    mes.RecoveredArchives = mnemonic::plain(t.RecoveredArchives);
    mes.RecoveredFound = t.RecoveredFound;
    mes.DeleteFile = t.DeleteFile;
    mes.DeleteFileQuestion = t.DeleteFileQuestion;
    mes.NoHelp = t.NoHelp;
    mes.HelpNotOpened = t.HelpNotOpened;
    mes.OpenDialog = t.OpenDialog;
    mes.SaveAsDialog = t.SaveAsDialog;
    mes.ExportDialog = t.ExportDialog;
    mes.ArchiveFiles = t.ArchiveFiles;
    mes.AllFiles = t.AllFiles;
}

namespace {
// Holds only 0 or 1, the language the LibUSB texts were last read in. It stays 0 until
// retranslateLibUSB first runs.
int g_libUSBLanguage = 0;
}

void retranslateLibUSB(int lang)
{
    // Stored as lang & 1, so lang 2 is reported as 0 and lang 3 as 1.
    g_libUSBLanguage = lang & 1;
    readSection(languageFile(lang), kLibUSBSection, kLibUSB, MesLibUSB());
}

int libUSBLanguage() { return g_libUSBLanguage; }

void retranslateProgressDownload(int lang)
{
    // Reads all 25 rows, the six newer ones included.
    readSection(languageFile(lang), kProgressSection, kProgress, MesPrDownload());
}

void retranslateObjects(int lang) { readSection(languageFile(lang), kObjectsSection, kObjects, MesObjects()); }

void retranslateMaterials(int lang)
{
    readSection(languageFile(lang), kMaterialsSection, kMaterials, MesMaterials());
}

void retranslateScreenShot(int lang)
{
    readSection(languageFile(lang), kScreenShotSection, kScreenShot, MesScreenShot());
}

void retranslateAbout(int lang)
{
    // One IniFile serves both sections, so the file is opened once for About and Month.
    const IniFile ini = languageFile(lang);
    readSection(ini, kAboutSection, kAbout, MesAbout());
    readSection(ini, kMonthSection, kMonth, MesAbout());
}

void retranslateStatistics(int lang)
{
    readSection(languageFile(lang), kStatisticsSection, kStatistics, MesStatistics());
}

void retranslateAllHolders(int lang)
{
    // Refills the seven shared holders from one language; the MainForm texts are not among them.
    // Each step except About opens the language file anew.
    retranslateLibUSB(lang);
    retranslateProgressDownload(lang);
    retranslateObjects(lang);
    retranslateMaterials(lang);
    retranslateScreenShot(lang);
    retranslateAbout(lang);
    retranslateStatistics(lang);
}

const std::vector<LanguageKey> &languageKeys()
{
    // Built once, on the first call, from the same tables the readers walk, so the list matches
    // what is read. Sections follow in this order, About before Month.
    static const std::vector<LanguageKey> keys = [] {
        std::vector<LanguageKey> out;
        listSection(out, kMainFormSection, kMainForm);
        listSection(out, kLibUSBSection, kLibUSB);
        listSection(out, kProgressSection, kProgress);
        listSection(out, kObjectsSection, kObjects);
        listSection(out, kMaterialsSection, kMaterials);
        listSection(out, kScreenShotSection, kScreenShot);
        listSection(out, kAboutSection, kAbout);
        listSection(out, kMonthSection, kMonth);
        listSection(out, kStatisticsSection, kStatistics);
        return out;
    }();
    return keys;
}

// ---- libusb results -----------------------------------------------------------------------

QString TMesLibUSB::forError(int libusbResult) const
{
    // libusb 0.1 reports failures as a negated C error number; a time-out comes as -110 from the
    // Linux library and as -116 from libusb-win32, whatever the C library calls it.
#ifdef Q_OS_WIN
    constexpr int kLibraryTimeOut = 116;
#else
    // On Linux this equals ETIMEDOUT, so both time-out rows match -110 and the first one answers.
    constexpr int kLibraryTimeOut = 110;
#endif
    struct Mapping {
        int error;
        // Indexes text, the array that retranslateLibUSB fills.
        Slot slot;
    };
    // Two rows lead to TimeOut: the C library's ETIMEDOUT and the library's own time-out number,
    // which need not be the same.
    static constexpr Mapping kMap[] = {
        {ETIMEDOUT, TimeOut},
        {kLibraryTimeOut, TimeOut},
        {EPERM, OperationNotPermitted},
        {ENOENT, NoEntryENOFILE},
        {ESRCH, NoSuchProcess},
        {EINTR, InterruptedFunctionCall},
        {EIO, I_O_Error},
        {ENXIO, NoSuchAddress},
        {E2BIG, ArgListTooLong},
        {ENOEXEC, ExecFormatError},
        {EBADF, BadFileDescriptor},
        {ECHILD, NoChildProcesses},
        {EAGAIN, ResourceTemporarilyUnavailable},
        {ENOMEM, NotEnoughSpace},
        {EACCES, PermissionDenied},
        {EFAULT, BadAddress},
        {EEXIST, FileExists},
        {EXDEV, ImproperLink},
        {ENODEV, NoSuchDevice},
        {ENOTDIR, NotADirectory},
        {EINVAL, InvalidArgument},
        {ENFILE, TooManyOpenFilesInSystem},
        {EMFILE, TooManyOpenFiles},
        {ENOTTY, Inappropriate_I_O_control_operation},
        {EFBIG, FileTooLarge},
        {ENOSPC, NoSpaceLeftOnDevice},
        {EROFS, ReadOnlyFileSystem},
        {EMLINK, TooManyLinks},
        {EPIPE, BrokenPipe},
        {ERANGE, ResultTooLarge},
        {ENAMETOOLONG, FilenameTooLong},
        {ENOTEMPTY, DirectoryNotEmpty},
    };
    // Zero and positive results report success or a count and have no text.
    if (libusbResult >= 0)
        return {};
    // The first matching row wins. For example, on Linux -2 is -ENOENT, so the NoEntryENOFILE text
    // in the current language is returned.
    for (const Mapping &m : kMap)
        if (libusbResult == -m.error)
            return text[m.slot];
    // Any negative code not in the table gets an empty string, as success does.
    return {};
}

} // namespace skeram
