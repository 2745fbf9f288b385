/*
 * Runs a screen capture in a window. ButtonClick starts the device operation and the 200 ms timer.
 * handOff receives each worker step: on connecting it resets the pixel buffer and the block area,
 * and on each screen step it adds a block and sets ready_ once the picture is complete with the
 * progress at 100. TimerTimer draws a ready picture into picture_ and the view, then copies or
 * saves it as the check boxes ask. The context-menu actions Ctrl+C and Ctrl+S work on picture_ at
 * any time and report "not read" while it is null.
 */
#include "screen/ScreenWindow.h"

#include "device/DeviceOperations.h"
#include "device/OperationData.h"
#include "device/ProgressStrip.h"
#include "lang/OwnTexts.h"
#include "lang/TextHolders.h"
#include "ui/Dialogs.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>

namespace skeram {

namespace {
// BMP is listed first and is also the default suffix in saveTo.
const QString kFilterBmp = QStringLiteral("Bitmaps (*.bmp)");
const QString kFilterPng = QStringLiteral("PNG (*.png)");
} // namespace

PictureView::PictureView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Image"));
    // The view can never be smaller than the framed bitmap, so each instrument pixel is drawn at
    // least one screen pixel wide.
    setMinimumSize(screen::kBitmapWidth, screen::kBitmapHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void PictureView::setImage(const QImage &image)
{
    image_ = image;
    update();
}

void PictureView::paintEvent(QPaintEvent *)
{
    // There is nothing to paint until the first capture has been drawn.
    if (image_.isNull())
        return;
    QPainter p(this);
    // Stretched to the control without keeping proportions; each instrument pixel stays a block.
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(rect(), image_);
}

TForm5::TForm5(QWidget *parent) : DeviceWindow(parent)
{
    setObjectName(QStringLiteral("Form5"));
    Image = new PictureView(this);
    Strip->setTextIndent(6);
    // The timer's draw enables the button again too; while an operation runs it stays off.
    Button = operationButton([this] { ButtonClick(); });
    CheckBox1 = new QCheckBox(this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox2 = new QCheckBox(this);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    connect(Timer, &QTimer::timeout, this, &TForm5::TimerTimer);

    CopyPicture = new QAction(this);
    CopyPicture->setObjectName(QStringLiteral("CopyPicture"));
    CopyPicture->setShortcut(QKeySequence::Copy);
    connect(CopyPicture, &QAction::triggered, this, &TForm5::copyPicture);
    SavePicture = new QAction(this);
    SavePicture->setObjectName(QStringLiteral("SavePicture"));
    SavePicture->setShortcut(QKeySequence::Save);
    connect(SavePicture, &QAction::triggered, this, &TForm5::savePicture);
    // The actions go on the picture for its context menu and on the window so their shortcuts work
    // anywhere in the window.
    Image->addActions({CopyPicture, SavePicture});
    Image->setContextMenuPolicy(Qt::ActionsContextMenu);
    addAction(CopyPicture);
    addAction(SavePicture);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 4);
    column->setSpacing(5);
    column->addWidget(Image, 1);
    column->addWidget(Strip);
    column->addWidget(Button);
    column->addWidget(CheckBox1);
    column->addWidget(CheckBox2);
    // The check boxes are inset by the same 6 pixels as the strip's text indent.
    for (QWidget *w : {static_cast<QWidget *>(CheckBox1), static_cast<QWidget *>(CheckBox2)})
        w->setContentsMargins(6, 0, 6, 0);

    // This runs after every control exists, because FormCreate sets their texts.
    FormCreate();
}

void TForm5::FormCreate()
{
    const TMesScreenShot &t = MesScreenShot();
    setWindowTitle(t.Handle);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    Button->setText(t.Button);
    CheckBox1->setText(t.CheckBox1);
    CheckBox2->setText(t.CheckBox2);
    Timer->setInterval(200);
    // The timer stays off until a capture starts.
    Timer->stop();
    resize(286, 401);
    // lang_ is still 0 at this point, so the actions have Russian texts until setLanguage is
    // called.
    setLanguage(lang_);
}

void TForm5::setLanguage(int lang)
{
    // Only the lowest bit is kept: 2 becomes 0 and 3 becomes 1.
    lang_ = lang & 1;
    CopyPicture->setText(screenTexts(lang_).copy);
    SavePicture->setText(screenTexts(lang_).save);
}

void TForm5::showEvent(QShowEvent *event)
{
    // Show events from the window system, such as restoring a minimized window, skip FormShow, so
    // the buffer is not cleared then.
    if (!event->spontaneous())
        FormShow();
    QDialog::showEvent(event);
}

void TForm5::FormShow()
{
    const TMesScreenShot &t = MesScreenShot();
    setWindowTitle(t.Handle);
    setToolTip(t.Hint);
    Button->setText(t.Button);
    CheckBox1->setText(t.CheckBox1);
    CheckBox2->setText(t.CheckBox2);
    Strip->noteEarlierOperation(this);
    // Only the buffer is cleared; picture_ and the view keep the last drawn picture, so it can
    // still be copied or saved.
    pixels_.zero();
}

bool TForm5::ButtonClick()
{
    DeviceOperations &ops = DeviceOperations::instance();
    // A refusal from start gets the same busy message as an operation that is already running.
    if (ops.busy() || !ops.start(OperationKind::Screen, this)) {
        ui::message(this, screenTexts(lang_).busy, MesScreenShot().Warning, ui::Icon::Warning);
        return false;
    }
    // A completion left from an earlier capture must not be drawn for this one.
    ready_ = false;
    Strip->restartHint();
    Timer->start();
    return true;
}

void TForm5::handOff(const Step &step)
{
    OperationData &op = operationData();
    // When the strip takes the step itself, none of the state handling below runs.
    if (Strip->showStep(step))
        return;
    switch (step.state) {
    case WorkerState::Connecting:
        Strip->setStatus(MesPrDownload().Connection);
        Strip->setProgressVisible(true);
        pixels_.restart();
        op.screen.fill(0); // no stale block may pass the check before the first one arrives
        ready_ = false;
        break;
    case WorkerState::Screen:
        // An unsound block adds nothing, so the count stays short and ready_ is not set unless
        // further blocks fill the picture.
        pixels_.addBlock(op.screen);
        // The mark for the timer: the progress bar at 100 alone would be set again by the
        // closing hand-off after the timer has drawn, and the same capture drawn twice.
        if (step.progress >= 100 && pixels_.complete())
            ready_ = true;
        break;
    case WorkerState::Closing:
        Strip->setStatus(MesPrDownload().Ready);
        Strip->setProgressVisible(false);
        break;
    default: break;
    }
}

void TForm5::TimerTimer()
{
    // The timer is stopped while this runs, so the nested event loop of the save dialog cannot run
    // it again; it restarts at the end.
    Timer->stop();
    if (ProgressBar->value() == 100 && ready_) {
        // ready_ is cleared before drawing, so each capture is drawn, copied and saved only once.
        ready_ = false;
        draw();
        if (CheckBox1->isChecked())
            QApplication::clipboard()->setImage(picture_);
        if (CheckBox2->isChecked())
            saveTo();
        // Resetting the bar to 0 makes the test fail until the next capture reaches 100.
        ProgressBar->setValue(0);
        // The button is enabled again only when no operation is still running.
        Button->setEnabled(!DeviceOperations::instance().busy());
    }
    Timer->start();
}

void TForm5::draw()
{
    picture_ = PictureBitmap(pixels_.data());
    Image->setImage(picture_);
}

bool TForm5::saveTo()
{
    QString filter = kFilterBmp;
    const QString file = ui::saveFileName(this, windowTitle(), lastFolder_, kFilterBmp + QStringLiteral(";;") + kFilterPng,
                                          QStringLiteral("bmp"), &filter);
    if (file.isEmpty())
        return false;
    // The folder is remembered for the next dialog even if the save then fails.
    lastFolder_ = QFileInfo(file).absolutePath();
    QString error;
    if (!SavePictureFile(picture_, file, &error)) {
        // The message shows the file in native separators together with the reason from
        // SavePictureFile.
        ui::message(this, screenTexts(lang_).saveFailed.arg(QDir::toNativeSeparators(file), error), Mes().Error,
                    ui::Icon::Error);
        return false;
    }
    return true;
}

void TForm5::copyPicture()
{
    // picture_ is null until a capture has been drawn in this run.
    if (picture_.isNull()) {
        ui::message(this, MesScreenShot().ScreenNoRead, MesScreenShot().Warning, ui::Icon::Warning);
        return;
    }
    QApplication::clipboard()->setImage(picture_);
}

void TForm5::savePicture()
{
    if (picture_.isNull()) {
        ui::message(this, MesScreenShot().ScreenNoRead, MesScreenShot().Warning, ui::Icon::Warning);
        return;
    }
    saveTo();
}

} // namespace skeram
