#pragma once
// The about window: product name, version with its build date, the legal notice and the maker's
// contacts. The web address and the picture open the maker's web site, the e-mail address a new
// message. Texts come from the "About" and "Month" holder and are applied at every show.

#include <QDialog>
#include <QLabel>
#include <optional>

class QFrame;
class QPushButton;

namespace skeram {

// A label that reports a click with the left button.
class ClickLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};

class TForm6 : public QDialog {
    Q_OBJECT
public:
    // What the executable's version resource holds.
    struct VersionResource {
        QString fileVersion;
        QString legalCopyright;
    };

    explicit TForm6(QWidget *parent = nullptr);

    // Taken from the build; the tests put others in their place.
    std::optional<VersionResource> versionResource;
    QString buildDate;

    QFrame *Panel;
    ClickLabel *Image;
    QLabel *ProductName, *Version, *txtCopyright, *Company, *Telephone, *TelNumber, *Multichannel;
    ClickLabel *LabelWWW, *LabelEMail;
    QPushButton *Button;

    void FormCreate();
    void FormShow();
    void ButtonClick();
    void ImageClick();
    void LabelWWWClick();
    void LabelEMailClick();

    // The address LabelEMailClick opens: a new message to the maker, the program's title as subject.
    QUrl mailUrl() const;

    void setVisible(bool visible) override;

private:
    void updatePicture();
};

} // namespace skeram
