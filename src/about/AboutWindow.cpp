/*
 * Builds the about dialog's widgets once, at construction, and fills their texts each time the
 * dialog goes from hidden to shown. The constructor copies the build's file version, legal notice
 * and compiler date into versionResource and buildDate. FormCreate then lays out the picture, the
 * labels, the two link labels and the OK button, and connects their clicks. setVisible runs
 * FormShow, which reads the About texts and the maker's contacts, and then redraws the picture at
 * the current pixel ratio. The picture and the web label open the maker's site; the e-mail label
 * opens the address built by mailUrl.
 */
#include "about/AboutWindow.h"

#include "BuildInfo.h"
#include "about/AboutPicture.h"
#include "about/BuildDate.h"
#include "about/Maker.h"
#include "lang/TextHolders.h"

#include <QDesktopServices>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace skeram {

// Emits clicked only when the left button is released inside the label, so a press dragged off the
// label does nothing. The base handler runs in every case.
void ClickLabel::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
    QLabel::mouseReleaseEvent(event);
}

namespace {

QLabel *makeLabel(const QString &name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    // Language texts and the build's notices, shown as written.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

ClickLabel *makeLink(const QString &name, QWidget *parent)
{
    auto *label = new ClickLabel(parent);
    label->setObjectName(name);
    // The address is opened by the click handler, never as a link in the text.
    label->setTextFormat(Qt::PlainText);
    // Skins colour links through this property; without a skin the palette makes them blue.
    label->setProperty("link", true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::blue);
    label->setPalette(palette);
    QFont font = label->font();
    font.setUnderline(true);
    label->setFont(font);
    label->setCursor(Qt::PointingHandCursor);
    return label;
}

} // namespace

TForm6::TForm6(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form6"));
    // FormShow reads these members at each show, so values put in their place after construction
    // take effect at the next show.
    versionResource = VersionResource{QString::fromUtf8(build::kFileVersion), QString::fromUtf8(build::kLegalCopyright)};
    buildDate = QString::fromLatin1(build::kBuildDate);
    FormCreate();
}

void TForm6::FormCreate()
{
    // With only the title and close-button hints, the window gets no minimize or maximize button.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(3, 3, 3, 3);
    // Dialog border: the window takes the size of its contents and cannot be resized.
    outer->setSizeConstraint(QLayout::SetFixedSize);

    Panel = new QFrame(this);
    Panel->setObjectName(QStringLiteral("Panel"));
    Panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    outer->addWidget(Panel);

    Image = new ClickLabel(Panel);
    Image->setObjectName(QStringLiteral("Image"));
    Image->setFixedSize(about::kPictureSize);
    Image->setCursor(Qt::PointingHandCursor);

    // Version, Telephone and Multichannel start with built-in texts. FormShow replaces them only
    // after the version and date checks pass.
    ProductName = makeLabel(QStringLiteral("ProductName"), QStringLiteral("СКЕРА-М-1.0"), Panel);
    QFont bold = ProductName->font();
    bold.setBold(true);
    // The product name is 1.25 times the label's size, e.g. 8 pt becomes 10 pt.
    bold.setPointSizeF(bold.pointSizeF() * 1.25);
    ProductName->setFont(bold);
    Version = makeLabel(QStringLiteral("Version"), QStringLiteral("Версия"), Panel);
    txtCopyright = makeLabel(QStringLiteral("txtCopyright"), QString(), Panel);
    Company = makeLabel(QStringLiteral("Company"), QString(), Panel);
    Telephone = makeLabel(QStringLiteral("Telephone"), QStringLiteral("тел./факс. "), Panel);
    TelNumber = makeLabel(QStringLiteral("TelNumber"), QString(), Panel);
    Multichannel = makeLabel(QStringLiteral("Multichannel"), QStringLiteral(" многоканальный "), Panel);
    // telephoneLines gives several lines. Top alignment keeps the one-line texts level with its
    // first line instead of centred beside it.
    for (QLabel *label : {Telephone, TelNumber, Multichannel})
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LabelWWW = makeLink(QStringLiteral("LabelWWW"), Panel);
    LabelEMail = makeLink(QStringLiteral("LabelEMail"), Panel);

    Button = new QPushButton(QStringLiteral("ОК"), Panel);
    Button->setObjectName(QStringLiteral("Button"));
    Button->setDefault(true);
    // The minimum width is seven advances of 'M', so a short text such as "ОК" still gets a button
    // of usable width.
    Button->setMinimumWidth(Button->fontMetrics().horizontalAdvance(u'M') * 7);

    auto *column = new QVBoxLayout(Panel);
    column->setContentsMargins(4, 4, 4, 10);
    column->setSpacing(6);
    column->addWidget(Image, 0, Qt::AlignHCenter);

    auto *text = new QVBoxLayout;
    text->setContentsMargins(8, 2, 8, 0);
    text->setSpacing(6);
    text->addWidget(ProductName);
    text->addWidget(Version);
    // The legal notice of the build is longer than a maker's sign, so the maker gets a line of its own.
    text->addWidget(txtCopyright);
    text->addWidget(Company);
    auto *phones = new QHBoxLayout;
    phones->setSpacing(2);
    phones->addWidget(Telephone, 0, Qt::AlignTop);
    phones->addWidget(TelNumber, 0, Qt::AlignTop);
    phones->addWidget(Multichannel, 0, Qt::AlignTop);
    phones->addStretch();
    text->addLayout(phones);
    auto *links = new QHBoxLayout;
    links->setSpacing(16);
    links->addWidget(LabelWWW);
    links->addWidget(LabelEMail);
    links->addStretch();
    text->addLayout(links);
    column->addLayout(text);
    column->addSpacing(8);
    column->addWidget(Button, 0, Qt::AlignHCenter);

    connect(Button, &QPushButton::clicked, this, &TForm6::ButtonClick);
    connect(Image, &ClickLabel::clicked, this, &TForm6::ImageClick);
    connect(LabelWWW, &ClickLabel::clicked, this, &TForm6::LabelWWWClick);
    connect(LabelEMail, &ClickLabel::clicked, this, &TForm6::LabelEMailClick);
    // Drawn here at the construction-time ratio; setVisible draws it again at each show, when the
    // window may be on a screen with another ratio.
    updatePicture();
}

void TForm6::FormShow()
{
    // Every text comes from the About holder at each show, so a language switch between shows is
    // picked up.
    const TMesAbout &mes = MesAbout();
    setWindowTitle(mes.Handle);
    setToolTip(mes.Hint);
    Image->setToolTip(mes.OpenSiteHint);
    Button->setText(mes.Button);
    ProductName->setText(mes.ProductName);
    Company->setText(mes.Company);

    // With the three numbers this gives three lines. The second and third start with seven blanks,
    // and each line but the last ends in a comma.
    TelNumber->setText(maker::telephoneLines());

    LabelWWW->setText(QString::fromUtf8(maker::kWebAddress));
    LabelWWW->setToolTip(mes.OpenSiteHint);
    LabelEMail->setText(QString::fromUtf8(maker::kEMail));
    LabelEMail->setToolTip(mes.WriteMail);

    // Without a version resource, the version line, notice, telephone and multichannel labels keep
    // their earlier texts.
    if (!versionResource)
        return;
    // Nothing comes back unless buildDate has three words. For words "Feb", "9" and a four-digit
    // year, the text is Of, 9, Month[1] and the year, joined by blanks.
    const std::optional<QString> date = about::buildDateText(buildDate, mes);
    if (!date)
        return;
    Telephone->setText(mes.Tel);
    Multichannel->setText(mes.Multichannel);
    // An empty file version or notice leaves that label as it was instead of blanking it.
    if (!versionResource->fileVersion.isEmpty())
        Version->setText(about::versionLine(mes.Version, versionResource->fileVersion, *date));
    if (!versionResource->legalCopyright.isEmpty())
        txtCopyright->setText(versionResource->legalCopyright);
}

void TForm6::ButtonClick() { accept(); }

// Opens the maker's web address with the desktop's handler; a failure to open is ignored.
void TForm6::ImageClick() { QDesktopServices::openUrl(QUrl(QString::fromUtf8(maker::kWebAddress))); }

void TForm6::LabelWWWClick() { ImageClick(); }

QUrl TForm6::mailUrl() const
{
    // Built from the label's shown text, so the recipient is whatever FormShow last put there.
    QUrl url(QStringLiteral("mailto:") + LabelEMail->text());
    QUrlQuery query;
    // The subject is the application's display name; QUrlQuery encodes any blanks in it.
    query.addQueryItem(QStringLiteral("Subject"), QGuiApplication::applicationDisplayName());
    url.setQuery(query);
    return url;
}

void TForm6::LabelEMailClick() { QDesktopServices::openUrl(mailUrl()); }

void TForm6::setVisible(bool visible)
{
    // The texts go in before the window takes its size and its place over the main window.
    if (visible && !isVisible()) {
        // Runs only on a hidden-to-visible change, so a repeated setVisible(true) on an open
        // window does not refill it. FormShow comes before the picture and before
        // QDialog::setVisible, so the size is taken with the final texts.
        FormShow();
        updatePicture();
    }
    QDialog::setVisible(visible);
}

// devicePixelRatioF is the ratio of the widget's current screen.
void TForm6::updatePicture() { Image->setPixmap(about::drawPicture(devicePixelRatioF())); }

} // namespace skeram
