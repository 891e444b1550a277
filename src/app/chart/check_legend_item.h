// A legend entry with a check box that shows or hides its spectrum.
#pragma once

#include <qcustomplot.h>

#include <vector>

class CheckLegendItem : public QCPAbstractLegendItem {
public:
    CheckLegendItem(QCPLegend* legend, const QString& title, const QColor& color, bool checked);

    bool checked() const { return mChecked; }
    void setChecked(bool checked) { mChecked = checked; }
    QString title() const { return mTitle; }
    // Where the box is, for tests and hit tests.
    QRect boxRect() const;
    QSize minimumOuterSizeHint() const override;

protected:
    void draw(QCPPainter* painter) override;

private:
    QString mTitle;
    QColor mColor;
    bool mChecked;
};

// Wraps a top legend into as many columns as the widest item allows in `width`.
void WrapLegendToWidth(QCPLegend* legend, const std::vector<CheckLegendItem*>& items, int width);
// Puts the items in the legend's cells by its fill order and wrap, taking out what was there.
void PlaceLegendItems(QCPLegend* legend, const std::vector<CheckLegendItem*>& items);
// Deletes every item of the legend.
void ClearLegend(QCPLegend* legend);
