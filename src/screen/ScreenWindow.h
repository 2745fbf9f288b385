#pragma once
// TForm5: the screen capture window. A capture reads the instrument's screen block by block
// into the pixel buffer through the hand-off; a 200 ms timer notices a complete picture, draws
// it with its black frame, and copies it to the clipboard or saves it as the check boxes ask.
// The picture shown can also be copied or saved at any time from the picture's menu.

#include "device/DeviceWindow.h"
#include "screen/ScreenPicture.h"

#include <QImage>

class QAction;
class QCheckBox;
class QTimer;

namespace skeram {

// The picture control: the bitmap stretched to the control's size, pixels kept sharp.
class PictureView : public QWidget {
    Q_OBJECT
public:
    explicit PictureView(QWidget *parent = nullptr);
    void setImage(const QImage &image);
    const QImage &image() const { return image_; }
    QSize sizeHint() const override { return {286, 274}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage image_;
};

class TForm5 : public DeviceWindow {
    Q_OBJECT
public:
    explicit TForm5(QWidget *parent = nullptr);

    PictureView *Image = nullptr;
    QPushButton *Button = nullptr;
    QCheckBox *CheckBox1 = nullptr;      // copy to the clipboard
    QCheckBox *CheckBox2 = nullptr;      // save to a file
    QTimer *Timer = nullptr;
    QAction *CopyPicture = nullptr;      // the picture's menu
    QAction *SavePicture = nullptr;

    void FormCreate();
    // Texts from the holder; the pixel buffer to zeros. Runs on every show.
    void FormShow();
    // Starts a capture with this window as the target and switches the timer on; the main
    // window then shows the window modally. False, with a message, while another operation runs.
    bool startCapture() { return ButtonClick(); }
    bool ButtonClick();
    // Draws a complete capture, which waits with the strip's ProgressBar at 100.
    void TimerTimer();

    // The language of the window's own texts (the picture's menu, its messages).
    void setLanguage(int lang);

    // The picture on display; null until a capture has completed in this run.
    const QImage &picture() const { return picture_; }
    ScreenPixels &pixels() { return pixels_; }

    // The picture's menu: copy or save the picture on display; "not read" when there is none.
    void copyPicture();
    void savePicture();

    void handOff(const Step &step) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void draw();
    bool saveTo(); // runs the save dialog; true when a file was written

    ScreenPixels pixels_;
    QImage picture_;
    bool ready_ = false; // the last capture completed and has not been drawn yet
    int lang_ = 0;
    QString lastFolder_;
};

} // namespace skeram
