#include "app/pictures.h"

#include <QPainter>
#include <QPainterPath>

namespace {

const QColor Green(46, 160, 67);
const QColor DarkGreen(27, 110, 44);

QPixmap Blank(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// A white arrow on a green disc; direction -1 points left, +1 right. Drawn in a 24-unit box.
QPixmap ArrowDisc(int size, int direction)
{
    QPixmap pixmap = Blank(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 24.0, size / 24.0);
    QRadialGradient fill(QPointF(9, 8), 15);
    fill.setColorAt(0, Green.lighter(125));
    fill.setColorAt(1, Green);
    p.setPen(QPen(DarkGreen, 1));
    p.setBrush(fill);
    p.drawEllipse(QRectF(1.5, 1.5, 21, 21));
    QPainterPath arrow;
    arrow.moveTo(-6, 0);
    arrow.lineTo(0, -6);
    arrow.lineTo(0, -2.5);
    arrow.lineTo(6, -2.5);
    arrow.lineTo(6, 2.5);
    arrow.lineTo(0, 2.5);
    arrow.lineTo(0, 6);
    arrow.closeSubpath();
    p.translate(12, 12);
    p.scale(-direction, 1);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(arrow);
    return pixmap;
}

} // namespace

QPixmap StartPicture(int size)
{
    QPixmap pixmap = Blank(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 16.0, size / 16.0);
    p.setPen(QPen(DarkGreen, 1));
    p.setBrush(Green);
    p.drawPolygon(QPolygonF({QPointF(3.5, 1.5), QPointF(14, 8), QPointF(3.5, 14.5)}));
    return pixmap;
}

QPixmap BackPicture(int size)
{
    return ArrowDisc(size, -1);
}

QPixmap NextPicture(int size)
{
    return ArrowDisc(size, +1);
}

QPixmap SavePicture(int size)
{
    QPixmap pixmap = Blank(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 24.0, size / 24.0);
    const QColor blue(38, 92, 178);
    // Body with a cut corner.
    QPainterPath body;
    body.moveTo(2.5, 2.5);
    body.lineTo(18.5, 2.5);
    body.lineTo(21.5, 5.5);
    body.lineTo(21.5, 21.5);
    body.lineTo(2.5, 21.5);
    body.closeSubpath();
    p.setPen(QPen(blue.darker(140), 1));
    p.setBrush(blue);
    p.drawPath(body);
    // Metal shutter with its window.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(205, 212, 222));
    p.drawRect(QRectF(6, 3, 11, 6.5));
    p.setBrush(blue.darker(130));
    p.drawRect(QRectF(13, 4, 2.5, 4.5));
    // Label.
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(5, 12.5, 14, 8), 1, 1);
    p.setPen(QPen(QColor(160, 170, 190), 0.8));
    p.drawLine(QPointF(7, 15), QPointF(17, 15));
    p.drawLine(QPointF(7, 17.5), QPointF(17, 17.5));
    return pixmap;
}

QPixmap AppPicture(int size)
{
    // The sixteen types as a four-by-four grid on a green tile, one of them found and marked red.
    QPixmap pixmap = Blank(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 64.0, size / 64.0);
    p.setPen(Qt::NoPen);
    p.setBrush(DarkGreen);
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            const bool found = row == 1 && column == 2;
            p.setBrush(found ? QColor(214, 48, 49) : QColor(255, 251, 240));
            p.drawRoundedRect(QRectF(9 + 12 * column, 9 + 12 * row, 10, 10), 2.5, 2.5);
        }
    }
    return pixmap;
}

QIcon AppIcon()
{
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128})
        icon.addPixmap(AppPicture(size));
    return icon;
}
