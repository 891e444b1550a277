// The band-fit window and the "Полосы" menu. Every change the user makes runs a row; the
// window only shows the session's fits.
#include "band_fit_window.h"

#include "band_lines_dialog.h"
#include "chart/picture_export.h"
#include "edit_menu.h"
#include "main_menu.h"
#include "text/number_format.h"
#include "text/uncertainty_text.h"
#include "workspace/command_table.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <qcustomplot.h>

#include <algorithm>
#include <cmath>

namespace {

const QColor kMeasuredColor(0, 0, 0);
const QColor kFittedColor(220, 0, 0);
const QColor kTrotColor(0, 0, 200);
const QColor kTvibColor(0, 140, 0);

kestrane::FileDialogSpec ResultsDialog() {
    return {"Сохранить результаты подгонки полос", "CSV (*.csv)|*.csv", "*.csv", "bands", 1};
}

QString Plain(double v) {
    return QString::number(v, 'g', 6);
}

// Value and σ rounded together, as the temperature tables show them.
std::pair<QString, QString> Measure(const kestrane::bands::FitValue& v) {
    if (!v.Fitted) {
        return {Plain(v.Value), QStringLiteral("не подгонялся")};
    }
    if (const auto r = kestrane::text::RoundToUncertaintyAnyScale(v.Value, v.Sigma)) {
        return {Q(r->Value), Q(r->Sigma)};
    }
    return {Plain(v.Value), Plain(v.Sigma)};
}

} // namespace

BandFitWindow::BandFitWindow(kestrane::Prompts* prompts, kestrane::FileDialogSpec& pictureDialog,
                             AppSession& session, QWidget* parent)
    : QMainWindow(parent, Qt::Window), mSession(session), mCommands(*this, prompts),
      mPrompts(mCommands.prompts()), mPictureDialog(pictureDialog) {
    mCommands.setSession(&mSession);
    mCommands.setBusyText(QStringLiteral("Подгонка полосы…"));
    setObjectName(QStringLiteral("FrmBandFit"));
    setWindowTitle(QStringLiteral("Подгонка полосы"));

    auto* central = new QWidget(this);
    auto* outer = new QVBoxLayout(central);
    auto* top = new QWidget(central);
    buildControls(top);
    outer->addWidget(top);
    auto* split = new QSplitter(Qt::Horizontal, central);
    auto* charts = new QSplitter(Qt::Vertical, split);
    mChart = new QCustomPlot(charts);
    mChart->setObjectName(QStringLiteral("ChartBandFit"));
    mChart->xAxis->setLabel(QStringLiteral("λ, нм"));
    mChart->yAxis->setLabel(QStringLiteral("Интенсивность"));
    mChart->legend->setVisible(true);
    mResidualRect = new QCPAxisRect(mChart);
    mChart->plotLayout()->addElement(1, 0, mResidualRect);
    mChart->plotLayout()->setRowStretchFactors({3, 1});
    mResidualRect->axis(QCPAxis::atLeft)->setLabel(QStringLiteral("Остаток"));
    auto* margins = new QCPMarginGroup(mChart);
    mChart->axisRect()->setMarginGroup(QCP::msLeft | QCP::msRight, margins);
    mResidualRect->setMarginGroup(QCP::msLeft | QCP::msRight, margins);
    connect(mChart->xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged),
            mResidualRect->axis(QCPAxis::atBottom), qOverload<const QCPRange&>(&QCPAxis::setRange));
    mRangeBox = new QCPItemRect(mChart);
    mRangeBox->setClipAxisRect(mChart->axisRect());
    for (QCPItemPosition* corner : {mRangeBox->topLeft, mRangeBox->bottomRight}) {
        corner->setAxes(mChart->xAxis, mChart->yAxis);
        corner->setTypeX(QCPItemPosition::ptPlotCoords);
        corner->setTypeY(QCPItemPosition::ptAxisRectRatio);
        corner->setAxisRect(mChart->axisRect());
    }
    mRangeBox->setPen(QPen(QColor(0, 90, 200), 1, Qt::DashLine));
    mRangeBox->setBrush(QColor(0, 90, 200, 30));
    connect(mChart, &QCustomPlot::mousePress, this, [this](QMouseEvent* e) {
        if (e->button() == Qt::LeftButton) {
            mCommands.guard([&] { pressOnChart(e->pos()); });
        }
    });
    connect(mChart, &QCustomPlot::mouseMove, this,
            [this](QMouseEvent* e) { mCommands.guard([&] { moveOverChart(e->pos()); }); });
    connect(mChart, &QCustomPlot::mouseRelease, this, [this] { mDragging = false; });

    mSeries = new QCustomPlot(charts);
    mSeries->setObjectName(QStringLiteral("ChartBandSeries"));
    mSeries->legend->setVisible(true);
    mSeries->xAxis->setLabel(QStringLiteral("Номер спектра"));
    mSeries->yAxis->setLabel(QStringLiteral("Trot, K"));
    mSeries->yAxis2->setLabel(QStringLiteral("Tvib, K"));
    mSeries->yAxis2->setVisible(true);
    charts->setStretchFactor(0, 3);
    charts->setStretchFactor(1, 1);

    mTable = new QTableWidget(0, 4, split);
    mTable->setObjectName(QStringLiteral("BandFitTable"));
    mTable->setHorizontalHeaderLabels({QStringLiteral("Параметр"), QStringLiteral("Значение"),
                                       QStringLiteral("σ"), QStringLiteral("Единица")});
    mTable->verticalHeader()->setVisible(false);
    mTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QAction* copy = AddCopyItem(*mTable, "BandFitTableCopy");
    connect(copy, &QAction::triggered, this, [this] { copyTable(); });
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    outer->addWidget(split, 1);
    setCentralWidget(central);

    mActions = BuildMenuBar(*this, "MenuBandFit", "bandfit");
    ConnectHandlers<BandFitWindow>(mCommands, mActions, this,
                                   {{"BandResultsExportCsv", &BandFitWindow::exportCsv},
                                    {"BandFitSavePicture", &BandFitWindow::savePicture}});
    AddEditMenu(*this, mActions, mSession, mCommands);
    connect(&mSession, &AppSession::changed, this, [this] { mCommands.guard([&] { refresh(); }); });
    resize(980, 640);
    showRange();
    refresh();
}

void BandFitWindow::buildControls(QWidget* top) {
    auto* row = new QHBoxLayout(top);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(QStringLiteral("Полоса:"), top));
    mBand = new QLineEdit(QStringLiteral("N2CB"), top);
    mBand->setObjectName(QStringLiteral("BandFitBandEdit"));
    mBand->setToolTip(QStringLiteral("N2CB, N2CB(0-0), N2CB+N2PBX …"));
    row->addWidget(mBand);
    row->addWidget(new QLabel(QStringLiteral("от"), top));
    mFrom = WavelengthBox(top, "BandFitFromSpin", 320);
    row->addWidget(mFrom);
    row->addWidget(new QLabel(QStringLiteral("до"), top));
    mTo = WavelengthBox(top, "BandFitToSpin", 340);
    row->addWidget(mTo);
    mRun = new QPushButton(QStringLiteral("Подогнать"), top);
    mRun->setObjectName(QStringLiteral("BandFitRunButton"));
    row->addWidget(mRun);
    mFree = new QCheckBox(QStringLiteral("Свободные заселённости v′"), top);
    mFree->setObjectName(QStringLiteral("BandFitFreePopulationsCheck"));
    mFree->setToolTip(QStringLiteral("Своя заселённость каждого v′ вместо Tvib"));
    row->addWidget(mFree);
    row->addSpacing(16);
    row->addWidget(new QLabel(QStringLiteral("Спектр:"), top));
    mSpectrum = new QComboBox(top);
    mSpectrum->setObjectName(QStringLiteral("BandFitSpectrumCombo"));
    mSpectrum->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    row->addWidget(mSpectrum, 1);
    connect(mRun, &QPushButton::clicked, this, [this] { mCommands.guard([&] { fit(); }); });
    connect(mFree, &QCheckBox::clicked, this, [this](bool free) {
        mCommands.row("band-populations", {free ? "free" : "boltzmann"});
    });
    connect(mSpectrum, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int i) { mCommands.guard([&] { showSpectrum(i); }); });
    for (QDoubleSpinBox* box : {mFrom, mTo}) {
        connect(box, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
                [this] { showRange(); });
    }
}

double BandFitWindow::rangeFrom() const {
    return std::min(mFrom->value(), mTo->value());
}

double BandFitWindow::rangeTo() const {
    return std::max(mFrom->value(), mTo->value());
}

void BandFitWindow::fit() {
    const auto number = [](double v) { return kestrane::text::FormatShortest(v, '.'); };
    mCommands.row("band-fit",
                  {mBand->text().trimmed().toStdString(), number(rangeFrom()), number(rangeTo())});
}

void BandFitWindow::exportCsv() {
    mCommands.saveRow("band-results", ResultsDialog());
}

void BandFitWindow::savePicture() {
    SaveChartPictureAs(*mChart, mPrompts, mPictureDialog, "BandFit");
}

void BandFitWindow::pressOnChart(QPoint pos) {
    if (!mChart->axisRect()->rect().contains(pos)) {
        return;
    }
    mDragging = true;
    mDragStart = mChart->xAxis->pixelToCoord(pos.x());
}

void BandFitWindow::moveOverChart(QPoint pos) {
    if (!mDragging) {
        return;
    }
    const double x = mChart->xAxis->pixelToCoord(pos.x());
    const QSignalBlocker blockFrom(mFrom);
    const QSignalBlocker blockTo(mTo);
    mFrom->setValue(std::min(mDragStart, x));
    mTo->setValue(std::max(mDragStart, x));
    showRange();
}

void BandFitWindow::showRange() {
    mRangeBox->topLeft->setCoords(rangeFrom(), 0);
    mRangeBox->bottomRight->setCoords(rangeTo(), 1);
    mChart->replot();
}

void BandFitWindow::refresh() {
    const auto& fits = mSession.state().BandFits;
    mFree->setChecked(mSession.state().BandFreePopulations);
    const QSignalBlocker block(mSpectrum);
    const int kept = mSpectrum->currentIndex();
    mSpectrum->clear();
    if (fits && !fits->empty()) {
        for (std::size_t i = 0; i < fits->size(); ++i) {
            mSpectrum->addItem(QStringLiteral("%1. %2").arg(i + 1).arg(Q((*fits)[i].Title)));
        }
        if (fits.get() != mShownFits) {
            mBand->setText(Q(fits->front().Band));
            const QSignalBlocker blockFrom(mFrom);
            const QSignalBlocker blockTo(mTo);
            mFrom->setValue(fits->front().From);
            mTo->setValue(fits->front().To);
        }
        showSeries(*fits);
    } else {
        for (const kestrane::Spectrum& s : mSession.state().Main.Spectra) {
            mSpectrum->addItem(
                QStringLiteral("%1. %2").arg(mSpectrum->count() + 1).arg(Q(s.Title)));
        }
        showSeries({});
    }
    mShownFits = fits.get();
    mSpectrum->setCurrentIndex(std::clamp(kept, 0, mSpectrum->count() - 1));
    showSpectrum(mSpectrum->currentIndex());
}

void BandFitWindow::showSpectrum(int index) {
    mChart->clearGraphs();
    const auto& fits = mSession.state().BandFits;
    const kestrane::bands::BandFitResult* r =
        fits && index >= 0 && static_cast<std::size_t>(index) < fits->size()
            ? &(*fits)[static_cast<std::size_t>(index)]
            : nullptr;
    QCPAxis* rx = mResidualRect->axis(QCPAxis::atBottom);
    QCPAxis* ry = mResidualRect->axis(QCPAxis::atLeft);
    const auto graph = [&](QCPAxis* x, QCPAxis* y, const QString& name, const QColor& color) {
        QCPGraph* g = mChart->addGraph(x, y);
        g->setName(name);
        g->setPen(QPen(color, 1));
        return g;
    };
    QCPGraph* measured =
        graph(mChart->xAxis, mChart->yAxis, QStringLiteral("Измеренный"), kMeasuredColor);
    if (r != nullptr && !r->X.empty()) {
        const QVector<double> x(r->X.begin(), r->X.end());
        measured->setData(x, QVector<double>(r->Measured.begin(), r->Measured.end()), true);
        graph(mChart->xAxis, mChart->yAxis, QStringLiteral("Расчёт"), kFittedColor)
            ->setData(x, QVector<double>(r->Fitted.begin(), r->Fitted.end()), true);
        QCPGraph* residual = graph(rx, ry, QStringLiteral("Остаток"), kMeasuredColor);
        residual->setData(x, QVector<double>(r->Residuals.begin(), r->Residuals.end()), true);
        residual->removeFromLegend();
    } else {
        const auto& spectra = mSession.state().Main.Spectra;
        if (index >= 0 && static_cast<std::size_t>(index) < spectra.size()) {
            QVector<double> x;
            QVector<double> y;
            for (const kestrane::SpectrumPoint& p :
                 spectra[static_cast<std::size_t>(index)].Points) {
                x << p.X;
                y << p.Y;
            }
            measured->setData(x, y);
        }
    }
    mChart->rescaleAxes();
    ry->rescale();
    showTable(r);
    showRange();
}

void BandFitWindow::showTable(const kestrane::bands::BandFitResult* r) {
    mTable->setRowCount(0);
    if (r == nullptr) {
        return;
    }
    const auto add = [&](const QString& name, const QString& value, const QString& sigma,
                         const QString& unit) {
        const int row = mTable->rowCount();
        mTable->insertRow(row);
        int column = 0;
        for (const QString& text : {name, value, sigma, unit}) {
            mTable->setItem(row, column++, new QTableWidgetItem(text));
        }
    };
    if (!r->Valid) {
        add(QStringLiteral("Ошибка"), Q(r->Problem), QString(), QString());
        mTable->resizeColumnsToContents();
        return;
    }
    const auto value = [&](const QString& name, const kestrane::bands::FitValue& v,
                           const QString& unit) {
        const auto [shown, sigma] = Measure(v);
        add(name, shown, sigma, unit);
    };
    value(QStringLiteral("Trot"), r->Trot, QStringLiteral("K"));
    value(QStringLiteral("Tvib"), r->Tvib, QStringLiteral("K"));
    value(QStringLiteral("Ширина Гаусса wG"), r->GaussFwhm, QStringLiteral("нм"));
    value(QStringLiteral("Ширина Лоренца wL"), r->LorentzFwhm, QStringLiteral("нм"));
    value(QStringLiteral("Сдвиг"), r->Shift, QStringLiteral("нм"));
    value(QStringLiteral("Растяжение"), r->Stretch, QString());
    value(QStringLiteral("Фон b₀"), r->Baseline0, QString());
    value(QStringLiteral("Наклон фона b₁"), r->Baseline1, QStringLiteral("1/нм"));
    const std::vector<std::string> species = [&] {
        std::vector<std::string> out;
        std::string word;
        for (char ch : r->Band + "+") {
            if (ch == '+') {
                out.push_back(word);
                word.clear();
            } else {
                word += ch;
            }
        }
        return out;
    }();
    // With free populations the amplitudes are the levels' shares below.
    for (std::size_t s = 0; s < r->Intensity.size() && !r->FreePopulations; ++s) {
        value(
            QStringLiteral("Интенсивность %1").arg(s < species.size() ? Q(species[s]) : QString()),
            r->Intensity[s], QString());
    }
    for (const kestrane::bands::LevelPopulation& level : r->Populations) {
        const QString name = QStringLiteral("N(v′=%1)/ΣN").arg(level.V);
        value(species.size() > 1 && static_cast<std::size_t>(level.Species) < species.size()
                  ? Q(species[static_cast<std::size_t>(level.Species)]) + QLatin1Char(' ') + name
                  : name,
              level.Share, QString());
    }
    add(QStringLiteral("χ²ᵣ"), Plain(r->ReducedChiSquare), QString(), QString());
    add(QStringLiteral("r(Trot, wG)"), QString::number(r->TrotWidthCorrelation, 'f', 3), QString(),
        QString());
    add(QStringLiteral("Итераций"), QString::number(r->Iterations), QString(), QString());
    mTable->resizeColumnsToContents();
}

void BandFitWindow::showSeries(const std::vector<kestrane::bands::BandFitResult>& fits) {
    mSeries->clearPlottables();
    const auto add = [&](const QString& name, const QColor& color, QCPAxis* y, bool rotational) {
        QCPGraph* graph = mSeries->addGraph(mSeries->xAxis, y);
        graph->setName(name);
        graph->setPen(QPen(color, 1));
        graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, color, color, 5));
        auto* bars = new QCPErrorBars(mSeries->xAxis, y);
        bars->removeFromLegend();
        bars->setPen(QPen(color));
        bars->setDataPlottable(graph);
        QVector<double> x, v, err;
        for (std::size_t i = 0; i < fits.size(); ++i) {
            const kestrane::bands::FitValue& t = rotational ? fits[i].Trot : fits[i].Tvib;
            if (!fits[i].Valid || !t.Fitted) {
                continue;
            }
            x << static_cast<double>(i + 1);
            v << t.Value;
            err << (std::isfinite(t.Sigma) ? t.Sigma : 0.0);
        }
        graph->setData(x, v, true);
        bars->setData(err);
        y->rescale();
        const QCPRange r = y->range();
        y->setRange(r.lower - 0.1 * r.size() - 1, r.upper + 0.1 * r.size() + 1);
    };
    add(QStringLiteral("Trot"), kTrotColor, mSeries->yAxis, true);
    add(QStringLiteral("Tvib"), kTvibColor, mSeries->yAxis2, false);
    mSeries->xAxis->setRange(0.5, static_cast<double>(std::max<std::size_t>(fits.size(), 1)) + 0.5);
    mSeries->replot();
}

QString BandFitWindow::copyText() const {
    QString text;
    for (int c = 0; c < mTable->columnCount(); ++c) {
        text +=
            (c > 0 ? QStringLiteral("\t") : QString()) + mTable->horizontalHeaderItem(c)->text();
    }
    text += QLatin1Char('\n');
    for (int r = 0; r < mTable->rowCount(); ++r) {
        for (int c = 0; c < mTable->columnCount(); ++c) {
            const QTableWidgetItem* item = mTable->item(r, c);
            text += (c > 0 ? QStringLiteral("\t") : QString()) +
                    (item != nullptr ? item->text() : QString());
        }
        text += QLatin1Char('\n');
    }
    return text;
}

void BandFitWindow::copyTable() const {
    QGuiApplication::clipboard()->setText(copyText());
}

namespace {

// Runs the menu's rows for the main window, whose error boxes they show.
class BandsMenu : public QObject {
public:
    BandsMenu(QMainWindow& main, kestrane::Prompts* prompts, AppSession& session,
              kestrane::FileDialogSpec& pictureDialog)
        : QObject(&main), mMain(main), mCommands(main, prompts) {
        mCommands.setSession(&session);
        mWindow = new BandFitWindow(prompts, pictureDialog, session, &main);
    }
    void lines() {
        BandLinesDialog dialog(&mMain);
        if (dialog.exec() == QDialog::Accepted) {
            mCommands.row("band-lines", dialog.words());
        }
    }
    void fits() {
        mWindow->show();
        mWindow->raise();
        mWindow->activateWindow();
    }
    void exportCsv() { mWindow->exportCsv(); }
    void run(void (BandsMenu::*handler)()) {
        mCommands.guard([&] { (this->*handler)(); });
    }

private:
    QMainWindow& mMain;
    WindowRows mCommands;
    BandFitWindow* mWindow;
};

} // namespace

void InstallBandsMenu(QMainWindow& main, kestrane::Prompts* prompts, AppSession& session,
                      kestrane::FileDialogSpec& pictureDialog) {
    auto* menus = new BandsMenu(main, prompts, session, pictureDialog);
    const QString title = QStringLiteral("Полосы");
    QMenu* menu = nullptr;
    for (QMenu* m : main.menuBar()->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (m->title() == title) {
            menu = m;
        }
    }
    if (menu == nullptr) {
        menu = new QMenu(title, main.menuBar());
        menu->setObjectName(QStringLiteral("BandsMenu"));
        // Before the last menu, "О программе".
        const QList<QAction*> bar = main.menuBar()->actions();
        main.menuBar()->insertMenu(bar.isEmpty() ? nullptr : bar.back(), menu);
    }
    // Menus built from the command table may hold the items already.
    for (const auto& [id, handler] :
         {std::pair{"band-lines", &BandsMenu::lines}, std::pair{"band-fit", &BandsMenu::fits},
          std::pair{"band-results", &BandsMenu::exportCsv}}) {
        const kestrane::CommandDef* def = kestrane::FindCommand(id);
        const QString name = Q(std::string(def->ObjectName));
        QAction* action = main.findChild<QAction*>(name);
        if (action == nullptr) {
            action = new QAction(Q(std::string(def->Caption)), &main);
            action->setObjectName(name);
            menu->addAction(action);
        }
        QObject::connect(action, &QAction::triggered, menus,
                         [menus, h = handler] { menus->run(h); });
    }
}
