// Drawing of a legend entry: check box, a stroke of the line colour, the title.
#include "chart/check_legend_item.h"

#include <algorithm>

namespace {
constexpr int kBox = 11;
constexpr int kStroke = 18;
constexpr int kGap = 5;
} // namespace

CheckLegendItem::CheckLegendItem(QCPLegend* legend, const QString& title, const QColor& color,
                                 bool checked)
    : QCPAbstractLegendItem(legend), mTitle(title), mColor(color), mChecked(checked) {
    setSelectable(false);
}

QRect CheckLegendItem::boxRect() const {
    const QRect r = mRect;
    return QRect(r.left(), r.center().y() - kBox / 2, kBox, kBox);
}

void CheckLegendItem::draw(QCPPainter* painter) {
    painter->setFont(mFont);
    const QRect box = boxRect();
    painter->setAntialiasing(false);
    painter->setPen(QPen(QColor(0x60, 0x66, 0x70), 1));
    painter->setBrush(Qt::white);
    painter->drawRect(box);
    if (mChecked) {
        painter->setAntialiasing(true);
        painter->setPen(QPen(QColor(0x20, 0x30, 0x40), 1.6));
        painter->drawPolyline(QPolygonF({QPointF(box.left() + 2.5, box.center().y() + 0.5),
                                         QPointF(box.left() + 4.5, box.bottom() - 2.5),
                                         QPointF(box.right() - 2, box.top() + 2.5)}));
    }
    const int strokeLeft = box.right() + kGap;
    painter->setAntialiasing(false);
    painter->setPen(QPen(mChecked ? mColor : QColor(0xb0, 0xb0, 0xb0), 2));
    painter->drawLine(QLineF(strokeLeft, box.center().y(), strokeLeft + kStroke, box.center().y()));
    painter->setPen(mChecked ? mTextColor : QColor(0x90, 0x90, 0x90));
    const QRect textRect(strokeLeft + kStroke + kGap, mRect.top(), mRect.width(), mRect.height());
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, mTitle);
}

QSize CheckLegendItem::minimumOuterSizeHint() const {
    const QFontMetrics fm(mFont);
    const QSize text = fm.size(0, mTitle);
    // Some glyphs reach past the font's ascent or descent (an underscore lies at the very
    // bottom and its hinted pixels one below); the entry clips to its rectangle, so it keeps
    // room for them on both sides of the centred text.
    const QRect ink = fm.boundingRect(mTitle);
    const int overhang =
        std::max({0, ink.bottom() + 1 - fm.descent(), -ink.top() - fm.ascent()}) + 1;
    return QSize(kBox + kGap + kStroke + kGap + text.width(),
                 qMax(text.height() + 2 * overhang, kBox)) +
           QSize(mMargins.left() + mMargins.right(), mMargins.top() + mMargins.bottom());
}

void WrapLegendToWidth(QCPLegend* legend, const std::vector<CheckLegendItem*>& items, int width) {
    int widest = 1;
    for (CheckLegendItem* item : items) {
        widest = std::max(widest, item->minimumOuterSizeHint().width());
    }
    legend->setWrap(std::max(1, (width - 30) / (widest + legend->columnSpacing())));
    // A new wrap only reaches the items already in the legend when they are laid out again.
    PlaceLegendItems(legend, items);
}

// The layout grid's own adding and rearranging look for each free cell from the first, which
// takes seconds for the legend of a container's thousands of spectra: the cells are worked out
// here instead, in the legend's fill order and wrap.
void PlaceLegendItems(QCPLegend* legend, const std::vector<CheckLegendItem*>& items) {
    // A wrapped grid's last row may have empty cells, which takeAt complains of.
    for (int i = 0; i < legend->elementCount(); ++i) {
        if (legend->elementAt(i) != nullptr) {
            legend->takeAt(i);
        }
    }
    legend->simplify();
    const int wrap = legend->wrap();
    const bool columnsFirst = legend->fillOrder() == QCPLayoutGrid::foColumnsFirst;
    for (std::size_t k = 0; k < items.size(); ++k) {
        const int at = static_cast<int>(k);
        const int major = wrap > 0 ? at / wrap : 0;
        const int minor = wrap > 0 ? at % wrap : at;
        legend->addElement(columnsFirst ? major : minor, columnsFirst ? minor : major, items[k]);
    }
}

void ClearLegend(QCPLegend* legend) {
    for (int i = legend->elementCount() - 1; i >= 0; --i) {
        if (legend->elementAt(i) != nullptr) {
            delete legend->takeAt(i);
        }
    }
    legend->simplify();
}
