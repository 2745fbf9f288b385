/*
 * Paints a fixed illustration into a pixmap: a gridded sky, a speckled slab, a cable, a probe
 * pressed against the slab, and a handheld unit with a display and keys. drawPicture sets up one
 * painter on one pixmap and hands it to each helper in turn, back to front, so each part covers
 * what was painted before it. Every coordinate is in logical pixels of kPictureSize, and the
 * device pixel ratio only changes the backing resolution. Speckles is a linear congruential
 * sequence with a fixed start, so each call paints exactly the same picture.
 */
#include "about/AboutPicture.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace skeram::about {

namespace {

// Shared by the unit's shell and the start key's gradient, so the two stay in the same colour.
constexpr QColor kOrange{0xF2, 0xA3, 0x3A};
constexpr QColor kOrangeDark{0xC9, 0x74, 0x12};
// The sky ends and the slab begins at this height; the dents, the plunger's length and the blow's
// tip are all placed from it, so changing it moves them together.
constexpr int kSlabTop = 170;

// A fixed sequence, so the concrete looks the same on every run.
class Speckles {
public:
    qreal next()
    {
        // Unsigned arithmetic wraps modulo 2^32, so the sequence is the same on every platform.
        state_ = state_ * 1103515245u + 12345u;
        // Bits 8 to 23 divided by 65535 give a value from 0.0 to 1.0 inclusive: 0xFFFF gives
        // exactly 1.0.
        return ((state_ >> 8) & 0xFFFF) / 65535.0;
    }

private:
    // Each Speckles object starts from this state, so a fresh one in drawSlab repeats the same 260
    // speckles.
    quint32 state_ = 20240611u;
};

void drawBackground(QPainter &p)
{
    QLinearGradient sky(0, 0, 0, kSlabTop);
    sky.setColorAt(0, QColor(0x1B, 0x33, 0x4D));
    sky.setColorAt(1, QColor(0x3A, 0x5F, 0x82));
    p.fillRect(QRectF(0, 0, kPictureSize.width(), kSlabTop), sky);
    // A faint drawing-office grid.
    p.setPen(QPen(QColor(255, 255, 255, 22), 1));
    // Lines every 13 px, drawn at x + 0.5 so a 1 px line covers one pixel column and stays sharp
    // under antialiasing.
    for (int x = 13; x < kPictureSize.width(); x += 13)
        p.drawLine(QPointF(x + 0.5, 0), QPointF(x + 0.5, kSlabTop));
    for (int y = 13; y < kSlabTop; y += 13)
        p.drawLine(QPointF(0, y + 0.5), QPointF(kPictureSize.width(), y + 0.5));
}

void drawSlab(QPainter &p)
{
    const QRectF slab(0, kSlabTop, kPictureSize.width(), kPictureSize.height() - kSlabTop);
    QLinearGradient face(0, slab.top(), 0, slab.bottom());
    face.setColorAt(0, QColor(0x9C, 0x9E, 0x98));
    face.setColorAt(1, QColor(0x6E, 0x70, 0x6B));
    p.fillRect(slab, face);
    Speckles rnd;
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 260; ++i) {
        // Each speckle draws five values in a fixed order, so reordering these lines changes the
        // whole pattern; y runs from 3 px below the slab top to 1 px above the bottom, clear of
        // the edge highlight.
        const QPointF at(rnd.next() * slab.width(), slab.top() + 3 + rnd.next() * (slab.height() - 4));
        const qreal r = 0.5 + rnd.next() * 1.6;
        // int(rnd * 120) can reach 120, so shades run 70 to 190.
        const int shade = 70 + int(rnd.next() * 120);
        p.setBrush(QColor(shade, shade, shade - 4, 170));
        p.drawEllipse(at, r, r * (0.6 + rnd.next() * 0.4));
    }
    p.setPen(QPen(QColor(0xC4, 0xC6, 0xC0), 1.5));
    // Centred 0.75 below the top, a 1.5 px line spans kSlabTop to kSlabTop + 1.5 and stays inside
    // the slab.
    p.drawLine(QPointF(0, kSlabTop + 0.75), QPointF(slab.width(), kSlabTop + 0.75));
    // Dents of earlier impacts.
    p.setPen(Qt::NoPen);
    // Right of the plunger tip at x 236, centred 2.5 px into the slab.
    for (const qreal x : {272.0, 296.0, 312.0}) {
        p.setBrush(QColor(0x4A, 0x4C, 0x48));
        p.drawEllipse(QPointF(x, kSlabTop + 2.5), 3.2, 1.4);
    }
}

void drawUnit(QPainter &p)
{
    const QRectF body(34, 16, 104, 146);
    QLinearGradient shell(body.topLeft(), body.bottomRight());
    shell.setColorAt(0, kOrange.lighter(110));
    shell.setColorAt(1, kOrangeDark);
    p.setPen(QPen(QColor(0x7A, 0x45, 0x08), 1.2));
    p.setBrush(shell);
    p.drawRoundedRect(body, 14, 14);

    // Connector for the probe's cable.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2A, 0x2D, 0x32));
    // The connector runs from x 136 to 144, overlapping the body's right edge at 138; its middle,
    // y 59, is where drawCable starts the cable.
    p.drawRoundedRect(QRectF(136, 52, 8, 14), 2, 2);

    QFont brand(QStringLiteral("Sans Serif"));
    brand.setPixelSize(11);
    brand.setBold(true);
    brand.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    p.setFont(brand);
    p.setPen(QColor(0x3B, 0x22, 0x04));
    p.drawText(QRectF(body.left(), body.top() + 5, body.width(), 16), Qt::AlignCenter, QStringLiteral("СКЕРА-М"));

    // The face is inset 8 px from the body's sides (34 to 42, 138 to 130), and the screen below is
    // inset 8 px again.
    const QRectF face(42, 38, 88, 116);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2C, 0x30, 0x36));
    p.drawRoundedRect(face, 8, 8);

    const QRectF screen(50, 46, 72, 58);
    QLinearGradient lcd(screen.topLeft(), screen.bottomLeft());
    lcd.setColorAt(0, QColor(0xDD, 0xEE, 0xD4));
    lcd.setColorAt(1, QColor(0xB6, 0xD3, 0xA8));
    p.setBrush(lcd);
    p.setPen(QPen(QColor(0x14, 0x17, 0x1A), 1.5));
    p.drawRoundedRect(screen, 3, 3);

    const QColor ink(0x1E, 0x2B, 0x1A);
    QFont value(QStringLiteral("Sans Serif"));
    value.setPixelSize(19);
    value.setBold(true);
    p.setFont(value);
    p.setPen(ink);
    p.drawText(QRectF(screen.left() + 4, screen.top() + 3, 48, 24), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("28.4"));
    QFont unit(QStringLiteral("Sans Serif"));
    unit.setPixelSize(8);
    p.setFont(unit);
    p.drawText(QRectF(screen.right() - 24, screen.top() + 11, 21, 12), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("МПа"));
    p.drawText(QRectF(screen.left() + 5, screen.top() + 26, 40, 10), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("B22.5"));
    // The impacts of the measurement as small bars.
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    // Nine heights as fractions of 14 px, on a 7 px pitch, 4.5 px wide, bottoms 4 px above the
    // screen's bottom: bar 3 is 13.3 px tall at x 77, and bar 8 ends at x 116.5, inside the
    // screen's right edge at 122.
    const qreal bars[] = {0.55, 0.8, 0.7, 0.95, 0.6, 0.85, 0.75, 0.65, 0.9};
    for (int i = 0; i < 9; ++i) {
        const qreal h = 14 * bars[i];
        p.drawRect(QRectF(screen.left() + 6 + i * 7, screen.bottom() - 4 - h, 4.5, h));
    }

    // Keys: the middle one of the top row starts a measurement.
    for (int row = 0; row < 2; ++row) {
        for (int col = 0; col < 3; ++col) {
            // Centres at x 62, 86, 110 and y 119, 140; the lower row reaches 147.5, inside the
            // face's bottom at 154.
            const QPointF c(62 + col * 24, 119 + row * 21);
            const bool start = row == 0 && col == 1;
            // The gradient's centre sits 2 px up and left of the key, which lights its top-left
            // side.
            QRadialGradient key(c - QPointF(2, 2), 9);
            key.setColorAt(0, start ? kOrange.lighter(120) : QColor(0x6A, 0x71, 0x7A));
            key.setColorAt(1, start ? kOrangeDark : QColor(0x3E, 0x43, 0x4A));
            p.setBrush(key);
            p.setPen(QPen(QColor(0x15, 0x17, 0x1A), 1));
            p.drawEllipse(c, 7.5, 7.5);
        }
    }
}

void drawCable(QPainter &p)
{
    QPainterPath cable(QPointF(144, 59));
    // Ends at x 236, the barrel's centre line, inside the probe's cap; drawProbe and drawUnit
    // paint after this, covering both ends.
    cable.cubicTo(QPointF(184, 56), QPointF(200, 22), QPointF(236, 40));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0x12, 0x13, 0x15), 4, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(cable);
    p.setPen(QPen(QColor(255, 255, 255, 60), 1.2, Qt::SolidLine, Qt::RoundCap));
    // The same path, thinner, translucent and shifted up-left, as a highlight on the dark cable.
    p.drawPath(cable.translated(-0.6, -1.0));
}

void drawProbe(QPainter &p)
{
    // The impact probe, pressed against the slab.
    const QRectF barrel(224, 50, 24, 112);
    // Horizontal, with the bright stop at 45% of the barrel's width; the plunger reuses this brush
    // and takes the middle of its span.
    QLinearGradient metal(barrel.topLeft(), barrel.topRight());
    metal.setColorAt(0, QColor(0x55, 0x5B, 0x63));
    metal.setColorAt(0.45, QColor(0xD6, 0xDB, 0xE0));
    metal.setColorAt(1, QColor(0x4E, 0x54, 0x5C));
    p.setPen(QPen(QColor(0x22, 0x25, 0x29), 1));
    p.setBrush(metal);
    p.drawRoundedRect(barrel, 5, 5);

    p.setBrush(QColor(0x22, 0x25, 0x29));
    // The cap spans y 36 to 52 and overlaps the barrel's top at 50.
    p.drawRoundedRect(QRectF(226, 36, 20, 16), 4, 4);
    // Rubber grip.
    QLinearGradient rubber(barrel.topLeft(), barrel.topRight());
    rubber.setColorAt(0, QColor(0x1C, 0x1E, 0x21));
    rubber.setColorAt(0.45, QColor(0x4A, 0x4F, 0x55));
    rubber.setColorAt(1, QColor(0x1C, 0x1E, 0x21));
    p.setPen(Qt::NoPen);
    p.setBrush(rubber);
    // Six rings on an 8 px pitch, from y 72 to 117, each 1 px wider than the barrel on both sides.
    for (int i = 0; i < 6; ++i)
        p.drawRoundedRect(QRectF(223, 72 + i * 8, 26, 5), 2, 2);
    // Impact plunger.
    p.setBrush(metal);
    p.setPen(QPen(QColor(0x22, 0x25, 0x29), 1));
    // From the barrel's bottom (50 + 112 = 162) down to the slab top, 8 px with kSlabTop at 170.
    p.drawRect(QRectF(231, 162, 10, kSlabTop - 162));

    // The blow.
    p.setPen(QPen(QColor(0xFF, 0xD5, 0x4A), 1.6, Qt::SolidLine, Qt::RoundCap));
    const QPointF tip(236, kSlabTop);
    for (const qreal angle : {200.0, 222.0, 318.0, 340.0}) {
        const qreal a = qDegreesToRadians(angle);
        // Qt's y axis points down, so these angles give negative sines and the rays point upward
        // beside the tip: at 340° the ray runs from (244.5, 166.9) to (251.0, 164.5).
        const QPointF dir(std::cos(a), std::sin(a));
        p.drawLine(tip + dir * 9, tip + dir * 16);
    }
}

} // namespace

QPixmap drawPicture(qreal devicePixelRatio)
{
    // Zero, negative or NaN ratios all fall back to 1, since each fails the comparison.
    const qreal dpr = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    QPixmap pixmap(kPictureSize * dpr);
    // With the ratio set on the pixmap, the helpers paint in logical coordinates: at ratio 2 the
    // backing store is twice as large each way while drawing code stays unchanged.
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    drawBackground(p);
    drawSlab(p);
    drawCable(p);
    drawProbe(p);
    // Drawn last so the unit covers the cable's start at the connector.
    drawUnit(p);
    return pixmap;
}

} // namespace skeram::about
