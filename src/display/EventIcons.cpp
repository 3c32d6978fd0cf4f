#include "display/EventIcons.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// The sixteen colours of the classic desktop palette.
QList<QRgb> SixteenColors()
{
    return {qRgb(0, 0, 0), qRgb(128, 0, 0), qRgb(0, 128, 0), qRgb(128, 128, 0), qRgb(0, 0, 128), qRgb(128, 0, 128),
        qRgb(0, 128, 128), qRgb(192, 192, 192), qRgb(128, 128, 128), qRgb(255, 0, 0), qRgb(0, 255, 0),
        qRgb(255, 255, 0), qRgb(0, 0, 255), qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
}

// A yellow star with a dark outline: something happened in the room.
void DrawStar(QPainter& p)
{
    QPainterPath star;
    star.moveTo(7.5, 0.5);
    star.lineTo(9.5, 5.5);
    star.lineTo(14.5, 5.8);
    star.lineTo(10.6, 9.2);
    star.lineTo(12, 15);
    star.lineTo(7.5, 12);
    star.lineTo(3, 15);
    star.lineTo(4.4, 9.2);
    star.lineTo(0.5, 5.8);
    star.lineTo(5.5, 5.5);
    star.closeSubpath();
    p.setPen(QPen(QColor(128, 128, 0), 1));
    p.setBrush(QColor(255, 255, 0));
    p.drawPath(star);
}

// A closed envelope: a message or notice from the service.
void DrawEnvelope(QPainter& p)
{
    p.setPen(QPen(QColor(0, 0, 128), 1));
    p.setBrush(QColor(255, 255, 255));
    p.drawRect(QRectF(0.5, 0.5, 17, 11));
    p.drawLine(QPointF(0.5, 0.5), QPointF(9, 7));
    p.drawLine(QPointF(17.5, 0.5), QPointF(9, 7));
}

} // namespace

QImage EventIconImage(int icon)
{
    if (icon < 0 || icon > 2)
        return {};
    QImage image(icon == 0 ? QSize(15, 16) : QSize(18, 12), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, false);
        icon == 0 ? DrawStar(p) : DrawEnvelope(p);
    }
    // Keep the transparent background: the sixteen colours plus one clear entry.
    QList<QRgb> colors = SixteenColors();
    colors.prepend(qRgba(0, 0, 0, 0));
    return image.convertToFormat(QImage::Format_Indexed8, colors, Qt::ThresholdDither);
}
