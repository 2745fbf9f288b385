// Build-time tool: renders an SVG file into a square PNG of the given size, for the icon theme
// folders that want bitmaps, or into a Windows icon file holding one PNG image per size.
// Usage: skeram-svg2png IN.svg OUT.png SIZE
//        skeram-svg2png IN.svg OUT.ico SIZE,SIZE,...   (sizes 1 to 256)
#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QtEndian>
#include <cstdio>
#include <vector>

namespace {

QByteArray renderPng(QSvgRenderer &svg, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    svg.render(&painter, QRectF(0, 0, size, size));
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// The icon file: a 6-byte header, a 16-byte entry per image, then the images. A PNG image
// inside an icon is understood by every Windows since Vista.
QByteArray iconFile(const std::vector<std::pair<int, QByteArray>> &images)
{
    constexpr int kHeader = 6;
    constexpr int kEntry = 16;
    QByteArray ico(kHeader + kEntry * static_cast<int>(images.size()), '\0');
    auto put16 = [&](int at, quint16 v) { qToLittleEndian(v, ico.data() + at); };
    auto put32 = [&](int at, quint32 v) { qToLittleEndian(v, ico.data() + at); };
    put16(2, 1); // type: icon
    put16(4, static_cast<quint16>(images.size()));
    int at = kHeader;
    for (const auto &[size, png] : images) {
        ico[at] = static_cast<char>(size & 0xFF); // 256 is written as 0
        ico[at + 1] = static_cast<char>(size & 0xFF);
        put16(at + 4, 1);  // colour planes
        put16(at + 6, 32); // bits per pixel
        put32(at + 8, static_cast<quint32>(png.size()));
        put32(at + 12, static_cast<quint32>(ico.size()));
        ico += png;
        at += kEntry;
    }
    return ico;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: skeram-svg2png IN.svg OUT.png SIZE\n"
                             "       skeram-svg2png IN.svg OUT.ico SIZE,SIZE,...\n");
        return 2;
    }
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString out = QString::fromLocal8Bit(argv[2]);
    const bool ico = out.endsWith(QLatin1String(".ico"), Qt::CaseInsensitive);
    std::vector<int> sizes;
    for (const QByteArray &s : QByteArray(argv[3]).split(','))
        sizes.push_back(s.toInt());
    QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
    bool sound = svg.isValid() && (ico || sizes.size() == 1);
    for (int size : sizes)
        sound = sound && size > 0 && size <= (ico ? 256 : 4096);
    if (!sound) {
        std::fprintf(stderr, "skeram-svg2png: cannot render %s at %s\n", argv[1], argv[3]);
        return 1;
    }
    std::vector<std::pair<int, QByteArray>> images;
    for (int size : sizes) {
        images.emplace_back(size, renderPng(svg, size));
        if (images.back().second.isEmpty()) {
            std::fprintf(stderr, "skeram-svg2png: cannot encode %s at %d\n", argv[1], size);
            return 1;
        }
    }
    QFile file(out);
    const QByteArray bytes = ico ? iconFile(images) : images.front().second;
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush()) {
        std::fprintf(stderr, "skeram-svg2png: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
